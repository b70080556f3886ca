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

#ifdef __cplusplus
}
#endif

#endif
