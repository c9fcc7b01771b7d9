// List-directed output and output units against what gfortran 12 writes (PRINT * and WRITE(u,*)
// of the same items; every expected text below was produced by gfortran).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "fortio/fortio.hpp"
#include "support/expect_stop.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

struct ListCase {
    std::vector<FValue> values;
    const char* expected;
};

class ListTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTable, MatchesGfortran) {
    const ListCase& c = GetParam();
    EXPECT_EQ(list_directed(FValues(c.values)), c.expected);
}

const float INFINITE = std::numeric_limits<float>::infinity();
const double INF8 = std::numeric_limits<double>::infinity();

// INTEGER(4) in 11 columns after the separator blank; LOGICAL in one.
// clang-format off
INSTANTIATE_TEST_SUITE_P(IntegersLogicals, ListTable, ::testing::Values(
    ListCase{{}, "\n"},
    ListCase{{1}, "           1\n"},
    ListCase{{1, 2}, "           1           2\n"},
    ListCase{{-2147483647 - 1}, " -2147483648\n"},
    ListCase{{-5, 12345678}, "          -5    12345678\n"},
    ListCase{{true, false}, " T F\n"}));
// clang-format on

// REAL(4): 9 significant digits in 16 columns, fixed form for 0.1 <= |x| < 1e9 with four blanks
// left for the exponent, else 1P E form with two exponent digits.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Real4, ListTable, ::testing::Values(
    ListCase{{1.0f}, "   1.00000000    \n"},
    ListCase{{1.0f, 2.0f}, "   1.00000000       2.00000000    \n"},
    ListCase{{0.1f}, "  0.100000001    \n"},
    ListCase{{1e20f}, "   1.00000002E+20\n"},
    ListCase{{1e-20f}, "   9.99999968E-21\n"},
    ListCase{{-1.5f}, "  -1.50000000    \n"},
    ListCase{{0.0f, -0.0f}, "   0.00000000      -0.00000000    \n"},
    ListCase{{0.099999994f, 0.1f, 0.99999999f, 9.99999999e7f, 1e8f, 999999999.0f, 1e9f, 0.09999999f},
             "   9.99999940E-02  0.100000001       1.00000000       100000000.       100000000.  "
             "     1.00000000E+09   1.00000000E+09   9.99999866E-02\n"},
    ListCase{{123456.7f, 1234567.0f, 0.01f, 0.001f, 9999999.0f, 99999999.0f, 0.099999f, 0.0999999f},
             "   123456.703       1234567.00       9.99999978E-03   1.00000005E-03   9999999.00  "
             "     100000000.       9.99990031E-02   9.99998972E-02\n"},
    ListCase{{100.0f, 1234.5678f, 33333.333f, 4.0e6f},
             "   100.000000       1234.56775       33333.3320       4000000.00    \n"},
    ListCase{{3.40282347e38f, 1.17549435e-38f}, "   3.40282347E+38   1.17549435E-38\n"},
    ListCase{{std::sqrt(-1.0f), INFINITE, -INFINITE}, "              NaN         Infinity        -Infinity\n"}));
// clang-format on

// REAL(8): 17 significant digits in 25 columns, three exponent digits.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Real8, ListTable, ::testing::Values(
    ListCase{{1.0}, "   1.0000000000000000     \n"},
    ListCase{{0.1, -1e300}, "  0.10000000000000001       -1.0000000000000001E+300\n"},
    ListCase{{1e-5, 1e5, 1e16, 1e15, 9.99999999999999999e15, 0.1, 0.09999999999999999, 1e-100},
             "   1.0000000000000001E-005   100000.00000000000        10000000000000000.        "
             "1000000000000000.0        10000000000000000.       0.10000000000000001        "
             "9.9999999999999992E-002   1.0000000000000000E-100\n"},
    ListCase{{-0.0, 123.456, 1.7976931348623157e308},
             "  -0.0000000000000000        123.45600000000000        1.7976931348623157E+308\n"},
    ListCase{{std::nan(""), INF8}, "                       NaN                  Infinity\n"}));
// clang-format on

// Texts are written as they stand, without delimiters; two texts in a row get no blank between.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, ListTable, ::testing::Values(
    ListCase{{""}, " \n"},
    ListCase{{"ab  ", "c"}, " ab  c\n"},
    ListCase{{1, ""}, "           1 \n"},
    ListCase{{"abc", 1}, " abc           1\n"},
    ListCase{{1, "abc"}, "           1 abc\n"},
    ListCase{{"a", "b"}, " ab\n"},
    ListCase{{"a", 1.0f, "b"}, " a   1.00000000     b\n"},
    ListCase{{true, "x", false}, " T x F\n"},
    ListCase{{"x", true}, " x T\n"}));
// clang-format on

// gfortran keeps a whole list-directed write on one record, however long: no break at 80 columns.
TEST(ListDirected, LongRecordsAreNotBroken) {
    std::vector<FValue> v;
    std::string expected;
    for (int i = 1; i <= 40; ++i) {
        v.emplace_back(i);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%12d", i);
        expected += buf;
    }
    EXPECT_EQ(list_directed(FValues(v)), expected + "\n");
}

// A record kept open by $ continues with the next write of either kind; a list-directed write
// still begins with its blank. gfortran writes no line end for the open record at close.
TEST(OutUnit, DollarRecordContinues) {
    OutUnit u;
    u.capture();
    u.fmt("(I4,$)", {1});
    u.fmt("(I4,$)", {2});
    u.list({"list after dollar", 3});
    u.fmt("(A,$)", {"abc"});
    u.fmt("(I4)", {7});
    u.fmt("(A,$)", {"xyz"});
    u.fmt("(A,$)", {""});
    u.list({});
    u.fmt("(A,2X,$)", {"a"}); // blanks of a trailing X are not written, even in an open record
    u.fmt("(A)", {"b"});
    u.fmt("(A,$)", {"end"});
    EXPECT_EQ(u.captured(), "   1   2 list after dollar           3\nabc   7\nxyz\nab\nend");
}

class OutUnitFile : public ::testing::Test {
protected:
    test::ScratchDir dir_;
};

TEST_F(OutUnitFile, ReplacesTheFileAndLeavesAnOpenRecordWithoutLineEnd) {
    const std::string p = dir_.file("o1.txt");
    {
        test::write_lines(p, {"old content that must go"});
        OutUnit u(p);
        u.list({1.5f});
        u.fmt("(I4,$)", {5});
    }
    EXPECT_EQ(test::read_text_file(p), "   1.50000000    \n   5");
}

TEST_F(OutUnitFile, CloseFlushesAndRawWritesAsItStands) {
    const std::string p = dir_.file("o2.txt");
    OutUnit u(p);
    u.raw("abc");
    u.fmt("(A)", {"def"});
    u.close();
    EXPECT_EQ(test::read_text_file(p), "abcdef\n");
}

TEST_F(OutUnitFile, UncreatableFileStopsNamingIt) {
    const std::string p = dir_.file("no_such_dir/x.txt");
    const test::StopSeen seen = test::run_expecting_stop([&] { OutUnit u(p); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, "Error: file \"" + p + "\": cannot be created (No such file or directory)\n");
}

// A full disk shows when the buffered text reaches the file: close() stops the run naming it.
TEST_F(OutUnitFile, FailedWriteStopsNamingTheFile) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const test::StopSeen seen = test::run_expecting_stop([&] {
        OutUnit u("/dev/full");
        u.fmt("(A)", {"lost"});
        u.close();
    });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log, "Error: file \"/dev/full\": cannot be written (No space left on device)\n");
}

TEST(OutUnit, StandardOutputGoesThroughCStdio) {
    ::testing::internal::CaptureStdout();
    {
        OutUnit u;
        u.fmt("(' Date',I5)", {2024});
        u.list({1});
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Date 2024\n           1\n");
}

} // namespace
} // namespace velkar
