#pragma once

#include <string>

#include "foundation/Exception.h"
#include "foundation/HttpTimeouts.h"

namespace morvek {

class EReportError : public Exception {
public:
    using Exception::Exception;
};

// POSTs the form "password=<password>&msg=<text>" (the password part only when there is one; both
// percent-encoded GBK bytes) and returns the answer. A transport error or a status other than 2xx
// raises EReportError.
std::string PostReport(const std::string& url, const std::string& password, const std::string& text,
                       long connectMs = kCrashUploadConnectMs, long totalMs = kCrashUploadTotalMs);

}  // namespace morvek
