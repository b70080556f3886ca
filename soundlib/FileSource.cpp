/*
 * Serves a file as a BrinkelSource whose callbacks share one heap FileSourceContext. FileSource
 * opens the file and records its size, and every read clips its range with Cut. ReadAt then reads
 * with pread at absolute offsets, so the callbacks share no file position. ReadPtr reads into the
 * context's buffer, which stays valid until the next ReadPtr or Close. Close releases the
 * descriptor and the context together.
 */
#include "soundlib/FileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace brinkel {

namespace {

FileSourceContext* Ctx(void* context) { return static_cast<FileSourceContext*>(context); }

// The part of [offset, offset + length) inside the file.
int32_t Cut(const FileSourceContext& c, int64_t offset, int32_t length) {
    // Example: with Size 100, offset 90 and length 20, the result is 10; with offset 100 or length
    // 0, it is 0.
    if (offset < 0 || offset >= c.Size || length <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(length, c.Size - offset));
}

int32_t ReadAt(const FileSourceContext& c, uint8_t* buffer, int64_t offset, int32_t length) {
    int32_t done = 0;
    while (done < length) {
        // pread may return fewer bytes than asked, so the loop continues and EINTR is retried. End
        // of file or an error stops the loop, and the bytes read so far are returned.
        const ssize_t n = pread(c.Descriptor, buffer + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t GetSize(void* context) { return Ctx(context)->Size; }

void ReadInto(void* context, void* buffer, int64_t offset, int32_t* length) {
    const FileSourceContext& c = *Ctx(context);
    *length = ReadAt(c, static_cast<uint8_t*>(buffer), offset, Cut(c, offset, *length));
}

const void* ReadPtr(void* context, int64_t offset, int32_t* length) {
    FileSourceContext& c = *Ctx(context);
    const int32_t wanted = Cut(c, offset, *length);
    // The buffer is replaced only when a request is larger than any before it; smaller requests
    // reuse it.
    if (wanted > c.Capacity) {
        c.Buffer.reset(new uint8_t[wanted]);
        c.Capacity = wanted;
    }
    *length = ReadAt(c, c.Buffer.get(), offset, wanted);
    return c.Buffer.get();
}

void Close(void* context) {
    FileSourceContext* c = Ctx(context);
    if (c->Descriptor >= 0) close(c->Descriptor);
    delete c;
}

}  // namespace

BrinkelSource FileSource(const char* path) {
    auto* c = new FileSourceContext;
    std::string name(path);
    // Backslash separators are turned into slashes before the path reaches open.
    std::replace(name.begin(), name.end(), '\\', '/');
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // On any failure the context keeps Descriptor -1 and Size 0, so Cut gives 0 and every read
    // delivers nothing.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        c->Descriptor = fd;
        c->Size = st.st_size;
    } else if (fd >= 0) {
        close(fd);
    }
    return BrinkelSource{c, GetSize, ReadPtr, ReadInto, Close};
}

}  // namespace brinkel
