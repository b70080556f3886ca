#pragma once

#include <string>
#include <string_view>

namespace morvek::test {

// The share text with the data length and data digest of its record line made to describe the
// body it carries, and the record digest made to cover the record so changed, as a client would
// have written them for that body: a mutated body then still reaches the Base64 decode, the unzip
// and the import. The result is the text as the importer reads it (no blanks or line breaks). A
// text without "||" or whose head is not the 20 record fields and two digests comes back as it
// was; a record line whose fields do not parse keeps its record digest.
std::string RepairShareText(std::string_view text);

}  // namespace morvek::test
