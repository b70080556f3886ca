#pragma once

// The separators and flags of the protocol's message text.
namespace morvek {

// Between the fields of a message.
constexpr char kFieldSeparator[] = "\r";
// Inside a field, between the items of a list (card numbers, integers).
constexpr char kListSeparator[] = ";";
// The four characters in front of a message: plain or enciphered after the flag.
constexpr char kPlainFlag[] = "0000";
constexpr char kCipheredFlag[] = "1111";

}  // namespace morvek
