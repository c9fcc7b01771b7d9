// A record file whose write fails (a full disk; here a file-size limit, which hits root as well) is cut
// back to its last whole record before the run stops, so gfortran's reader never meets a partial one;
// a record of an unfinished group (one date of a series file) goes with its whole group.
// The writer runs in a child process that carries the limit.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "fortio/fortio.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

struct CutCase {
    std::size_t floats; // values per record
    rlim_t limit;       // largest file size allowed, bytes
};

// Writes 100 records of `floats` values, the first value of record n being n.
void write_records(const std::string& path, CutCase c) {
    RecordWriter w(path);
    std::vector<float> v(c.floats, 1.5f);
    for (int n = 0; n < 100; ++n) {
        v[0] = static_cast<float>(n);
        w.add(std::span<const float>(v)).end_record();
    }
    w.close();
}

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return u;
}

class RecordCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(RecordCut, FailedWriteLeavesOnlyWholeRecords) {
    const CutCase c = GetParam();
    test::ScratchDir dir;
    const std::string path = dir.file("ZEBlbc.DAT");
    const std::string log = dir.file("log");
    EXPECT_EQ(test::exit_status_under_file_limit(log, c.limit, [&] { write_records(path, c); }),
              10 + STOP_FATAL);

    const std::size_t rec_bytes = 4 * c.floats + 8;
    const std::size_t whole = c.limit / rec_bytes;
    const std::string bytes = test::read_text_file(path);
    ASSERT_EQ(bytes.size(), whole * rec_bytes);
    for (std::size_t n = 0; n < whole; ++n) { // the framing as gfortran reads it, record by record
        const std::size_t at = n * rec_bytes;
        EXPECT_EQ(le32(bytes, at), 4 * c.floats);
        EXPECT_EQ(le32(bytes, at + rec_bytes - 4), 4 * c.floats);
        float first = 0.0f;
        std::memcpy(&first, bytes.data() + at + 4, 4);
        EXPECT_EQ(first, static_cast<float>(n));
    }
    EXPECT_EQ(test::read_text_file(log),
              "Error: file \"" + path + "\": cannot be written (File too large)\n" + "Note : file \"" + path +
                  "\" cut back to its last whole record (" + std::to_string(whole) + " records, " +
                  std::to_string(whole * rec_bytes) + " bytes)\n");
}

// Small records fail when the stream's buffer goes out at the close; records larger than the buffer
// fail within a record; a limit two bytes past a record's end cuts the next record's length marker.
INSTANTIATE_TEST_SUITE_P(Sizes, RecordCut,
                         ::testing::Values(CutCase{300, 10000}, CutCase{300000, 3000000},
                                           CutCase{998, 4 * (4 * 998 + 8) + 2}));

// ---- groups of records ----

struct GroupCutCase {
    const char* what;
    std::size_t floats; // values per record
    rlim_t limit;       // largest file size allowed, bytes
    std::size_t kept;   // records left: the two lone records, then whole groups of three
};

constexpr std::size_t LONE_RECORDS = 2;
constexpr std::size_t GROUP_SIZE = 3;

// Two records outside any group, then ten groups of three records, each group closed by
// end_group(); the first value of record n is n.
void write_groups(const std::string& path, GroupCutCase c) {
    RecordWriter w(path);
    std::vector<float> v(c.floats, 1.5f);
    int n = 0;
    const auto record = [&] {
        v[0] = static_cast<float>(n++);
        w.add(std::span<const float>(v)).end_record();
    };
    for (std::size_t k = 0; k < LONE_RECORDS; ++k)
        record();
    for (int g = 0; g < 10; ++g) {
        w.begin_group();
        for (std::size_t k = 0; k < GROUP_SIZE; ++k)
            record();
        w.end_group();
    }
    w.close();
}

class GroupCut : public ::testing::TestWithParam<GroupCutCase> {};

TEST_P(GroupCut, FailedWriteLeavesOnlyWholeGroups) {
    const GroupCutCase c = GetParam();
    test::ScratchDir dir;
    const std::string path = dir.file("ZEBlbc.DAT");
    const std::string log = dir.file("log");
    EXPECT_EQ(test::exit_status_under_file_limit(log, c.limit, [&] { write_groups(path, c); }),
              10 + STOP_FATAL);

    const std::size_t rec_bytes = 4 * c.floats + 8;
    const std::size_t whole = c.limit / rec_bytes;
    const std::string bytes = test::read_text_file(path);
    ASSERT_EQ(bytes.size(), c.kept * rec_bytes);
    for (std::size_t n = 0; n < c.kept; ++n) {
        float first = 0.0f;
        std::memcpy(&first, bytes.data() + n * rec_bytes + 4, 4);
        EXPECT_EQ(first, static_cast<float>(n));
    }
    const std::string where = c.kept == whole ? "its last whole record" : "its last whole group of records";
    EXPECT_EQ(test::read_text_file(log),
              "Error: file \"" + path + "\": cannot be written (File too large)\n" + "Note : file \"" + path +
                  "\" cut back to " + where + " (" + std::to_string(c.kept) + " records, " +
                  std::to_string(c.kept * rec_bytes) + " bytes)\n");
}

// Records larger than the stream's buffer fail within the group being written; small records fail at
// the close, when the buffer goes out, and the cut falls inside a group finished long before; a failure
// among the lone records, or just after a group's end, keeps every whole record.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GroupCut,
    ::testing::Values(GroupCutCase{"within_second_group", 300000, 6 * (4 * 300000 + 8) + 100, 5},
                      GroupCutCase{"within_first_group", 300000, 3 * (4 * 300000 + 8) + 100, 2},
                      GroupCutCase{"at_the_close", 300, 11000, 8},
                      GroupCutCase{"among_lone_records", 300, 1208 + 10, 1},
                      GroupCutCase{"after_a_group", 300, 5 * 1208 + 2, 5}),
    [](const ::testing::TestParamInfo<GroupCutCase>& i) { return std::string(i.param.what); });

// ---- text files ----

// A text file is cut back the same way, to the end of its last write whose lines all reached it
// (a line group), outside an unfinished group of writes.
struct TextCutCase {
    const char* what;
    std::size_t line_chars; // characters of each line before its line end
    std::size_t lines_per_write;
    rlim_t limit;     // largest file size allowed, bytes
    std::size_t kept; // writes left: the two lone writes, then whole groups of two
};

constexpr std::size_t LONE_WRITES = 2;
constexpr std::size_t WRITES_PER_GROUP = 2;

// The text of write n: its lines, each of `line_chars` copies of one letter and a line end.
std::string text_write(std::size_t n, const TextCutCase& c) {
    std::string t;
    for (std::size_t l = 0; l < c.lines_per_write; ++l)
        t += std::string(c.line_chars, static_cast<char>('a' + n % 26)) + "\n";
    return t;
}

// Two writes outside any group, then ten groups of two writes.
void write_text(const std::string& path, TextCutCase c) {
    OutUnit u(path);
    std::size_t n = 0;
    for (std::size_t k = 0; k < LONE_WRITES; ++k)
        u.raw(text_write(n++, c));
    for (int g = 0; g < 10; ++g) {
        u.begin_group();
        for (std::size_t k = 0; k < WRITES_PER_GROUP; ++k)
            u.raw(text_write(n++, c));
        u.end_group();
    }
    u.close();
}

class TextCut : public ::testing::TestWithParam<TextCutCase> {};

TEST_P(TextCut, FailedWriteLeavesOnlyWholeLineGroups) {
    const TextCutCase c = GetParam();
    test::ScratchDir dir;
    const std::string path = dir.file("ZEBlbcp.DAT");
    const std::string log = dir.file("log");
    EXPECT_EQ(test::exit_status_under_file_limit(log, c.limit, [&] { write_text(path, c); }),
              10 + STOP_FATAL);

    std::string expected;
    for (std::size_t n = 0; n < c.kept; ++n)
        expected += text_write(n, c);
    EXPECT_EQ(test::read_text_file(path), expected);
    EXPECT_EQ(test::read_text_file(log), "Error: file \"" + path +
                                             "\": cannot be written (File too large)\n" + "Note : file \"" +
                                             path + "\" cut back to its last whole group of lines (" +
                                             std::to_string(c.kept * c.lines_per_write) + " lines, " +
                                             std::to_string(expected.size()) + " bytes)\n");
}

constexpr std::size_t BIG_WRITE = 100 * 1001; // past the stream's buffer: the failure comes within a write
constexpr std::size_t SMALL_WRITE = 3 * 101; // the whole file fits the buffer: the failure comes at the close

// A limit inside the second group drops the whole group; inside the first, the group goes too; a
// failure at the close cuts inside a group finished long before, keeping the lines of whole writes
// only; among the lone writes, or just after a group's end, every whole write stays.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TextCut,
    ::testing::Values(TextCutCase{"within_second_group", 1000, 100, 5 * BIG_WRITE + 100, 4},
                      TextCutCase{"within_first_group", 1000, 100, 3 * BIG_WRITE + 100, 2},
                      TextCutCase{"at_the_close", 100, 3, 9 * SMALL_WRITE + 50, 8},
                      TextCutCase{"among_lone_writes", 100, 3, SMALL_WRITE + 10, 1},
                      TextCutCase{"after_a_group", 100, 3, 6 * SMALL_WRITE + 2, 6}),
    [](const ::testing::TestParamInfo<TextCutCase>& i) { return std::string(i.param.what); });

} // namespace
} // namespace velkar
