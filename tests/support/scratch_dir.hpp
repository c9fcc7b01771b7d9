#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it. The tests and
// the benchmarks share it: it needs nothing but the standard library.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace velkar::test {

class ScratchDir {
public:
    // Named "<prefix>-<process id>-<serial>", so that programs running side by side, and the directories of
    // one program, never share one.
    explicit ScratchDir(const std::string& prefix = "velkar-test") {
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace velkar::test
