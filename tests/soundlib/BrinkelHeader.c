/* The public header must stand alone in C. */
#include "soundlib/Brinkel.h"

int32_t BrinkelHeaderIsC(void* player, const BrinkelSource* source) {
    return Brinkel_play(player, source, BRINKEL_WAV);
}
