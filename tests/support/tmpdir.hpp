#pragma once
// A temporary directory removed with everything in it (ScratchDir), and a scope that works inside a
// directory: routines that read or write files by relative name (list files, ./input/...) run there.

#include <filesystem>

#include "support/velkar_run.hpp"

namespace velkar::test {

class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

} // namespace velkar::test
