/*
 * Tests the start-up path of the control file. Each test writes a changed copy of the default
 * control lines into a scratch directory and reads it back. Start-ups that should succeed go
 * through start_with, which runs the steps in a fixed order and keeps all captured output as one
 * log. Start-ups that should stop wrap the steps in run_expecting_stop and check the STOP_FATAL
 * status and the logged or standard-error text. Since lines is indexed from zero, lines[k] is
 * record k + 1 of the file, and the messages name records that way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>

#include "control/DATcnv.hpp"
#include "control/VKRing.hpp"
#include "core/stop.hpp"
#include "support/expect_stop.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

using test::control_lines;
using test::run_expecting_stop;
using test::ScratchDir;
using test::StopSeen;
using test::write_lines;

// Result of a start-up: the State the steps filled and all the output captured from the first step
// to the last.
struct Started {
    std::unique_ptr<State> st = std::make_unique<State>();
    std::string log;
};

// Capture starts before any step so that warnings, notes and the summary all reach the log. TOPgto
// is the only switch set here: the topography test shows that "T" compares equal to "T   ", so
// TOPsrc is held padded and " T" or "t" do not match.
Started start_with(const std::vector<std::string>& lines) {
    ScratchDir dir;
    write_lines(dir.file("VKRing.ctr"), lines);
    Started s;
    s.st->out.capture();
    fill_directories(*s.st);
    read_vkring(*s.st, dir.file("VKRing.ctr"));
    s.st->TOPgto = s.st->TOPsrc == "T   ";
    WARNms(*s.st);
    print_summary(*s.st);
    check_settings(*s.st);
    set_run_clock(*s.st);
    // Read after set_run_clock, so the log also holds anything the checks and the clock print.
    s.log = s.st->out.captured();
    return s;
}

// The default file describes a one-day run of ER5 forcing nested in ZEB, starting at 2000-01-01
// with a six-hour step.
TEST(VKRing, ReadsEveryRecordOfTheDefaultFile) {
    auto s = start_with(control_lines());
    const State& st = *s.st;
    EXPECT_EQ(st.RUNmod, 1);
    EXPECT_TRUE(st.RUNlab == "TST");
    EXPECT_TRUE(st.LSCcod == "ER5");
    EXPECT_TRUE(st.VKRmod == "ZEB");
    EXPECT_EQ(st.iyrDAT, 2000);
    EXPECT_EQ(st.mmaDAT, 1);
    EXPECT_EQ(st.RUNday, 1);
    EXPECT_EQ(st.DT_hou, 6);
    EXPECT_TRUE(st.BNDfil);
    EXPECT_TRUE(st.TOPfil);
    EXPECT_TRUE(st.CORzz6);
    EXPECT_FALSE(st.DATasc);
    EXPECT_FLOAT_EQ(st.SWLimp, 50.0f);
    EXPECT_TRUE(st.SNDfil.trimmed() == "sounding.txt");
    EXPECT_TRUE(st.DSGsin);
    EXPECT_FALSE(st.DSGalp);
    // 24 hours at 6 hours a step gives 24 / 6 + 1 = 5 iterations, counting both ends.
    EXPECT_EQ(st.ITEmax, 5);
    // A run length of one day adds 24 hours to the start count. The clock starts at DATini, so
    // DAT_H equals it before the run.
    EXPECT_EQ(st.DATfin, st.DATini + 24);
    EXPECT_EQ(st.DAT_H, st.DATini);
    EXPECT_TRUE(st.ETOdir.trimmed() == "./input/ETOPO/");
    EXPECT_TRUE(st.SSTdir.trimmed() == "./input/SST/");
    EXPECT_TRUE(st.EUNdir.trimmed() == "./input/NDVI01/");
    EXPECT_EQ(st.INPlen, 8);
}

TEST(VKRing, SummaryAndWarningsAsPrinted) {
    auto lines = control_lines();
    lines[29] = "  T"; // LSCsph with
    lines[31] = "3";   // bicubic interpolation warns
    auto s = start_with(lines);
    // Compared whole, so the order is fixed: the WARNms warning, then the 600 hPa note, then the
    // print_summary block. Nothing else is printed for this file.
    EXPECT_EQ(s.log, " Warning : first order for horizontal interpolation\n"
                     " ~~~~~~~   is recommended if the simulation domain \n"
                     "           is cyclic or includes North/South pole. \n"
                     "\n"
                     " Note : 600hPa-based correction activated\n"
                     " ~~~~   (VKR height = LSC height at 600 hPa)\n"
                     "\n"
                     " VELKAR characteristics\n"
                     " ~~~~~~~~~~~~~~~~~~~~~~\n"
                     " Forcing fields  (LSC) :  ERA5 - Hybrid levels\n"
                     " Nested model    (VKR) :  ZEB\n"
                     "\n"
                     " Region                :  EUR (Europe)\n");
}

// Four records change at once. Each message is searched for separately, so their relative order is
// not tested here.
TEST(VKRing, WarningsForSplineSoundingAndNoCorrection) {
    auto lines = control_lines();
    lines[33] = "3";   // VERint
    lines[47] = "  F"; // CORzz6
    lines[71] = "  T"; // SNDing
    lines[65] = "  T"; // SWLlsc
    auto s = start_with(lines);
    EXPECT_NE(s.log.find(" Warning : third order for vertical interpolation  \n"
                         " ~~~~~~~   is not recommended since it could induce\n"
                         "           strange variations in vertical profiles.\n\n"),
              std::string::npos);
    EXPECT_NE(s.log.find(" Note : 600hPa-based correction NOT activated\n"
                         " ~~~~   (bad idea, at least if you have\n"
                         "         mountains near the boundaries)\n\n"),
              std::string::npos);
    EXPECT_NE(s.log.find(" Warning : sounding and soil wetness estimated \n"
                         " ~~~~~~~   from ECMWF fields are not compatible. \n"
                         "           Imposed relative wetness in all layers\n"
                         "           is then considered. \n\n"),
              std::string::npos);
    EXPECT_EQ(s.st->ITEmax, 1); // one sounding, whatever the run length
}

// One row per region code written into record 19. printed is the text after the label's ": ", and
// regcod and regpol are the expected REGcod and REGpol.
struct RegionCase {
    const char* code;
    const char* printed; // after the label
    const char* regcod;
    const char* regpol; // "" for zero bytes
};

class Regions : public ::testing::TestWithParam<RegionCase> {};

TEST_P(Regions, RuleAndDescription) {
    const auto& c = GetParam();
    auto lines = control_lines();
    lines[18] = c.code;
    auto s = start_with(lines);
    // The label ends in ": " and each description begins with a space, so EUR logs as ":  EUR
    // (Europe)". XYZ, with no description, logs as the label alone.
    EXPECT_NE(s.log.find(std::string(" Region                : ") + c.printed + "\n"), std::string::npos)
        << s.log;
    EXPECT_TRUE(s.st->REGcod == c.regcod);
    // An empty regpol means REGpol holds three zero bytes, checked through its view and also
    // against "GRD".
    if (*c.regpol == '\0') {
        EXPECT_EQ(s.st->REGpol.view(), std::string_view("\0\0\0", 3));
        EXPECT_FALSE(s.st->REGpol == "GRD");
    } else {
        EXPECT_TRUE(s.st->REGpol == c.regpol);
    }
}

// WAF is printed and stored as AFW. ANT takes REGcod GRD but keeps ANT as REGpol. " NO" prints "No
// specified". An unknown code is kept as given with no description.
INSTANTIATE_TEST_SUITE_P(Codes, Regions,
                         ::testing::Values(RegionCase{"GRD", " GRD (Greenland)", "GRD", "GRD"},
                                           RegionCase{"ANT", " ANT (Antarctic)", "GRD", "ANT"},
                                           RegionCase{"WAF", " AFW (West Africa)", "AFW", ""},
                                           RegionCase{"AFW", " AFW (West Africa)", "AFW", ""},
                                           RegionCase{"EUR", " EUR (Europe)", "EUR", ""},
                                           RegionCase{" NO", " No specified", " NO", ""},
                                           RegionCase{"XYZ", "", "XYZ", ""}));

// Expected LSCreg, LSC360 and LSC365 for one forcing code in record 15, and whether the
// 30-day-month line is logged.
struct ForcingCase {
    const char* code;
    bool reg, d360, d365, lmd_line;
};

class Forcings : public ::testing::TestWithParam<ForcingCase> {};

TEST_P(Forcings, CalendarAndGridFlags) {
    const auto& c = GetParam();
    auto lines = control_lines();
    lines[14] = c.code;
    auto s = start_with(lines);
    EXPECT_EQ(s.st->LSCreg, c.reg);
    EXPECT_EQ(s.st->LSC360, c.d360);
    EXPECT_EQ(s.st->LSC365, c.d365);
    EXPECT_EQ(s.log.find(" LMD standard model: months have 30 days\n") != std::string::npos, c.lmd_line);
}

// Only LMz and LMD log the 30-day line, though CM3 also has a 360-day calendar. NOR alone has 365
// days. ZEB and LMD are the two that are not regular.
INSTANTIATE_TEST_SUITE_P(Codes, Forcings,
                         ::testing::Values(ForcingCase{"LMz", true, true, false, true},
                                           ForcingCase{"LMD", false, true, false, true},
                                           ForcingCase{"CM3", true, true, false, false},
                                           ForcingCase{"ZEB", false, false, false, false},
                                           ForcingCase{"NOR", true, false, true, false},
                                           ForcingCase{"ER5", true, false, false, false}));

// A forcing code that is blank or not one the control file takes stops at start-up naming it and the
// codes it takes, after the summary (which shows it without a description); codes are compared exactly.
TEST(VKRing, UnknownOrBlankForcingCodeStopsNamingIt) {
    // Lowercase "er5" and "gcm" fail although ER5 and GCM are known, which shows the comparison is
    // exact and case-sensitive. "   " is the blank code.
    for (const char* code : {"er5", "   ", "XYZ", "gcm"}) {
        auto lines = control_lines();
        lines[14] = code;
        ScratchDir dir;
        write_lines(dir.file("VKRing.ctr"), lines);
        auto st = std::make_unique<State>();
        st->out.capture();
        // Only the read, the summary and the checks run here. The summary prints before the stop,
        // so the code appears in the log even though it is refused.
        const StopSeen stopped = run_expecting_stop(st->out, [&] {
            read_vkring(*st, dir.file("VKRing.ctr"));
            print_summary(*st);
            check_settings(*st);
        });
        EXPECT_EQ(stopped.status, STOP_FATAL) << code;
        // An unknown code gets no description: the summary line ends right after the label.
        EXPECT_NE(stopped.log.find(" Forcing fields  (LSC) : \n"), std::string::npos) << stopped.log;
        const std::string tail =
            std::string(" Forcing model code LSCcod = \"") + code +
            "\" is not a known forcing code (the known codes: ECM E15 E40 E20 ER5 EIN ECP ZEB LMD LMz NCP "
            "GFS ALA CAN CM3 EM5 NOR CSI BCC 20C MIR CM5 CM6 AC3 NC1 NC2 JRA ME2 GCM)\n STOP in VKRing.ctr\n";
        // Guards the substr below. The refusal and the stop line must close the log.
        ASSERT_GE(stopped.log.size(), tail.size()) << stopped.log;
        EXPECT_EQ(stopped.log.substr(stopped.log.size() - tail.size()), tail) << stopped.log;
    }
}

// The run's clock counts hours in a default integer: a run that does not fit it stops naming the run
// length, whether the length alone is too long or the end of the run (and the step past it) would
// pass the largest count.
TEST(VKRing, RunThatDoesNotFitTheHourCountStops) {
    // length is record 22 (days and hours) and step is record 23, both written as fixed-column
    // text.
    struct Case {
        const char* length;
        const char* step;
    };
    // 2e9 days and 1e8 days overflow the hour count on their own; 1e8 days is already 2.4e9 hours.
    // 89000000 days is 2136000000 hours, just under 2147483647, so it fails only once the end and
    // the step past it are counted. One day with a step of 2147483647 fails at the step past the
    // end.
    for (const Case c : {Case{"2000000000 00", "            6"}, Case{" 100000000 00", "            6"},
                         Case{"  89000000 00", "            6"}, Case{"         1 00", "   2147483647"}}) {
        auto lines = control_lines();
        lines[21] = c.length;
        lines[22] = c.step;
        ScratchDir dir;
        write_lines(dir.file("VKRing.ctr"), lines);
        auto st = std::make_unique<State>();
        st->out.capture();
        const StopSeen seen = run_expecting_stop(st->out, [&] {
            read_vkring(*st, dir.file("VKRing.ctr"));
            check_settings(*st);
            set_run_clock(*st);
        });
        EXPECT_EQ(seen.status, STOP_FATAL) << c.length;
        EXPECT_NE(seen.log.find(" does not fit the hour count\n STOP in VKRing.ctr\n"), std::string::npos)
            << seen.log;
        // The overflow must be reported as a fit failure, never as a wrapped length tripping the
        // negative-length check.
        EXPECT_EQ(seen.log.find("must not be negative"), std::string::npos) << seen.log;
    }
    // A long run that fits keeps its clock.
    auto lines = control_lines();
    lines[21] = "  80000000 00";
    auto s = start_with(lines);
    // 80000000 days is 1920000000 hours, which fits, so DATfin is DATini + 1920000000 and ITEmax
    // is 1920000000 / 6 + 1 = 320000001.
    EXPECT_EQ(s.st->DATfin, s.st->DATini + 24 * 80000000);
    EXPECT_EQ(s.st->ITEmax, 24 * 80000000 / 6 + 1);
}

// Both vegetation switches are set. The derived setting clears NDV1km and keeps LAIme2. The run
// length becomes 0 days and 23 hours.
TEST(VKRing, DerivedSwitches) {
    auto lines = control_lines();
    lines[59] = "  T"; // NDV1km
    lines[60] = "  T"; // LAIme2 wins
    lines[21] = "         0 23";
    auto s = start_with(lines);
    EXPECT_FALSE(s.st->NDV1km);
    EXPECT_TRUE(s.st->LAIme2);
    EXPECT_EQ(s.st->ITEmax, 4); // 23 / 6 + 1
}

TEST(VKRing, TopographySourceCode) {
    // The comparison is case-sensitive, and a leading space or a second T both count as different
    // text.
    for (auto [code, gto] :
         {std::pair{"T", true}, {"T   ", true}, {"t", false}, {" T", false}, {"TT", false}}) {
        auto lines = control_lines();
        lines[37] = code;
        auto s = start_with(lines);
        EXPECT_EQ(s.st->TOPgto, gto) << '"' << code << '"';
    }
}

TEST(VKRing, LogicalForms) {
    // A logical may start with spaces and an optional dot, in either case, and carry trailing text
    // after the letter that decides it.
    for (auto [text, value] :
         {std::pair{".TRUE.", true}, {"  .f", false}, {"t", true}, {" F  trailing", false}}) {
        auto lines = control_lines();
        lines[26] = text; // DATasc
        auto s = start_with(lines);
        EXPECT_EQ(s.st->DATasc, value) << text;
    }
}

// record is one-based. field is the text the error must contain: the field name, the date label or
// the missing record.
struct BadFile {
    const char* what;
    int record; // record replaced, 0: file cut to 87 lines
    const char* text;
    const char* field; // named in the message
};

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, StopNamingFileLineAndField) {
    const auto& c = GetParam();
    auto lines = control_lines();
    if (c.record == 0) {
        // Dropping the last line leaves 87 records, so the read fails on record 88.
        lines.pop_back();
    } else {
        // Records are one-based and the vector is zero-based.
        lines[c.record - 1] = c.text;
    }
    ScratchDir dir;
    write_lines(dir.file("VKRing.ctr"), lines);
    auto st = std::make_unique<State>();
    st->out.capture();
    // Only read_vkring runs: these failures are raised while the file is read, before any setting
    // is checked, and are reported on standard error.
    const StopSeen seen = run_expecting_stop(st->out, [&] { read_vkring(*st, dir.file("VKRing.ctr")); });
    const std::string& err = seen.err;
    EXPECT_EQ(seen.status, STOP_FATAL) << c.what;
    EXPECT_NE(err.find("VKRing.ctr"), std::string::npos) << err;
    // A cut file is reported at the first record it lacks.
    const int line = c.record == 0 ? 88 : c.record;
    EXPECT_NE(err.find("line " + std::to_string(line)), std::string::npos) << err;
    EXPECT_NE(err.find(c.field), std::string::npos) << err;
}

// Real fields refuse NaN and infinities, including a NaN reached through a repeat count such as
// 2*nan. A repeat count too large to hold is refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadFile{"87 lines", 0, "", "record 88"}, BadFile{"letters in an integer", 7, "  ab", "RUNmod"},
        BadFile{"logical without T or F", 28, " yes", "CHKout"},
        BadFile{"letters in the start date", 21, "2000 0a 01 00", "start date"},
        BadFile{"list-directed integer", 32, "one", "HORint"}, BadFile{"NaN real", 65, "NaN", "SWLimp"},
        BadFile{"infinite real", 65, " -Infinity", "SWLimp"}, BadFile{"NaN by repeat", 65, "2*nan", "SWLimp"},
        BadFile{"impossible repeat count", 65, "99999999999*1", "SWLimp"}));

// A start day outside its month in the forcing's calendar, or an hour outside 0..23, stops while the
// file is read, naming record 21; the clock would otherwise run from another date.
TEST(VKRing, StartDateOutsideItsCalendarStops) {
    struct Case {
        const char* forcing;
        const char* date;
        std::string problem; // "" : the date is taken
    };
    // 1900 is not a Gregorian leap year and 2000 is. NOR's 365-day calendar has no 29 February.
    // CM3's 360-day calendar gives every month 30 days, so 30 February passes and 31 January
    // fails. "2000 01 00 24" reports day 0, not hour 24, so the day is checked first.
    const std::vector<Case> cases = {
        {"ER5", "1999 12 32 00",
         "day 32 lies outside 1 to 31, the days of month 12 of 1999 in the Gregorian calendar"},
        {"ER5", "2000 01 00 24",
         "day 0 lies outside 1 to 31, the days of month 1 of 2000 in the Gregorian calendar"},
        {"ER5", "2000 01 01 24", "hour 24 lies outside 0 to 23"},
        {"ER5", "2000 01 01 -1", "hour -1 lies outside 0 to 23"},
        {"ER5", "1900 02 29 00",
         "day 29 lies outside 1 to 28, the days of month 2 of 1900 in the Gregorian calendar"},
        {"ER5", "2000 02 29 00", ""},
        {"ER5", "2001 04 30 23", ""},
        {"NOR", "2000 02 29 00",
         "day 29 lies outside 1 to 28, the days of month 2 of 2000 in the 365-day calendar of forcing NOR"},
        {"CM3", "2000 02 30 00", ""},
        {"CM3", "2000 01 31 00",
         "day 31 lies outside 1 to 30, the days of month 1 of 2000 in the 360-day calendar of forcing CM3"},
    };
    for (const Case& c : cases) {
        auto lines = control_lines();
        lines[14] = c.forcing;
        lines[20] = c.date;
        if (c.problem.empty()) {
            auto s = start_with(lines);
            // The clock starts at the date as given: no day or hour carried into the next.
            const State& st = *s.st;
            // DATcnv turns the start count back into year, month, day and hour. A round trip that
            // matches the fields read shows nothing was normalised into the next day.
            std::array<int, 4> back{};
            int hours = st.DATini;
            DATcnv(*s.st, back[0], back[1], back[2], back[3], hours, false);
            EXPECT_EQ(back, (std::array<int, 4>{st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT}))
                << c.forcing << " " << c.date;
            continue;
        }
        ScratchDir dir;
        write_lines(dir.file("VKRing.ctr"), lines);
        auto st = std::make_unique<State>();
        st->out.capture();
        const StopSeen seen = run_expecting_stop(st->out, [&] { read_vkring(*st, dir.file("VKRing.ctr")); });
        EXPECT_EQ(seen.status, STOP_FATAL) << c.date;
        // The whole standard-error line is fixed: file path, record 21, the field label and the
        // problem text.
        EXPECT_EQ(seen.err, "Error: file \"" + dir.file("VKRing.ctr") +
                                "\", line 21, field start date (year, month, day, hour): " + c.problem + "\n")
            << c.forcing << " " << c.date;
    }
}

// A setting that reads cleanly but is refused by check_settings: the one-based record, its text,
// and a fragment of the message.
struct Rejected {
    int record;
    const char* text;
    const char* words; // part of the message
};

class RejectedSettings : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedSettings, StopAtStartUp) {
    const auto& c = GetParam();
    auto lines = control_lines();
    lines[c.record - 1] = c.text;
    // Copied out of the block so the scratch file and State are destroyed before the expectations
    // run.
    int status = 0;
    std::string log;
    {
        ScratchDir dir;
        write_lines(dir.file("VKRing.ctr"), lines);
        auto st = std::make_unique<State>();
        st->out.capture();
        const StopSeen seen = run_expecting_stop(st->out, [&] {
            read_vkring(*st, dir.file("VKRing.ctr"));
            check_settings(*st);
        });
        status = seen.status;
        log = seen.log;
    }
    EXPECT_EQ(status, STOP_FATAL) << c.text;
    EXPECT_NE(log.find(c.words), std::string::npos) << log;
}

// The rejection is the last thing logged: one line naming the setting (a start month also shows the
// line as read and its columns), then the stop line.
TEST_P(RejectedSettings, EndWithTheStopLineOfTheControlFile) {
    const auto& c = GetParam();
    auto lines = control_lines();
    lines[c.record - 1] = c.text;
    ScratchDir dir;
    write_lines(dir.file("VKRing.ctr"), lines);
    auto st = std::make_unique<State>();
    st->out.capture();
    read_vkring(*st, dir.file("VKRing.ctr"));
    // Everything read_vkring printed is cut off here, so log holds only what check_settings adds.
    const std::string before = st->out.captured();
    // Called directly instead of through run_expecting_stop, so the Stop is seen as a thrown
    // exception.
    EXPECT_THROW(check_settings(*st), Stop);
    const std::string log = st->out.captured().substr(before.size());
    const std::string last = " STOP in VKRing.ctr\n";
    ASSERT_GE(log.size(), last.size()) << log;
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    const std::string first = log.substr(0, log.size() - last.size());
    // The start month message takes three lines (the value, the line as read, and its columns).
    // Every other refusal takes one.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), c.record == 21 ? 3 : 1) << log;
    // The message line begins with a space, like every logged line.
    EXPECT_EQ(first.rfind(" ", 0), 0u) << log;
    EXPECT_NE(first.find(c.words), std::string::npos) << log;
}

// An empty record 15 reads as the blank code "   ", padded to three characters. Run lengths that
// overflow are refused by check_settings as well, without set_run_clock.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedSettings,
    ::testing::Values(Rejected{23, "            0", "DT_hou"}, Rejected{22, "        -1 00", "Run length"},
                      Rejected{21, "2000 13 01 00", "Start month"}, Rejected{7, "   4", "RUNmod"},
                      Rejected{32, "2", "HORint"}, Rejected{17, "XXX", "VKRmod"},
                      Rejected{15, "", "LSCcod = \"   \""}, Rejected{15, "XYZ", "LSCcod = \"XYZ\""},
                      Rejected{22, "2000000000 00", "does not fit the hour count"},
                      Rejected{22, " 100000000 00", "does not fit the hour count"}));

// A start date shifted by one column reads month 0: the message shows the line as read and the columns
// of its fields, on the log and on standard error.
TEST(VKRing, ShiftedStartDateShowsTheLineAndItsColumns) {
    auto lines = control_lines();
    // With the leading space, I4 reads columns 1-4 " 200" as year 200, and columns 6-7 " 0" give
    // month 0. Day and hour also read 0 from columns 9-10 and 12-13.
    lines[20] = " 2001 01 01 00";
    ScratchDir dir;
    write_lines(dir.file("VKRing.ctr"), lines);
    auto st = std::make_unique<State>();
    st->out.capture();
    const StopSeen seen = run_expecting_stop(st->out, [&] {
        read_vkring(*st, dir.file("VKRing.ctr"));
        check_settings(*st);
    });
    EXPECT_EQ(seen.status, STOP_FATAL);
    const std::string where =
        "in the start date of " + dir.file("VKRing.ctr") + ", line 21: \" 2001 01 01 00\"";
    // The log pads the value to twelve columns and splits the message over three lines. The
    // standard-error form below puts it on one line with the value unpadded.
    const std::string expected =
        " Start month =           0  must lie between 1 and 12\n " + where +
        "\n read as (I4,3(1X,I2)): year in columns 1-4, month 6-7, day 9-10, hour 12-13\n"
        " STOP in VKRing.ctr\n";
    // min keeps substr in range if the log is shorter than expected, so the comparison fails
    // instead of throwing.
    EXPECT_EQ(seen.log.substr(seen.log.size() - std::min(seen.log.size(), expected.size())), expected)
        << seen.log;
    EXPECT_EQ(seen.err, "Start month = 0 must lie between 1 and 12 " + where + "\n");
}

TEST(VKRing, UnknownNestedCodeAcceptedInRainDisaggregation) {
    auto lines = control_lines();
    // With RUNmod 2, record 17's XXX is accepted, whereas RejectedSettings refuses the same nested
    // code under the default RUNmod 1.
    lines[6] = "   2";
    lines[16] = "XXX";
    auto s = start_with(lines);
    EXPECT_EQ(s.st->RUNmod, 2);
}

} // namespace
} // namespace velkar
