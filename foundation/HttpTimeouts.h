#pragma once

// Every HTTP call has finite time-outs: the calls run on the main thread, and a silent server must
// not freeze the client.
namespace morvek {

constexpr long kHttpRequestConnectMs = 10000;
constexpr long kHttpRequestTotalMs = 20000;
constexpr long kCrashUploadConnectMs = 5000;
constexpr long kCrashUploadTotalMs = 10000;
// Single sign-on blocks the main thread while a page waits to open: shorter than other calls.
constexpr long kSsoConnectMs = 5000;
constexpr long kSsoTotalMs = 10000;

}  // namespace morvek
