// The end marker on a full device: the run's last steps in a working directory on a small file system
// of its own, filled up (a tmpfs mount, which needs the right to mount). The marker could not be
// written whole, so none is left, and the stop names the file on the log and on standard error. With
// room left, the same steps write it.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "driver/run_steps.hpp"
#include "support/expect_stop.hpp"
#include "support/tmpdir.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;

// A tmpfs of 64 KiB mounted on a fresh directory while the object lives.
class SmallDevice {
public:
    SmallDevice() {
        fs::create_directory(dir_.path() / "dev");
        mounted_ = ::mount("tmpfs", path().c_str(), "tmpfs", 0, "size=64k") == 0;
        err_ = errno;
    }
    ~SmallDevice() {
        if (mounted_)
            ::umount2(path().c_str(), MNT_DETACH);
    }
    SmallDevice(const SmallDevice&) = delete;
    SmallDevice& operator=(const SmallDevice&) = delete;
    fs::path path() const { return dir_.path() / "dev"; }
    bool mounted() const { return mounted_; }
    int error() const { return err_; }

    // Writes a file until the device refuses more.
    void fill() const {
        std::FILE* f = std::fopen((path() / "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }

private:
    test::ScratchDir dir_;
    bool mounted_ = false;
    int err_ = 0;
};

std::unique_ptr<State> ended_run() {
    auto st = std::make_unique<State>();
    st->out.capture();
    st->iyrDAT = 2000;
    st->mmaDAT = 1;
    st->jdaDAT = 2;
    st->jhuDAT = 0;
    return st;
}

TEST(EndMarker, NoneIsLeftWhenTheDeviceIsFull) {
    const SmallDevice device;
    if (!device.mounted()) {
        if (device.error() == EPERM)
            GTEST_SKIP() << "no right to mount a tmpfs here";
        FAIL() << "mount: " << std::strerror(device.error());
    }
    const test::ScopedCwd cwd(device.path());
    {
        // Room left: the marker is written whole.
        auto st = ended_run();
        run_phase(*st, Phase::end);
        ASSERT_TRUE(fs::exists("VKR.OK"));
        EXPECT_GT(fs::file_size("VKR.OK"), 0u);
        fs::remove("VKR.OK");
    }
    device.fill();
    auto st = ended_run();
    const test::StopSeen seen = test::run_expecting_stop([&] { run_phase(*st, Phase::end); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    const std::string line = "Error: file \"VKR.OK\": cannot be written (No space left on device)\n";
    EXPECT_EQ(seen.log, line);
    EXPECT_EQ(seen.err, line);
    EXPECT_FALSE(fs::exists("VKR.OK"));
    EXPECT_EQ(st->out.captured().find("END    OF"), std::string::npos);
}

} // namespace
} // namespace velkar
