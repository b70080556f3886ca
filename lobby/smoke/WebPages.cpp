/*
 * Builds the web-pages smoke line: it signs a login for a fixed user, URL-encodes a text, reads
 * one field out of a JSON answer, decodes a web address and reports whether the embedded browser
 * runtime is present.
 */
#include <string>

#include "lobby/LoginWeb.h"
#include "lobby/SmokeLine.h"
#include "lobby/SsoCertificate.h"
#include "lobby/WebBrowserSprite.h"
#include "platform/WebView.h"

namespace morvek {
namespace {

std::string WebLine() {
    std::string user;
    // The path steps through nested keys separated by "/", so the value of result, then username,
    // lands in user.
    JsonGetPath(R"({"result":{"username":"bob"}})", "result/username", user);
    return "web pages: the sign of Bob is " + WebLoginSign("Bob", "5EBE2294ECD0E0F08EAB7690D2A6EE69", "123") +
           ", \"a b\" encodes as " + UrlEncode("a b") + ", a sign-on answer names " + user + ", " +
           DecodeWebAddress(" command:Foo,%41") + " decodes, the embedded browser is " +
           (platform::WebRuntime().Available() ? "available" : "not built in");
}

}  // namespace

MORVEK_SMOKE_LINE(200, WebLine);

}  // namespace morvek
