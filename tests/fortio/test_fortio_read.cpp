// Fixed-form and list-directed reading, with the results gfortran 12 gives for the same fields
// (READ with (Iw), (Lw), (Fw.d) and * on the same lines), and the run-stopping error reports.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/read_fields.hpp"
#include "support/deadline.hpp"
#include "support/expect_stop.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

// Binary mode writes the bytes unchanged, so the CR, LF and NUL cases reach the file as given. The
// temporary stream closes at the end of the statement, so the file is complete before a reader
// opens it.
void write_raw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs fn, expects a stop of the run with status 1 and returns what it wrote on stderr.
std::string stop_message(const std::function<void()>& fn) {
    const test::StopSeen seen = test::run_expecting_stop(fn);
    // The captured message is streamed on a status mismatch, so a wrong stop still shows what was
    // written.
    EXPECT_EQ(seen.status, STOP_FATAL) << seen.err;
    return seen.err;
}

// One Iw case: the field text, whether parsing succeeds, and the value expected when it does.
struct IntField {
    const char* text;
    bool ok;
    int value;
};

TEST(ParseIntField, GfortranIwRules) {
    // Blanks inside the field are dropped (" 1 2" gives 12), and an empty or all-blank field reads
    // 0. A lone sign or a decimal point fails. 2147483648 is one past the int32 range and fails,
    // while -2147483648 fits.
    const IntField cases[] = {
        {"   7", true, 7},
        {" 1 2", true, 12},
        {"  -3", true, -3},
        {"+4  ", true, 4},
        {"    ", true, 0},
        {"", true, 0},
        {"ab  ", false, 0},
        {"-   ", false, 0},
        {"3.5 ", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
    };
    for (const IntField& c : cases) {
        // Starting from -99 catches a successful parse that never stores its result. The value is
        // checked only when parsing succeeds.
        std::int32_t v = -99;
        EXPECT_EQ(parse_int_field(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(ParseLogicalField, GfortranLwRules) {
    const struct {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {
        {"  F ", true, false},  {"true", true, true},   {" .t ", true, true},
        {".FAL", true, false},  {"   T", true, true},   {"    ", false, false},
        {"   .", false, false}, {"x   ", false, false}, {"   7", false, false},
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the expected value forces a successful parse to write it.
        bool v = !c.value;
        EXPECT_EQ(parse_logical_field(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(ParseRealField, GfortranFwdRules) {
    const struct {
        const char* text;
        int d;
        bool ok;
        float value;
    } cases[] = {
        // (F7.2) of the first seven columns
        {"   12  ", 2, true, 0.12f},
        {"  1.5  ", 2, true, 1.5f},
        {"1 2.5  ", 2, true, 12.5f},
        {"1.5E+3 ", 2, true, 1500.f},
        {" 1.5+3 ", 2, true, 1500.f},
        {"-.25   ", 2, true, -0.25f},
        {"  1.5D-", 2, false, 0.f},
        {"  15E1 ", 2, true, 1.5f},
        {"       ", 2, true, 0.f},
        {"abc    ", 2, false, 0.f},
        {"1.5e   ", 2, false, 0.f},
        {" 1e40  ", 2, true, 1e38f},
        {"  +    ", 2, true, 0.f},
        {" 12345 ", 2, true, 123.45f},
        // (F5.0)
        {"   12", 0, true, 12.f},
        {"  15E", 0, false, 0.f},
        {" 1234", 0, true, 1234.f},
        // (E15.6) of a value written with E15.6
        {"   0.123457E+02", 6, true, 12.3457f},
    };
    for (const auto& c : cases) {
        float v = -99.f;
        EXPECT_EQ(parse_real_field(c.text, c.d, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
    float v = 0.f;
    // The fixed-form reader takes an infinity text. Refusing it is left to the finite-real check
    // tested at the end.
    ASSERT_TRUE(parse_real_field("  inf", 0, v));
    EXPECT_TRUE(std::isinf(v));
}

TEST(ListItems, SeparatorsRepeatsNullsAndQuotes) {
    // Blanks or commas separate items. A leading comma or an empty pair gives a null (empty) item,
    // and r* repeats the next item r times. A bare r* gives r nulls. Quotes are removed and a
    // doubled quote stands for one. A '/' ends the list, and a blank line gives none.
    EXPECT_EQ(list_items("  12  xx"), (std::vector<std::string>{"12", "xx"}));
    EXPECT_EQ(list_items(" 7, 8"), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(list_items(",5"), (std::vector<std::string>{"", "5"}));
    EXPECT_EQ(list_items("1,,2 , ,3"), (std::vector<std::string>{"1", "", "2", "", "3"}));
    EXPECT_EQ(list_items(" 2*4 9"), (std::vector<std::string>{"4", "4", "9"}));
    EXPECT_EQ(list_items("2*"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(list_items("\"ab c\" 3 'it''s'"), (std::vector<std::string>{"ab c", "3", "it's"}));
    EXPECT_EQ(list_items("1 2 / 3"), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(list_items("   ").empty());
}

// A repeat count is expanded only as far as the values asked for; a count that is no default
// positive integer is refused.
TEST(ListItems, RepeatCountsAreBoundedByTheValuesWanted) {
    // Calls the lower-level splitter with a limit on the items wanted. Each call here must report
    // no problem.
    const auto first = [](std::string_view line, std::size_t wanted) {
        bool slash = false;
        std::string problem;
        auto items = fortio_detail::list_items_until_slash(line, slash, wanted, problem);
        EXPECT_EQ(problem, "") << line;
        return items;
    };
    // The count of 2000000000 is expanded only to the 3 items wanted, so the 7 is never reached.
    EXPECT_EQ(first("2000000000*1 7", 3), (std::vector<std::string>{"1", "1", "1"}));
    // A count followed by a blank repeats a null, so two empty items come back before the 5.
    EXPECT_EQ(first("2147483647* 5", 2), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(first("1 2 3 4", 2), (std::vector<std::string>{"1", "2"}));
    // Without a wanted count, expansion stops at 1 << 20 = 1048576 items.
    EXPECT_EQ(list_items("2000000000*1").size(), std::size_t{1} << 20);
    EXPECT_EQ(list_items("0002*x"), (std::vector<std::string>{"x", "x"}));
    // Counts above 2147483647, and a zero count, throw invalid_argument here, while LineReader
    // turns them into run stops.
    EXPECT_THROW(list_items("99999999999*1"), std::invalid_argument);
    EXPECT_THROW(list_items("2147483648*1"), std::invalid_argument);
    EXPECT_THROW(list_items("1 0*1"), std::invalid_argument);
}

class LineReaderTest : public ::testing::Test {
protected:
    // Writes the bytes to a fresh path in the scratch directory and returns that path.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string p = dir_.file(name);
        write_raw(p, bytes);
        return p;
    }
    test::ScratchDir dir_;
};

TEST_F(LineReaderTest, FixedFormFieldsOnePerLine) {
    // read_int(4) takes only the first four columns, so "ignored" is dropped. read_text(8) pads
    // "short" to eight columns. line() reports the line last read (5). read_list_int then takes 12
    // from "   12,5" and drops the rest of that line, which leaves the file at its end.
    const std::string p = file("VKRing.ctr", "header\n   2  ignored\nER5xx\n  .t\nshort\n   12,5\n");
    LineReader r(p, "control file");
    r.skip();
    EXPECT_EQ(r.read_int(4, "RUNmod"), 2);
    EXPECT_EQ(r.read_text(3, "RUNlab"), "ER5");
    EXPECT_TRUE(r.read_logical(4, "SWIflg"));
    EXPECT_EQ(r.read_text(8, "VKRdir"), "short   ");
    EXPECT_EQ(r.line(), 5);
    EXPECT_EQ(r.read_list_int("DT_hou"), 12);
    EXPECT_TRUE(r.at_end());
}

TEST_F(LineReaderTest, CrLfLinesAndALastLineWithoutLineEnd) {
    // The CR of each CRLF is removed, and a last line without a line end is still read.
    const std::string p = file("crlf.ctr", "  12\r\nab\r\n  34");
    LineReader r(p, "x");
    EXPECT_EQ(r.next("a"), "  12");
    EXPECT_EQ(r.read_text(4, "b"), "ab  ");
    EXPECT_FALSE(r.at_end());
    EXPECT_EQ(r.read_int(4, "c"), 34);
    EXPECT_TRUE(r.at_end());
}

TEST_F(LineReaderTest, LongLinesAreReadWhole) {
    const std::string longline(10000, 'x');
    const std::string p = file("long.txt", longline + "\nnext\n");
    LineReader r(p, "x");
    EXPECT_EQ(r.next("a"), longline);
    EXPECT_EQ(r.next("b"), "next");
}

// A text that must fit its columns: blank-padded as (Aw), trailing blanks pass, a last non-blank
// character past column w stops naming the line, its length and the limit.
TEST_F(LineReaderTest, FittingTextStopsPastItsColumns) {
    // Trailing blanks past column 8 pass ("abcdefgh    "). The reported length runs to the last
    // non-blank character: 9 for "abcdefghi" and 11 for "  abcdefg x".
    const std::string p = file("paths.dat", "abcd\n\nabcdefgh    \nabcdefghi\n  abcdefg x\n");
    LineReader r(p, "list");
    EXPECT_EQ(r.read_fitting_text(8, "path"), "abcd    ");
    EXPECT_EQ(r.read_fitting_text(8, "path"), "        ");
    EXPECT_EQ(r.read_fitting_text(8, "path"), "abcdefgh");
    EXPECT_EQ(stop_message([&] { r.read_fitting_text(8, "path"); }),
              "Error: file \"" + p +
                  "\", line 4, field path: the line is 9 characters long, beyond the limit of 8 "
                  "characters\n");
    EXPECT_NE(
        stop_message([&] { r.read_fitting_text(8, "path"); }).find("line 5, field path: the line is 11 "),
        std::string::npos);
}

// Like gfortran, a list-directed read passes over blank lines and takes values from as many lines
// as it needs; a real accepts every Fortran real form.
TEST_F(LineReaderTest, ListDirectedValues) {
    const std::string p =
        file("list.txt", "\n  \n 7, 8\n1.5D3\n1.5+3 x\n.5\n3\n-2.5e-2,\n1e-50\n 1 2\n 3\n 2*4.5 9\n");
    LineReader r(p, "list");
    EXPECT_EQ(r.read_list_int("a"), 7);
    EXPECT_EQ(r.line(), 3);
    EXPECT_EQ(r.read_list_real("b"), 1500.f);
    EXPECT_EQ(r.read_list_real("c"), 1500.f);
    EXPECT_EQ(r.read_list_real("d"), 0.5f);
    EXPECT_EQ(r.read_list_real("e"), 3.f);
    EXPECT_EQ(r.read_list_real("f"), -2.5e-2f);
    EXPECT_EQ(r.read_list_real("g"), 0.f);
    EXPECT_EQ(r.read_list_reals(3, "h"), (std::vector<float>{1.f, 2.f, 3.f}));
    EXPECT_EQ(r.line(), 11);
    EXPECT_EQ(r.read_list_reals(3, "i"), (std::vector<float>{4.5f, 4.5f, 9.f}));
}

TEST_F(LineReaderTest, IntegersOfAnIAndXFormat) {
    const std::string p = file("dates.txt", "2000 01  2 03\n1999 12\n");
    LineReader r(p, "dates");
    EXPECT_EQ(r.read_ints("(I4,3(1X,I2))", "date"), (std::vector<std::int32_t>{2000, 1, 2, 3}));
    // The second line is short: I2 fields past its end read as blanks, which gives 0.
    EXPECT_EQ(r.read_ints("(I4,3(1X,I2))", "date"), (std::vector<std::int32_t>{1999, 12, 0, 0}));
}

// Layouts of the tile list, the sounding file, the topography cache and the check-file variable
// list; the values are those gfortran reads from the same lines with the same formats.
TEST_F(LineReaderTest, FormattedValuesOfMixedLayouts) {
    const std::string p = file(
        "mixed.txt", "W180N90     -180     90      -140      40      1000    4800\n"
                     " 1000.0  110.0   15.2   10.1   72.0   8.12  270.0   15.0\n"
                     "                                             980115 12\n"
                     "   0.123457E+02              3   0.100000E-03\n"
                     "    VKRlon   x        y        -        -        degrees     longitude of the point\n");
    LineReader r(p, "mixed");
    // Fields follow the format's columns, not the spacing. The second I5 (columns 23 to 27) gets
    // only the "0" of "90". The I5 at columns 54 to 58 gets "  480" from "4800". The last I5 lies
    // past the line end and reads 0.
    auto v = r.read_values("(A7,5X,I5,5X,I5,6X,I4,6X,I4,6X,I5,5X,I5)", "tile");
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[0].a, "W180N90");
    std::vector<std::int32_t> ints;
    for (std::size_t k = 1; k < v.size(); ++k)
        ints.push_back(v[k].i);
    EXPECT_EQ(ints, (std::vector<std::int32_t>{-180, 0, 0, 0, 480, 0}));

    // 2F7.1 and 2F7.0 are repeat counts. Each field has an explicit point, so d does not scale it.
    v = r.read_values("(F7.1,F7.0,2F7.1,F7.0,F7.2,2F7.0)", "level");
    std::vector<float> reals;
    for (const FIn& x : v)
        reals.push_back(x.r);
    EXPECT_EQ(reals, (std::vector<float>{1000.f, 110.f, 15.2f, 10.1f, 72.f, 8.12f, 270.f, 15.f}));

    // 45X skips the blank columns. 3I2 splits "980115" into 98, 1 and 15, then 1X skips the blank
    // before the 12.
    EXPECT_EQ(r.read_ints("(45X,3I2,1X,I2)", "date"), (std::vector<std::int32_t>{98, 1, 15, 12}));

    v = r.read_values("(E15.6,I15,E15.6)", "point");
    EXPECT_EQ(v[0].r, 12.3457f);
    EXPECT_EQ(v[1].i, 3);
    EXPECT_EQ(v[2].r, 1e-4f);

    // A fields keep trailing blanks. The last A25 meets a 22-character remainder and is padded
    // with 3 blanks.
    v = r.read_values("(4X,5A9,A12,A25)", "variable");
    std::vector<std::string> texts;
    for (const FIn& x : v)
        texts.push_back(x.a);
    EXPECT_EQ(texts, (std::vector<std::string>{"VKRlon   ", "x        ", "y        ", "-        ",
                                               "-        ", "degrees     ", "longitude of the point   "}));
}

TEST_F(LineReaderTest, FormattedValueErrorsNameTheItem) {
    const std::string p = file("bad.txt", " 1000.0  1x0.0\n  1e40\n");
    LineReader r(p, "sounding");
    const std::string pre = "Error: file \"" + p + "\", line ";
    // The second F7.1 covers columns 8 to 14, "  1x0.0". The message shows the trimmed field and
    // numbers items from 1.
    EXPECT_EQ(stop_message([&] { r.read_values("(2F7.1)", "level"); }),
              pre + "1, field level: item 2: \"1x0.0\" is not a real\n");
    // In a list read, 1e40 has no implied decimals and exceeds the float range, unlike the
    // fixed-form case that scaled it to 1e38.
    EXPECT_EQ(stop_message([&] { r.read_list_real("x"); }),
              pre + "2, field x: \"1e40\" is beyond the range of a real\n");
}

TEST_F(LineReaderTest, MissingFileStopsNamingIt) {
    const std::string p = dir_.file("VKRing.ctr");
    // The stop comes from the constructor. The message names the label given to the reader and the
    // system's reason.
    const std::string err = stop_message([&] { LineReader r(p, "control file"); });
    EXPECT_EQ(err, "Error: file \"" + p +
                       "\", field control file: cannot be opened (No such file or directory)\n");
}

TEST_F(LineReaderTest, EndOfFileNamesLineAndField) {
    const std::string p = file("VKRing.ctr", "a\nb\n");
    LineReader r(p, "control file");
    r.skip();
    r.skip();
    const std::string err = stop_message([&] { r.read_int(4, "RUNmod"); });
    EXPECT_EQ(err, "Error: file \"" + p + "\", line 3, field RUNmod: end of file (the file has 2 lines)\n");
}

TEST_F(LineReaderTest, BadFieldsNameFileLineFieldAndText) {
    const std::string p = file("VKRing.ctr", "  ab\n  x \n 3.5\n , 4\n1999 1x 2\n 1.5 y\n");
    LineReader r(p, "control file");
    const std::string pre = "Error: file \"" + p + "\", line ";
    EXPECT_EQ(stop_message([&] { r.read_int(4, "RUNmod"); }),
              pre + "1, field RUNmod: \"ab\" is not an integer\n");
    EXPECT_EQ(stop_message([&] { r.read_logical(4, "SWIflg"); }),
              pre + "2, field SWIflg: \"x\" is not a logical (T or F)\n");
    EXPECT_EQ(stop_message([&] { r.read_list_int("DT_hou"); }),
              pre + "3, field DT_hou: \"3.5\" is not an integer\n");
    // " , 4" starts with a comma, so the first item is null and the 4 is not taken.
    EXPECT_EQ(stop_message([&] { r.read_list_int("n"); }),
              pre + "4, field n: a null value (empty item) where a value was wanted\n");
    EXPECT_EQ(stop_message([&] { r.read_ints("(I4,3(1X,I2))", "date"); }),
              pre + "5, field date: item 2: \"1x\" is not an integer\n");
    EXPECT_EQ(stop_message([&] { r.read_list_reals(2, "xy"); }), pre + "6, field xy: \"y\" is not a real\n");
}

TEST_F(LineReaderTest, SlashBeforeAllListValuesStops) {
    const std::string p = file("VKRing.ctr", " 1.5 /  2.5\n");
    LineReader r(p, "control file");
    // The '/' ends the list after 1.5, so 2.5 is never read. The message counts the values found
    // against those wanted.
    EXPECT_EQ(stop_message([&] { r.read_list_reals(2, "SWLimp"); }),
              "Error: file \"" + p + "\", line 1, field SWLimp: the line holds 1 values, 2 were wanted\n");
}

TEST_F(LineReaderTest, HugeRepeatCountsReadOnlyTheValuesWanted) {
    const std::string p = file("VKRing.ctr", "2000000000*1.5\n 3*2\n");
    LineReader r(p, "control file");
    EXPECT_EQ(r.read_list_reals(2, "SWLimp"), (std::vector<float>{1.5f, 1.5f}));
    EXPECT_EQ(r.read_list_int("VERint"), 2);
}

TEST_F(LineReaderTest, ImpossibleRepeatCountNamesFileLineAndField) {
    const std::string p = file("VKRing.ctr", "label\n 99999999999*1\n 0*3\n 1, 4294967297*2\n");
    LineReader r(p, "control file");
    r.skip();
    const std::string pre = "Error: file \"" + p + "\", line ";
    EXPECT_EQ(stop_message([&] { r.read_list_int("HORint"); }),
              pre +
                  "2, field HORint: \"99999999999*1\": the repeat count 99999999999 is not a count from 1 to "
                  "2147483647\n");
    EXPECT_EQ(stop_message([&] { r.read_list_real("SWLimp"); }),
              pre + "3, field SWLimp: \"0*3\": the repeat count 0 is not a count from 1 to 2147483647\n");
    // 4294967297 is 2^32 + 1, which would leave 1 if cut to 32 bits. It is refused like the
    // others.
    EXPECT_EQ(stop_message([&] { r.read_list_reals(3, "xy"); }),
              pre + "4, field xy: \"4294967297*2\": the repeat count 4294967297 is not a count from 1 to "
                    "2147483647\n");
}

// A NUL byte is refused at the line that holds it; the lines before it read as they stand.
TEST_F(LineReaderTest, NulByteIsAFieldErrorAtItsLine) {
    const std::string p = file("VKRing.ctr", std::string("   1\n  2\0 x\n   3\n", 17));
    LineReader r(p, "control file");
    EXPECT_EQ(r.read_int(4, "RUNmod"), 1);
    EXPECT_EQ(stop_message([&] { r.read_int(4, "RUNlab"); }),
              "Error: file \"" + p + "\", line 2, field RUNlab: a NUL byte in column 4: not a text line\n");
}

TEST_F(LineReaderTest, DirectoryInPlaceOfAFileIsNamedAsSuch) {
    const std::string p = dir_.file("VKRing.ctr");
    std::filesystem::create_directory(p);
    EXPECT_EQ(stop_message([&] { LineReader r(p, "run control file"); }),
              "Error: file \"" + p + "\", field run control file: is a directory, not a text file\n");
}

// A FIFO would block the open until some process writes to it; it stops before, as a device does, and
// a link is judged by what it leads to.
TEST_F(LineReaderTest, FifoDeviceAndLinksToThemStopBeforeTheOpen) {
    const std::string fifo = test::make_fifo(dir_.file("LSCfil.dat"));
    const std::string link = dir_.file("link.dat");
    std::filesystem::create_symlink(fifo, link);
    struct Case {
        std::string path, what;
    };
    // A link to a FIFO is reported as a FIFO, and /dev/null as a character device.
    const Case cases[] = {{fifo, "a FIFO"}, {link, "a FIFO"}, {"/dev/null", "a character device"}};
    for (const Case& c : cases) {
        const test::Deadline deadline;
        EXPECT_EQ(stop_message([&] { LineReader r(c.path, "forcing list file"); }),
                  "Error: file \"" + c.path + "\", field forcing list file: is " + c.what +
                      ", not a text file\n");
    }
}

// Control values must be numbers: NaN and the infinities, which a list-directed read takes, stop
// the run at their line.
TEST_F(LineReaderTest, FiniteRealRefusesNanAndInfinities) {
    // " 2*nan" repeats a NaN, and the repeated value is still refused.
    const std::string p = file("ZEBgrd.ctr", " 12.5\n NaN\n inf\n -Infinity\n 2*nan\n");
    LineReader r(p, "grid control file");
    EXPECT_EQ(read_finite_real(r, "ptop"), 12.5f);
    const std::string pre = "Error: file \"" + p + "\", line ";
    EXPECT_EQ(stop_message([&] { read_finite_real(r, "ptop"); }),
              pre + "2, field ptop: NaN is not a finite real\n");
    EXPECT_EQ(stop_message([&] { read_finite_real(r, "T0"); }),
              pre + "3, field T0: Infinity is not a finite real\n");
    EXPECT_EQ(stop_message([&] { read_finite_real(r, "aavu"); }),
              pre + "4, field aavu: -Infinity is not a finite real\n");
    EXPECT_EQ(stop_message([&] { read_finite_real(r, "bbvu"); }),
              pre + "5, field bbvu: NaN is not a finite real\n");
}

TEST_F(LineReaderTest, ReadIntsTakesIAndXOnly) {
    const std::string p = file("a.txt", "1.5\n");
    LineReader r(p, "a");
    // An F descriptor in read_ints is a logic_error, not a run stop with a file message.
    EXPECT_THROW(r.read_ints("(F4.1)", "x"), std::logic_error);
}

} // namespace
} // namespace velkar
