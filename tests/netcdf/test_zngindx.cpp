// Index search in 1-D variables: the bracketing search, its "time" form and the nearest value.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <cmath>
#include <functional>
#include <vector>

#include "netcdf/ZNgindx.hpp"
#include "netcdf/ZNread.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

// One row of the bracketing table: the values written to "date", the value sought, and the 1-based
// index and the before and after values that both searches must return. An after of -1 means there
// is no value past the last.
struct SearchCase {
    std::vector<float> values;
    float value;
    int index;
    float before, after;
};

// Fixture shared by the bracketing tests and Nearest. open writes a file whose "date" runs over
// dimension n, opens it with ZNropen and returns the netCDF id; each test closes that id itself
// with nc_close.
class Search : public ZnTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    int open(const std::vector<float>& values) {
        const std::string path = file("series.nc");
        NcFixture f(path);
        f.dim("n", static_cast<int>(values.size())).var("date", {"n"}, values);
        // No "time" axis is written for an empty series, so ZNgtime on that file finds no time
        // dimension and stops with NC_EBADDIM, as EmptyVariableAndUnknownNameStop expects.
        if (!values.empty())
            f.record_axis("time", values);
        f.write();
        int id = -1;
        Text<10> title;
        ZNropen(st, path, id, title);
        return id;
    }
};

TEST_P(Search, Brackets) {
    const SearchCase& c = GetParam();
    const int id = open(c.values);
    // The search by name and its "time" form give the same answers.
    const std::function<void(float&, float&, int&)> searches[] = {
        [&](float& b, float& a, int& i) { ZNgindx(st, id, "date   ", c.value, b, a, i); },
        [&](float& b, float& a, int& i) { ZNgtime(st, id, c.value, b, a, i); }};
    // Each search starts from zeroed outputs, so an output that a search leaves unset cannot pass
    // on a value left from the other search.
    for (const auto& search : searches) {
        float before = 0, after = 0;
        int index = 0;
        search(before, after, index);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
    }
    // A successful search writes nothing to the log.
    EXPECT_EQ(log(), "");
    nc_close(id);
}

const std::vector<float> FOUR = {10, 20, 30, 40};

// 25 lies between 20 and 30, giving index 2 with 20 and 30, and 20 itself gives the same. 40 and
// 45 both give the last index 4 with after -1. 5, below the first value, gives index 1 with 10 and
// 20. With the single value 10, 12 gives after -1 while 8 gives after 10.
INSTANTIATE_TEST_SUITE_P(Tables, Search,
                         ::testing::Values(SearchCase{FOUR, 25, 2, 20, 30}, SearchCase{FOUR, 20, 2, 20, 30},
                                           SearchCase{FOUR, 40, 4, 40, -1}, SearchCase{FOUR, 45, 4, 40, -1},
                                           SearchCase{FOUR, 5, 1, 10, 20}, SearchCase{{10}, 12, 1, 10, -1},
                                           SearchCase{{10}, 8, 1, 10, 10},
                                           SearchCase{{10, 20}, 15, 1, 10, 20},
                                           SearchCase{{10, 20}, 20, 2, 20, -1},
                                           SearchCase{{10, 20}, 5, 1, 10, 20}));

// One nearest-value case: the value sought, the expected index, the value found there and the next
// value, which is -1 past the end.
struct NearCase {
    float value;
    int index;
    float found, next;
};

class Nearest : public Search {};

// 15 is 5 from both 10 and 20 and must give index 1. 29 gives index 3 with no next value, and
// -5.0E9 gives index -1 with found 10.
TEST_F(Nearest, FirstOfEqualDistancesWins) {
    const int id = open({10, 20, 30});
    for (const NearCase& c : {NearCase{15, 1, 10, 20}, NearCase{29, 3, 30, -1}, NearCase{21, 2, 20, 30},
                              NearCase{-5.0E9f, -1, 10, -1}}) {
        // Labels each failure with the value sought, since the loop's cases have no other name.
        SCOPED_TRACE(c.value);
        float found = 0, next = 0;
        int index = 0;
        ZNfindx(st, id, "date", c.value, found, next, index);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(next, c.next);
    }
    nc_close(id);
}

// 5.0E10 must stop with NC_EINVALCOORDS: one line on standard error, which expect_stop returns,
// and the routine's label followed by the netCDF report in the log.
TEST_F(Nearest, NoValueWithinReachStops) {
    const int id = open({10, 20, 30});
    float found = 0, next = 0;
    int index = 0;
    EXPECT_EQ(expect_stop([&] { ZNfindx(st, id, "date", 5.0E10f, found, next, index); }),
              "IN ROUTINE ZNfindex: NetCDF: Index exceeds dimension bound\n");
    EXPECT_EQ(log(), " IN ROUTINE ZNfindex\n" + report_line(NC_EINVALCOORDS));
    nc_close(id);
}

// Three stops on one file. log() is read after each, so each comparison sees only its own report:
// an empty "date" gives NC_EINVALCOORDS, an unknown name gives NC_ENOTVAR, and ZNgtime without a
// "time" axis gives NC_EBADDIM.
TEST_F(Search, EmptyVariableAndUnknownNameStop) {
    const int id = open({});
    float before = 0, after = 0;
    int index = 0;
    expect_stop([&] { ZNgindx(st, id, "date", 1.0f, before, after, index); });
    EXPECT_EQ(log(), " IN ROUTINE ZNgindex\n" + report_line(NC_EINVALCOORDS));
    expect_stop([&] { ZNgindx(st, id, "nodate", 1.0f, before, after, index); });
    EXPECT_EQ(log(), " IN ROUTINE ZNgindex\n" + report_line(NC_ENOTVAR));
    expect_stop([&] { ZNgtime(st, id, 1.0f, before, after, index); });
    EXPECT_EQ(log(), " IN ROUTINE ZNgtime\n" + report_line(NC_EBADDIM));
    nc_close(id);
}

// A month of dates packed as NCO packs them (add_offset their middle, scale_factor (min - max)/65532,
// some 0.046) is searched as the float dates: each value unpacked and rounded to the whole number it
// packs, by the search and by the series a reader checks first.
TEST_F(ZnTest, PackedDatesAreSearchedAsTheWholeNumbersTheyPack) {
    // 31 days of four dates each, 124 in all, in ascending order; day 3 at hour 18 gives 10000 +
    // 300 + 18 = 10318.
    std::vector<float> dates;
    for (int day = 1; day <= 31; ++day)
        for (int hour = 0; hour < 24; hour += 6)
            dates.push_back(static_cast<float>(10000 + 100 * day + hour));
    const ShortPacking p(dates, {}, PackForm::ncpdq);
    // The raw packed values, kept as floats for the fixture, which writes them as NC_SHORT below.
    std::vector<float> stored;
    for (const float d : dates)
        stored.push_back(p.pack(d));
    const std::string path = file("packed.nc");
    // "date" is stored as shorts, with the scale and offset of p as its packing attributes, over a
    // "time" axis of 0, 6, 12, ... hours.
    NcFixture(path)
        .record_axis("time", ramp(0, 6, static_cast<int>(dates.size())))
        .var("date", {"time"}, stored, NC_SHORT)
        .packed(p.scale, p.offset)
        .write();
    int id = -1;
    Text<10> title;
    ZNropen(st, path, id, title);
    // Searching for each date exactly must find it at its own 1-based index, with before equal to
    // it and after equal to the next date, or -1 for the last. ASSERT ends the loop at the first
    // mismatch.
    for (std::size_t k = 0; k < dates.size(); ++k) {
        float before = 0, after = 0;
        int index = 0;
        ZNgindx(st, id, "date", dates[k], before, after, index);
        ASSERT_EQ(index, static_cast<int>(k + 1));
        ASSERT_EQ(before, dates[k]);
        ASSERT_EQ(after, k + 1 < dates.size() ? dates[k + 1] : -1.0f);
    }
    // The whole series read through zn_series must equal the float dates exactly, not merely to
    // within a packing step.
    EXPECT_EQ(zn_series(st, id, "date", "ZNgindex"), dates);
    EXPECT_EQ(log(), "");
    nc_close(id);
}

// A packed value farther than a packing step from a whole number is no date: the search stops naming
// the value and the file.
TEST_F(ZnTest, PackedDateBetweenWholeNumbersStops) {
    // Both stored shorts unpack off a whole number. 0 × 0.01 + 10100.3 shows as 10100.2998, and
    // 600 × 0.01 + 10100.3 is about 10106.3; each is 0.3 from a whole number, far more than the
    // step of 0.01. The log names value 1, the first.
    const std::string path = file("between.nc");
    NcFixture(path)
        .record_axis("time", {0, 6})
        .var("date", {"time"}, {0, 600}, NC_SHORT)
        .packed(0.01, 10100.3)
        .write();
    int id = -1;
    Text<10> title;
    ZNropen(st, path, id, title);
    float before = 0, after = 0;
    int index = 0;
    // run_expecting_stop gives the stop's status and the log written up to the stop.
    const StopSeen seen =
        run_expecting_stop(st.out, [&] { ZNgindx(st, id, "date", 10106.0f, before, after, index); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log,
              " ZNgindx - ERROR : value 1 of the packed variable date\n   in file " + path +
                  "\n   unpacks to 10100.2998, more than a packing step (0.01) from a whole number;\n"
                  "   it must hold whole numbers (dates MMDDHH, years, months, days, hours).\n");
    nc_close(id);
}

// A date cannot be missing. A packed date without marks stored at -32767, a short's default fill (as
// cdo pack stores the smallest date), is a date; a date word at one of its variable's own marks stops
// naming the file, the variable and the mark, whether the series is searched or one word is read.
struct DateMarkCase {
    // Names the instantiated test.
    const char* what;
    // The stored type; the mark attribute is written with this type too.
    nc_type type;
    // The raw values stored; for shorts, these are the packed words before scale and offset apply.
    std::vector<float> stored;
    double scale, offset; // NaN: not packed
    const char* mark_att; // nullptr: none
    // The value of mark_att, used only when mark_att is set.
    double mark;
    bool one_word;            // read as LSCinp reads a year word: ZNsread, then zn_whole_number
    std::vector<float> dates; // the series read, when it does not stop
    std::string stop_tail;    // the end of the stop's log: after the file's name
};

class DateMarks : public ZnTest, public ::testing::WithParamInterface<DateMarkCase> {};

TEST_P(DateMarks, ADateCannotBeMissing) {
    const DateMarkCase& c = GetParam();
    const std::string path = file("dates.nc");
    NcFixture nc(path);
    // The record axis is as long as the stored series, one 6-hour step per value.
    nc.record_axis("time", ramp(0, 6, static_cast<int>(c.stored.size())))
        .var("date", {"time"}, c.stored, c.type);
    // A NaN scale writes no packing attributes at all, so the offset is not written either.
    if (!std::isnan(c.scale))
        nc.packed(c.scale, c.offset);
    if (c.mark_att != nullptr)
        nc.number(c.mark_att, {c.mark}, c.type);
    nc.write();
    int id = -1;
    Text<10> title, units;
    ZNropen(st, path, id, title);
    NcFile owner(id);
    // Both branches return a vector of floats, so one comparison serves either form of read.
    const auto read = [&] {
        if (!c.one_word)
            return *zn_series(st, id, "date", "ZNgindex");
        std::vector<float> words;
        for (int r = 1; r <= static_cast<int>(c.stored.size()); ++r) {
            float v = 0.0f;
            // Reads the one value of record r into v; zn_whole_number then gives the whole-number
            // date it stands for.
            ZNsread(st, id, "date", r, 1, r, 1, 1, 1, 1, units, {&v, 1});
            words.push_back(zn_whole_number(st, id, "date", r, v));
        }
        return words;
    };
    // An empty stop_tail means the read must finish and give the expected dates.
    if (c.stop_tail.empty()) {
        EXPECT_EQ(read(), c.dates) << c.what;
        return;
    }
    const StopSeen seen = run_expecting_stop(st.out, [&] { read(); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    // In every stopping case the mark is the second stored value, so the log names value 2.
    EXPECT_EQ(seen.log, " ZNgindx - ERROR : value 2 of variable date\n   in file " + path +
                            "\n   is its missing mark " + c.stop_tail +
                            "; a date cannot be missing: every record must give its date.\n")
        << c.what;
}

// 32767 × 0.001525949 is about 50.0008, so the short extremes ±32767 unpack to about 22900 and
// 23000 and round to those whole dates; 0 unpacks to the offset, 22950.
constexpr double CDO_SCALE = 0.001525949, CDO_OFFSET = 22950.0; // cdo pack of dates 22900 .. 23000

// -32767 is a date unless the variable names it as its own mark. The two cdo cases carry no mark
// attribute and give 22900; the two "its_fill" cases set _FillValue to -32767 and stop.
INSTANTIATE_TEST_SUITE_P(Cases, DateMarks,
                         ::testing::Values(DateMarkCase{"cdo_packed_at_default_fill",
                                                        NC_SHORT,
                                                        {-32767, 0, 32767},
                                                        CDO_SCALE,
                                                        CDO_OFFSET,
                                                        nullptr,
                                                        0,
                                                        false,
                                                        {22900, 22950, 23000},
                                                        ""},
                                           DateMarkCase{"cdo_packed_word_at_default_fill",
                                                        NC_SHORT,
                                                        {-32767, 0, 32767},
                                                        CDO_SCALE,
                                                        CDO_OFFSET,
                                                        nullptr,
                                                        0,
                                                        true,
                                                        {22900, 22950, 23000},
                                                        ""},
                                           DateMarkCase{"packed_at_its_fill",
                                                        NC_SHORT,
                                                        {-32766, -32767, 32767},
                                                        CDO_SCALE,
                                                        CDO_OFFSET,
                                                        "_FillValue",
                                                        -32767,
                                                        false,
                                                        {},
                                                        "-32767 (_FillValue)"},
                                           DateMarkCase{"packed_word_at_its_fill",
                                                        NC_SHORT,
                                                        {-32766, -32767, 32767},
                                                        CDO_SCALE,
                                                        CDO_OFFSET,
                                                        "_FillValue",
                                                        -32767,
                                                        true,
                                                        {},
                                                        "-32767 (_FillValue)"},
                                           DateMarkCase{"float_at_its_mark",
                                                        NC_FLOAT,
                                                        {22900, 1e20f, 23000},
                                                        NAN,
                                                        NAN,
                                                        "missing_value",
                                                        1e20,
                                                        false,
                                                        {},
                                                        "1e+20 (missing_value)"},
                                           DateMarkCase{"float_word_at_its_mark",
                                                        NC_FLOAT,
                                                        {22900, -999, 23000},
                                                        NAN,
                                                        NAN,
                                                        "_FillValue",
                                                        -999,
                                                        true,
                                                        {},
                                                        "-999 (_FillValue)"}),
                         [](const ::testing::TestParamInfo<DateMarkCase>& i) {
                             return std::string(i.param.what);
                         });

} // namespace
} // namespace velkar::test
