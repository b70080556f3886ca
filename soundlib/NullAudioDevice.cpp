/*
 * Moves a playing buffer's cursor by the clock time since its last catch-up and discards the bytes
 * consumed.
 */
#include "soundlib/NullAudioDevice.h"

namespace brinkel {

void NullAudioDevice::CatchUp(StreamBuffer& buffer) {
    const int64_t now = clock_.NowMs();
    if (buffer.Playing) buffer.ConsumeMs(now - buffer.LastMs, [](const uint8_t*, int32_t) {});
    buffer.LastMs = now;
}

}  // namespace brinkel
