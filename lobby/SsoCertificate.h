#pragma once

#include <string>
#include <string_view>

#include "foundation/httpRequest.h"

namespace morvek {

// The value at a "/"-separated member path of a JSON answer (UTF-8), converted to GBK (invalid
// UTF-8 becomes "?"). False when the text does not parse, the path is empty or a step is missing.
bool JsonGetPath(std::string_view text, std::string_view path, std::string& value);

// Escapes GBK text for the inside of a JSON string: \" \\ \b \f \n \r \t and \u00XX for other
// control bytes; trail bytes of double-byte characters are never taken for a backslash or quote.
std::string JsonEscape(std::string_view text);

// Single sign-on with the web service: a token kept across pages and a one-time key per page.
class TSsoCertificate {
public:
    explicit TSsoCertificate(std::string serviceAddress);

    void SetUser(const std::string& userName, const std::string& digest);
    // Keeps a valid token: with one, "valid-user" first; else (or when that fails) "login-start"
    // and "login". False when no token could be had.
    bool EnsureToken();
    // A key for one page; empty on any failure.
    std::string GenerateKey();

    const std::string& Token() const { return token_; }
    ThttpRequest& Request() { return request_; }

private:
    bool LoginStart(std::string& challenge);
    bool Login(const std::string& challenge);
    bool ValidUser();
    bool Call(const std::string& body, bool withToken, std::string& answer);

    std::string service_;
    std::string userName_;
    std::string digest_;
    ThttpRequest request_;
    std::string token_;
};

// The one instance (made on first use with LocalCfg's AutoLoginWebURL), freed with the server screen.
TSsoCertificate& SsoCertificate();
void FreeSsoCertificate();

}  // namespace morvek
