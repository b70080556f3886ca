/*
 * Gives each test a fresh, uniquely named folder under the system temp folder and deletes it with
 * everything in it on destruction. Write, Read and Exists take names relative to it; copying is
 * deleted so no second object removes the same folder.
 */
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace morvek::test {

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("morvek_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Clears anything left by an earlier process that had the same pid.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing "/".
    std::string Path() const { return path_.string() + "/"; }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = Path() + name;
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path() + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path() + name); }

private:
    std::filesystem::path path_;
};

}  // namespace morvek::test
