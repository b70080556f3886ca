#pragma once

// The separators and flags of the protocol's message text.
namespace morvek {

// Between the fields of a message.
constexpr char FieldSeparator[] = "\r";
// Inside a field, between the items of a list (card numbers, integers).
constexpr char ListSeparator[] = ";";
// The four characters in front of a message: plain or enciphered after the flag.
constexpr char PlainFlag[] = "0000";
constexpr char CipheredFlag[] = "1111";

}  // namespace morvek
