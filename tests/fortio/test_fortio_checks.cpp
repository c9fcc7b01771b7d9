// The one check of a value read from a data set or a text line: the bounds it keeps (a bound included
// or refused, an absent bound, the marks that pass) and the words of its fault, which every reader's
// message is made of.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "fortio/field_checks.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();
constexpr float FILE_MARKS[] = {-32767.0f, NAN_F};

struct FaultCase {
    const char* what;
    ValueBounds b;
    float v;
    const char* noun;
    std::string fault; // "" where v passes
};

TEST(ValueBounds, FaultWordsOfEveryForm) {
    const FaultCase cases[] = {
        {"lower bound included", {0.0f, 1.0f}, 0.0f, "value", ""},
        {"upper bound included", {0.0f, 1.0f}, 1.0f, "value", ""},
        {"both bounds", {-1000.0f, 9000.0f}, 32767.0f, "value", "32767 lies outside -1000 to 9000"},
        {"not a number", {0.0f, 1.0f}, NAN_F, "value", "NaN is not a finite value"},
        {"of a text line", {0.0f, 1.0f}, -INF_F, "real", "-Infinity is not a finite real"},
        {"no bound", {}, 3.0e38f, "value", ""},
        {"no bound, infinite", {}, INF_F, "value", "Infinity is not a finite value"},
        {"lower only", {.lo = -1.0e-6f}, -5.0f, "value", "-5 is below -1e-06"},
        {"lower refused", {.lo = 0.0f, .lo_refused = true}, 0.0f, "value", "0 is not above 0"},
        {"above a refused lower", {.lo = 0.0f, .lo_refused = true}, 1.0e-30f, "value", ""},
        {"upper only", {.hi = 100.0f}, 120.0f, "value", "120 is above 100"},
        {"upper refused", {.hi = 1.0e20f, .hi_refused = true}, 1.0e20f, "value", "1e+20 is not below 1e+20"},
        {"missing mark", {.lo = 0.0f, .hi = 1.0f, .missing_marks = true}, 1.0e20f, "value", ""},
        {"stored missing", {.lo = 0.0f, .hi = 1.0f, .missing_marks = true}, 1.0e21f, "value", ""},
        {"beyond the marks",
         {.lo = 0.0f, .hi = 1.0f, .missing_marks = true},
         2.0e21f,
         "value",
         "2e+21 lies outside 0 to 1"},
        {"marks not taken", {0.0f, 1.0f}, 1.0e21f, "value", "1e+21 lies outside 0 to 1"},
        {"file mark", {.lo = 0.0f, .hi = 1.0f, .marks = FILE_MARKS}, -32767.0f, "value", ""},
        {"next to a file mark",
         {.lo = 0.0f, .hi = 1.0f, .marks = FILE_MARKS},
         -32766.0f,
         "value",
         "-32766 lies outside 0 to 1"},
        {"NaN as a file mark", {.marks = FILE_MARKS}, NAN_F, "value", ""},
        {"infinity is no NaN mark", {.marks = FILE_MARKS}, INF_F, "value", "Infinity is not a finite value"},
        {"words after",
         {.lo = -500.0f, .hi = 4500.0f, .after = " hundredths"},
         9999.0f,
         "value",
         "9999 lies outside -500 to 4500 hundredths"},
        {"none after NaN",
         {.lo = -500.0f, .hi = 4500.0f, .after = " hundredths"},
         NAN_F,
         "value",
         "NaN is not a finite value"},
    };
    for (const FaultCase& c : cases) {
        EXPECT_EQ(c.b.fault(c.v, c.noun), c.fault) << c.what;
        EXPECT_EQ(c.b.holds(c.v), c.fault.empty()) << c.what;
    }
}

TEST(ValueBounds, IntegersReadAsTheyStand) {
    const ValueBounds month{1.0f, 12.0f};
    EXPECT_EQ(month.fault(12), "");
    EXPECT_EQ(month.fault(13), "13 lies outside 1 to 12");
    EXPECT_EQ(ValueBounds{.hi = 94.0f}.fault(std::int32_t{2147483647}), "2147483647 is above 94");
    EXPECT_EQ(ValueBounds{.lo = 0.0f}.fault(-1), "-1 is below 0");
}

// A field of 3 columns whose rows are rows 5 and 6 of its variable: the first value out of bounds in
// the order i fastest is named by its point on the variable, after the log so far has been flushed.
TEST(CheckField, NamesTheFirstBadPointOfTheVariable) {
    OutUnit log;
    log.capture();
    const float v[] = {1.0f, 2.0f, 3.0f, 4.0f, 99.0f, -99.0f};
    const test::StopSeen seen = test::run_expecting_stop(log, [&] {
        check_field(log, "in.nc", "z", v, 3, 5, ValueBounds{-10.0f, 10.0f});
    });
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.err, "Error: file \"in.nc\", variable \"z\", point (2, 6): 99 lies outside -10 to 10\n");
}

TEST(CheckField, SoundValuesPassWithoutNamingAPlace) {
    OutUnit log;
    log.capture();
    int named = 0;
    for (const float v : {0.0f, 1.0e20f, 1.0e21f})
        check_value(log, "in.nc", v, ValueBounds{.lo = 0.0f, .hi = 1.0f, .missing_marks = true}, [&] {
            ++named;
            return std::string("point");
        });
    const float field[] = {0.5f, 0.25f, 1.0f, 0.0f};
    check_field(log, "in.nc", "CI", field, 2, 1, ValueBounds{0.0f, 1.0f});
    EXPECT_EQ(named, 0);
}

} // namespace
} // namespace velkar
