#pragma once

#include "net/UnitCommInter.h"

namespace morvek {

// The proxy every connection of the client uses, read anew at each call from "Q_Proxy.vol" in the
// program folder, else in its parent. The five proxy keys count only with "IsUseProxy" not 0;
// Authentication is set exactly when a user name or a password is given. An unreadable file reads
// as the proxy off. An "IsUseProxy", or with the proxy on a "ProxyPort" or "ProxyLevel", that is
// not an integer leaves info cleared and raises EConvertError; the error log and the debug log get
// one line each that names the setting. The record holds the proxy password: it is never logged.
void LoadProxyCfg(TSocksInfo& info);

}  // namespace morvek
