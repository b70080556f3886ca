/* Brinkel: the sound-player library. Plain C interface. */
#ifndef BRINKEL_H
#define BRINKEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A caller's data source. The library copies the record and calls Close once when it is done
   with the source. ReadPtr answers a pointer to up to *length bytes at offset (the memory stays
   the source's) and ReadInto copies up to *length bytes into buffer; both set *length to what
   they delivered. */
typedef struct BrinkelSource {
    void* Context;
    int64_t (*GetSize)(void* context);
    const void* (*ReadPtr)(void* context, int64_t offset, int32_t* length);
    void (*ReadInto)(void* context, void* buffer, int64_t offset, int32_t* length);
    void (*Close)(void* context);
} BrinkelSource;

/* Sound types. Any other value starts nothing. */
#define BRINKEL_WAV 1
#define BRINKEL_OGG 2
#define BRINKEL_MP3 3
#define BRINKEL_MIDI 4

/* Ownership of a source passed to a play export: a null source, one without GetSize, ReadPtr or
   ReadInto, or one given with an unsupported type is not taken (the caller keeps it). Any other
   is the library's: Close is called exactly once, when the decoder cannot open it, or when its
   sound is deleted (stopped, finished at a pump, stop all, player deleted). The record itself is
   copied, so the caller's copy may go once the call returns.

   A sound id is positive, negative for MIDI, or 0 when nothing was started. The exports serve one
   caller thread (beside the player's own pump thread); none lets an error escape. */

/* Creates a player. The window handle is stored library-wide (the last call wins). */
void* Brinkel_new(void* window);
/* Stops every sound and destroys the player; returns once its pump has stopped. NULL: nothing. */
void Brinkel_delete(void* player);

int32_t Brinkel_play(void* player, const BrinkelSource* source, int32_t type);
int32_t Brinkel_loop_play(void* player, const BrinkelSource* source, int32_t type);
/* Loops for ms milliseconds; a negative ms loops until stopped, 0 ends at the next pump. */
int32_t Brinkel_loop_play_by_time(void* player, const BrinkelSource* source, int32_t type, int32_t ms);

/* The same from a file path (the caller's bytes, opened read-only; "\" is read as "/"). */
int32_t Brinkel_play_by_name(void* player, const char* path, int32_t type);
int32_t Brinkel_loop_play_by_name(void* player, const char* path, int32_t type);
int32_t Brinkel_loop_play_by_name_by_time(void* player, const char* path, int32_t type, int32_t ms);

/* 1 when a sound had the id and is now stopped and deleted, else 0. */
int32_t Brinkel_stop(void* player, int32_t id);
/* Stops and deletes every sound, last to first. */
void Brinkel_stop_all(void* player);

#ifdef __cplusplus
}
#endif

#endif
