/*
 * Compresses bytes with zlib at best compression behind a 4-byte little-endian length of the
 * original, and inflates such a buffer back in one call into a string of exactly that length. The
 * length is checked before anything is allocated, against kMaxReplayLog and against the most the
 * compressed bytes could expand to.
 */
#include "replay/MyZip.h"

#include <zlib.h>

#include <vector>

namespace morvek {

namespace {

constexpr size_t kLengthSize = 4;
// Deflate expands at most 1032:1; the allowance covers the stream's header and trailer.
constexpr uint64_t kDeflateRatio = 1032;
constexpr uint64_t kStreamAllowance = 64;

}  // namespace

std::string ZipBuffer(const void* bytes, size_t count) {
    // The worst-case size; the string is cut down to what compress2 wrote.
    uLongf size = compressBound(static_cast<uLong>(count));
    std::string zipped(kLengthSize + size, '\0');
    for (size_t i = 0; i < kLengthSize; ++i) zipped[i] = static_cast<char>(static_cast<uint32_t>(count) >> (8 * i));
    compress2(reinterpret_cast<Bytef*>(zipped.data() + kLengthSize), &size, static_cast<const Bytef*>(bytes),
              static_cast<uLong>(count), Z_BEST_COMPRESSION);
    zipped.resize(kLengthSize + size);
    return zipped;
}

std::string ZipString(std::string_view text) { return ZipBuffer(text.data(), text.size()); }

bool UnzipBuffer(const void* bytes, size_t count, std::string& text) {
    text.clear();
    if (count < kLengthSize) return false;
    const auto* data = static_cast<const uint8_t*>(bytes);
    const uint32_t length =
        uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
    // Example: 10 compressed bytes after the length allow at most 1032 * 10 + 64 = 10384.
    if (length > kMaxReplayLog || length > kDeflateRatio * (count - kLengthSize) + kStreamAllowance) return false;

    std::string out(length, '\0');
    char spare = 0;  // zlib wants an output address even for an empty result
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data + kLengthSize);
    stream.avail_in = static_cast<uInt>(count - kLengthSize);
    stream.next_out = reinterpret_cast<Bytef*>(length > 0 ? out.data() : &spare);
    stream.avail_out = length;
    const int result = inflate(&stream, Z_FINISH);
    // Success needs the stream's end and exactly the stated length, so a stream that ends short or
    // runs over fails.
    const bool ok = result == Z_STREAM_END && stream.total_out == length;
    inflateEnd(&stream);
    if (ok) text = std::move(out);
    return ok;
}

bool UnzipString(std::string_view zipped, std::string& text) { return UnzipBuffer(zipped.data(), zipped.size(), text); }

}  // namespace morvek
