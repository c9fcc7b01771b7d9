// Sequential unformatted records, byte for byte as gfortran 12 writes the same WRITE statements:
//   write(10) 1.5, 2, 'abc'
//   write(10) (/1.0, -2.5, 3.0e10/), (/7, -1/)
//   write(10)
//   write(10) 'ZEB'

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "fortio/fortio.hpp"
#include "support/expect_stop.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

std::vector<unsigned char> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

const std::vector<unsigned char> GFORTRAN_BYTES = {
    0x0b, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x3f, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x0b, 0x00,
    0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x20, 0xc0, 0x76, 0x84, 0xdf,
    0x50, 0x07, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x5a, 0x45, 0x42, 0x03, 0x00, 0x00, 0x00};

TEST(RecordWriter, BytesAsGfortranWritesThem) {
    test::ScratchDir dir;
    const std::string p = dir.file("ZEBdyn.DAT");
    {
        RecordWriter w(p);
        w.add(1.5f).add(std::int32_t{2}).add_text("abc").end_record();
        const std::array<float, 3> a = {1.0f, -2.5f, 3.0e10f};
        const std::array<std::int32_t, 2> k = {7, -1};
        w.add(std::span<const float>(a)).add(std::span<const std::int32_t>(k)).end_record();
        w.end_record();
        w.add_text("ZEB").end_record();
        EXPECT_TRUE(w.is_open());
    } // the destructor flushes and closes
    EXPECT_EQ(bytes_of(test::read_text_file(p)), GFORTRAN_BYTES);
}

TEST(RecordWriter, CloseKeepsWhatWasWrittenAndReplacesAnOldFile) {
    test::ScratchDir dir;
    const std::string p = dir.file("ZEBsol.DAT");
    test::write_lines(p, {"an old file, longer than the new one"});
    RecordWriter w(p);
    w.add(std::int32_t{1}).end_record();
    w.close();
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(bytes_of(test::read_text_file(p)),
              (std::vector<unsigned char>{4, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0}));
}

// A case copied with hard links (cp -al) shares its files with the template: both writers make a new
// file of the name, and the template keeps its bytes.
TEST(RecordWriter, BothWritersLeaveAHardLinkedTemplateAsItWas) {
    struct Writer {
        const char* name;
        void (*write)(const std::string& path);
        std::string bytes; // what the new file holds
    };
    const Writer writers[] = {
        {"RecordWriter",
         [](const std::string& p) {
             RecordWriter w(p);
             w.add(std::int32_t{1}).end_record();
         },
         std::string("\4\0\0\0\1\0\0\0\4\0\0\0", 12)},
        {"OutUnit",
         [](const std::string& p) {
             OutUnit u(p);
             u.list({std::int32_t{1}});
         },
         "           1\n"},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        test::ScratchDir dir;
        std::filesystem::create_directory(dir.path() / "template");
        const std::string kept = dir.file("template/ZEBsol.DAT"), p = dir.file("ZEBsol.DAT");
        test::write_lines(kept, {"the template's file, longer than the new one"});
        std::filesystem::create_hard_link(kept, p);
        w.write(p);
        EXPECT_EQ(test::read_text_file(kept), "the template's file, longer than the new one\n");
        EXPECT_EQ(test::read_text_file(p), w.bytes);
        EXPECT_EQ(std::filesystem::hard_link_count(kept), 1u);
    }
}

TEST(RecordWriter, UncreatableFileStopsNamingIt) {
    test::ScratchDir dir;
    const std::string p = dir.file("missing_dir/ZEBdyn.DAT");
    const test::StopSeen seen = test::run_expecting_stop([&] { RecordWriter w(p); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, "Error: file \"" + p + "\": cannot be created (No such file or directory)\n");
}

// Here the records are flushed before the close, by the fflush(nullptr) of the capture of standard
// output: the failure must still be reported at the close, though fclose itself then succeeds.
TEST(RecordWriter, WriteFailedInAnEarlierFlushStopsAtClose) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    RecordWriter w("/dev/full");
    w.add(1.0f).end_record();
    const test::StopSeen seen = test::run_expecting_stop([&] { w.close(); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_FALSE(w.is_open());
    EXPECT_EQ(seen.log, "Error: file \"/dev/full\": cannot be written (Input/output error)\n");
}

} // namespace
} // namespace velkar
