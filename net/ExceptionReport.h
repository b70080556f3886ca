#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

// The application's exception handler: each exception that reaches it is written to cError.log as
// one report line, uploaded, and the player is asked whether to quit; the 8th ends the program.
namespace morvek {

// Defaults of the crash reporter's settings ("general" of the local settings file).
constexpr char kDefaultClientLogPassword[] = "6259372650";
constexpr char kDefaultClientLogHost[] = "127.0.0.1";
constexpr char kClientLogPath[] = "/clientLog/clientLog.php";
// The exception that ends the program without a report.
constexpr int kFatalExceptionCount = 8;

// The crash context, kept by the logon, the dispatcher and the table.
void SetCrashUserName(const std::string& name);
void SetCrashMessageName(const std::string& name);
void SetCrashGameKey(const std::string& key);

// The caption of the report and the question: the source's text (the main form's caption) when a
// source is set, else the application title ("Morvek").
void SetCrashCaptionSource(std::function<std::string()> source);
void SetApplicationTitle(const std::string& title);

// How the player is asked: Ask returns true for OK (quit); after Cancel, ShowError shows the
// standard exception dialog. The defaults write to stderr and answer Cancel.
struct CrashDialogs {
    std::function<bool(const std::string& caption, const std::string& text)> Ask;
    std::function<void(const std::string& caption, const std::string& text)> ShowError;
};
void SetCrashDialogs(CrashDialogs dialogs);

// Reads the password and host settings, resets the counter and installs ReportException as the
// application's exception handler; Remove puts the default back.
void InstallExceptionReport();
void RemoveExceptionReport();
void ReportException(std::exception_ptr error);

// "|A=caption|U=user|D=address|S=os|I=message|K=key|E=class:message", NUL, LF and CR as "_".
std::string BuildExceptionReport(std::exception_ptr error);
// The module's file name, "$" and the 8-digit offset of the address in it; without a module, the
// program's name and address - 4096.
std::string FormatCodeAddress(const void* address);
// Uploads the line to the report endpoint; raises when it cannot.
void SendExceptionReport(const std::string& line);
// The endpoint in use: the host setting with "http://" unless it names its scheme, and the path.
const std::string& ExceptionReportEndpoint();

}  // namespace morvek
