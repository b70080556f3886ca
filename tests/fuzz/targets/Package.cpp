// A picture package mounted as the client mounts its packages, every entry listed and opened, and
// the pictures among the first entries loaded through the packages by the picture loader.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "foundation/ReaderPackage.h"
#include "foundation/VirtualFileSystem.h"
#include "graphics/Q_PixelsBuf.h"
#include "graphics/kqeReader.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

constexpr size_t kLoadedEntries = 8;

void Collect(const std::string& name, uintptr_t names, uintptr_t) {
    reinterpret_cast<std::vector<std::string>*>(names)->push_back(name);
}

// The loader tries the bytes of a ".kq" or ".kqe" entry as a .kqe picture first: one whose header
// states more than the kqe target lets through is skipped here as there (the reader's own limits
// are far higher, and one such picture took 10 s of CPU time).
bool KqeTooLarge(const std::string& extension, const std::string& bytes) {
    if (extension != ".kq" && extension != ".kqe") return false;
    const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
    TKqeInfo info;
    if (!ReadKqeHeader(first, first + bytes.size(), info) || !CheckKqeSizes(info)) return false;
    return int64_t{info.Width} * info.Height > test::kFuzzMaxPixels || info.ScratchSize > (uint32_t{64} << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        test::WriteScratchFile("fuzz.pkg", std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> names;
    {
        TPkgReader reader;
        if (reader.LoadPackage(path) != 0) return 0;
        reader.ForEach(Collect, reinterpret_cast<uintptr_t>(&names), 0);
    }
    MountPackage(path);
    for (size_t i = 0; i < names.size() && i < kLoadedEntries; ++i) {
        const std::string& name = names[i];
        if (!FileExistsInPackages(name)) continue;  // a name that leads nowhere is never read from disk
        std::string bytes;
        {
            TVirtualFile entry;
            if (!entry.Open(name)) continue;
            char buffer[4096];
            for (int32_t n; (n = entry.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
        }
        const std::string extension = LowerExtension(name);
        if (test::PictureTooLarge(extension == ".jpeg" ? ".jpg" : extension, bytes) || KqeTooLarge(extension, bytes))
            continue;
        // The client asks for a packed picture by its ".png" name as well.
        std::vector<std::string> asked{name};
        if (extension == ".kqe") asked.push_back(name.substr(0, name.size() - 4) + ".png");
        for (const std::string& picture : asked) {
            try {
                TBmpSurface surface;
                surface.LoadFromFile(picture, (i & 1) != 0);
            } catch (const std::exception&) {
                // refused: the loader raises this to its caller
            }
        }
    }
    UnmountPackages();
    return 0;
}
