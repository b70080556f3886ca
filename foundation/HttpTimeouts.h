#pragma once

// Every HTTP call has finite time-outs: the calls run on the main thread, and a silent server must
// not freeze the client.
namespace morvek {

constexpr long HttpRequestConnectMs = 10000;
constexpr long HttpRequestTotalMs = 20000;
constexpr long CrashUploadConnectMs = 5000;
constexpr long CrashUploadTotalMs = 10000;

}  // namespace morvek
