#pragma once

#include <string>
#include <string_view>

// Reading answers of web services: JSON text (UTF-8) with "/"-separated member paths.
namespace morvek::platform::Json {

// Texts larger than this are not parsed: no web answer the client reads comes near it.
constexpr size_t kMaxTextBytes = 4 * 1024 * 1024;

// Parses `text` and walks `path` ("a/b/c") through object members. The final value is given as
// text: a string as it stands (UTF-8), anything else in its compact JSON form. False, with `value`
// untouched, when the text does not parse, is too large, the path is empty or a step is missing or
// not an object.
bool GetPath(std::string_view text, std::string_view path, std::string& value);

}  // namespace morvek::platform::Json
