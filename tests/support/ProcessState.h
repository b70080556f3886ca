#pragma once

// Every test of a binary must leave the process as it found it: a global left set makes the next
// test depend on the order the tests run in, which CTest (one process per test) never shows. Each
// test binary registers the checks of the layers it links (tests/<folder>/ProcessStateChecks.cpp);
// a test that changes what a check shows fails with the check's name and both values. A test
// still running after kHungTestSeconds of real time ends the binary with its name, so a loop that
// nothing ends (a modal window nobody closes) cannot hang a whole run silently.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace morvek::test {

// Names a piece of process-wide state and describes it as text; equal texts mean unchanged.
struct StateCheck {
    std::string Name;
    std::function<std::string()> Describe;
};

// The outer bound of one test in real time: CTest's own time-out for one test.
constexpr unsigned kHungTestSeconds = 300;

namespace detail {

inline char hungMessage[512];

inline void OnHungTest(int) {
    const ssize_t ignored = ::write(STDERR_FILENO, hungMessage, std::strlen(hungMessage));
    (void)ignored;
    std::abort();
}

// Arms a real-time alarm for each test and disarms it when the test ends; the alarm ends the
// binary with the test's name. The alarm goes to the process, which takes it on any thread that
// does not block it: the test thread never does, so a binary whose main blocks signals before the
// tests (as the program's entry blocks the termination signals) is bounded all the same.
class HungTestListener : public ::testing::EmptyTestEventListener {
public:
    explicit HungTestListener(unsigned seconds) : seconds_(seconds) {}

    void OnTestProgramStart(const ::testing::UnitTest&) override {
        struct sigaction action {};
        action.sa_handler = OnHungTest;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::snprintf(hungMessage, sizeof hungMessage, "\n[  HUNG  ] %s.%s still runs after %u s: ended\n",
                      test.test_suite_name(), test.name(), seconds_);
        ::alarm(seconds_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { ::alarm(0); }

private:
    const unsigned seconds_;
};

class ProcessStateListener : public ::testing::EmptyTestEventListener {
public:
    explicit ProcessStateListener(std::vector<StateCheck> checks) : checks_(std::move(checks)) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        before_.clear();
        for (const StateCheck& check : checks_) before_.push_back(check.Describe());
    }
    // Runs before the result printer's (listeners end in reverse order), after the fixture's
    // destructor: a failure added here is the test's own.
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (size_t i = 0; i < checks_.size() && i < before_.size(); ++i) {
            const std::string after = checks_[i].Describe();
            if (after != before_[i])
                ADD_FAILURE() << "The test left process-wide state behind: " << checks_[i].Name << " was \""
                              << before_[i] << "\" before it and is \"" << after << "\" after it";
        }
    }

private:
    std::vector<StateCheck> checks_;
    std::vector<std::string> before_;
};

}  // namespace detail

// What every binary checks: the working folder and the environment.
inline std::vector<StateCheck> ProcessStateChecks() {
    return {
        {"the working folder", [] { return std::filesystem::current_path().string(); }},
        {"the environment",
         [] {
             std::vector<std::string> variables;
             for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
                 variables.emplace_back(*entry);
             std::sort(variables.begin(), variables.end());
             std::string text;
             for (const std::string& variable : variables) text += variable + "\n";
             return text;
         }},
        {"the signal handlers and the test thread's blocked signals",
         [] {
             std::string text;
             sigset_t blocked;
             ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
             for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGCHLD}) {
                 struct sigaction action {};
                 ::sigaction(signal, nullptr, &action);
                 if (sigismember(&blocked, signal) == 1) text += "blocked ";
                 const bool info = (action.sa_flags & SA_SIGINFO) != 0;
                 text += std::string(::strsignal(signal)) + ": " +
                         (!info && action.sa_handler == SIG_DFL   ? "default"
                          : !info && action.sa_handler == SIG_IGN ? "ignored"
                                                                  : "a handler") +
                         "; ";
             }
             return text;
         }},
    };
}

// Ends the binary with the name of a test still running after `seconds` of real time (call once, at
// static initialisation). For the binaries that check no process-wide state; WatchProcessState
// does it too.
inline bool BoundEveryTest(unsigned seconds = kHungTestSeconds) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new detail::HungTestListener(seconds));
    return true;
}

// Registers the checks, and the bound of kHungTestSeconds, for every test of the binary (call once,
// at static initialisation).
inline bool WatchProcessState(std::vector<StateCheck> checks) {
    BoundEveryTest();
    ::testing::UnitTest::GetInstance()->listeners().Append(new detail::ProcessStateListener(std::move(checks)));
    return true;
}

// The two lists as one.
inline std::vector<StateCheck> operator+(std::vector<StateCheck> first, std::vector<StateCheck> second) {
    for (StateCheck& check : second) first.push_back(std::move(check));
    return first;
}

}  // namespace morvek::test
