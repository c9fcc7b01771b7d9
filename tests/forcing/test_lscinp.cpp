// Choice of the forcing file and record of a date from LSCfil.dat.

#include <cmath>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "forcing/LSCinp.hpp"
#include "forcing/save_forcing.hpp"
#include "forcing_test.hpp"

namespace velkar::test {
namespace {

// A file whose time axis holds the given MMDDHH values, with the date words of every record.
void write_dates(const std::string& path, const std::vector<float>& dates, const std::vector<float>& years,
                 bool zeb = false) {
    std::vector<float> months, days, hours;
    for (float d : dates) {
        const int v = static_cast<int>(d + 0.5f);
        months.push_back(static_cast<float>(v / 10000));
        days.push_back(static_cast<float>(v / 100 % 100));
        hours.push_back(static_cast<float>(v % 100));
    }
    NcFixture f(path);
    f.record_axis("time", ramp(0.0f, 6.0f, static_cast<int>(dates.size()))).var("date", {"time"}, dates);
    if (zeb) {
        f.var("year", {"time"}, years);
    } else {
        f.var("YEAR", {"time"}, years).var("MONTH", {"time"}, months).var("DAY", {"time"}, days);
        f.var("HOUR", {"time"}, hours);
    }
    f.write();
}

void write_dates(const std::string& path, const std::vector<float>& dates, float year) {
    write_dates(path, dates, std::vector<float>(dates.size(), year));
}

class FileChoice : public ForcingTest {
protected:
    FileChoice() { st.LSCcod = "ER5"; }
    void at(int year, int month, int day, int hour) {
        int y = year, m = month, d = day, h = hour;
        DATcnv(st, y, m, d, h, st.DAT_H, true);
    }
    void choose(int year, int month, int day, int hour) {
        at(year, month, day, hour);
        LSCinp(st);
    }
    void list(const std::vector<std::string>& paths) { write_lines("LSCfil.dat", paths); }
};

TEST_F(FileChoice, ConsecutiveDatesTakeConsecutiveRecords) {
    write_dates("f1.nc", {10100, 10106, 10112, 10118, 10200}, 2000);
    list({"f1.nc"});
    choose(2000, 1, 1, 0);
    EXPECT_EQ(log(),
              " Date\n ~~~~\n Year,month,day,hour :  2000,  1,  1,  0\n\n"
              " LSCfile date: 2000  1  1  0  - time step:  1 - file:                          f1.nc\n\n");
    EXPECT_EQ(st.LSCfil.trimmed(), "f1.nc");
    EXPECT_EQ(st.LSCdat, (std::array<float, 4>{2000, 1, 1, 0}));
    for (int n = 2; n <= 5; ++n) {
        st.DAT_H += 6;
        LSCinp(st);
        EXPECT_EQ(st.LSCtim, n);
    }
    EXPECT_EQ(st.LSCdat, (std::array<float, 4>{2000, 1, 2, 0}));
}

TEST_F(FileChoice, FoundValueWithinHalfMatches) {
    write_dates("near.nc", {10100.4f}, 2000);
    write_dates("far.nc", {10100.6f}, 2000);
    list({"near.nc"});
    choose(2000, 1, 1, 0);
    EXPECT_EQ(st.LSCtim, 1);
    list({"far.nc"});
    const std::string out = stop_log([&] { LSCinp(st); });
    EXPECT_NE(out.find(list_lines(
                  {{"No LSC data file found for the following date :"},
                   {2000, 1, 1, 0},
                   {"in the Gregorian calendar, which the forcing code (VKRing.ctr, record 15) selects"},
                   {},
                   {"              --- STOP in LSCinp ---           "},
                   {}})),
              std::string::npos);
    EXPECT_EQ(st.LSCtim, -1);
}

// A trailing tab on a line of LSCfil.dat belongs to the path: the failed open shows it.
TEST_F(FileChoice, TrailingTabOfAListedPathIsShown) {
    write_dates("f1.nc", {10100}, 2000);
    list({"f1.nc\t"});
    at(2000, 1, 1, 0);
    const std::string out = stop_log([&] { LSCinp(st); });
    EXPECT_NE(out.find(" Error opening file: \"f1.nc\\t\"\n IN ROUTINE ZNropen\n"), std::string::npos) << out;
}

// The calendar named is the one of the control file's code, also at a later date, when LSCcod holds the
// family code the first interpolation put there.
TEST_F(FileChoice, NoFileForTheDateNamesTheCalendarOfTheCode) {
    write_dates("m.nc", {10100, 10106}, 2000);
    list({"m.nc"});
    SaveForcing& w = st.saved.get<SaveForcing>();
    w.control_code = "CM3";
    w.family_code = "GCM";
    st.LSCcod = "GCM";
    st.LSC360 = true;
    at(2000, 2, 30, 0);
    const std::string out = stop_log([&] { LSCinp(st); });
    EXPECT_NE(
        out.find(list_lines({{"No LSC data file found for the following date :"},
                             {2000, 2, 30, 0},
                             {"in the 360-day calendar of forcing CM3, which the forcing code (VKRing.ctr, "
                              "record 15) selects"}})),
        std::string::npos)
        << out;
}

TEST_F(FileChoice, BlankLinesAreSkippedIndentedPathsStop) {
    write_dates("a.nc", {10100}, 2000);
    write_dates("b.nc", {10200}, 2000);
    list({"", "a.nc", "   ", "", "b.nc", ""});
    choose(2000, 1, 2, 0);
    EXPECT_EQ(st.LSCfil.trimmed(), "b.nc");

    list({"a.nc", " b.nc"});
    EXPECT_EQ(stop_log([&] { LSCinp(st); }).substr(st.out.captured().size()),
              std::string(" Date\n ~~~~\n Year,month,day,hour :  2000,  1,  2,  0\n\n") +
                  list_lines({{"Blank characters in LSCfil.dat. Please remove"},
                              {"them and restart VELKAR."},
                              {"STOP in LSCinp"}}));
}

TEST_F(FileChoice, TwoHundredPathsAcceptedNotMore) {
    write_dates("a.nc", {10100}, 2000);
    list(std::vector<std::string>(200, "a.nc"));
    choose(2000, 1, 1, 0);
    EXPECT_EQ(st.LSCtim, 1);
    list(std::vector<std::string>(201, "a.nc"));
    const std::string out = stop_log([&] { LSCinp(st); });
    EXPECT_NE(out.find(list_lines({{"Increase maxfile in LSCinp "}, {"Error   -   STOP "}})),
              std::string::npos);
}

// A path of 100 characters is read whole, blanks after it pass; a line whose last non-blank character
// lies past column 100 stops, where it was cut to another file's name before.
TEST_F(FileChoice, PathOfAHundredCharactersAtMost) {
    const std::string name = std::string(97, 'p') + ".nc";
    write_dates(name, {10100}, 2000);
    list({name + std::string(20, ' ')});
    choose(2000, 1, 1, 0);
    EXPECT_EQ(st.LSCfil.trimmed(), name);
    // The log shows the first 30 characters of a longer path.
    EXPECT_NE(log().find(" - file: " + std::string(30, 'p') + "\n"), std::string::npos);

    list({"a.nc", name + "-this-part-was-not-read  "});
    const StopSeen seen = run_expecting_stop(st.out, [&] { LSCinp(st); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.err, "Error: file \"LSCfil.dat\", line 2, field forcing file path: the line is 123 "
                        "characters long, beyond the limit of 100 characters\n");
    EXPECT_EQ(seen.log.find("LSCfile date"), std::string::npos);
}

TEST_F(FileChoice, LaterListedFileWinsWithoutYearMatch) {
    // Perpetual-year files: neither record year is the date's, so the later listed is taken.
    write_dates("clim1.nc", {10100, 10106}, 1);
    write_dates("clim2.nc", {10100, 10106}, 2);
    list({"clim1.nc", "clim2.nc"});
    choose(2000, 1, 1, 6);
    EXPECT_EQ(st.LSCfil.trimmed(), "clim2.nc");
    EXPECT_EQ(st.LSCtim, 2);
}

// The year is never compared: a file of another year serves the date, with one note at the first date
// it happens.
TEST_F(FileChoice, AnotherYearIsNotedAtTheFirstDate) {
    write_dates("y2000.nc", {10100, 10106, 10112}, 2000);
    list({"y2000.nc"});
    choose(2000, 1, 1, 0);
    EXPECT_EQ(log().find("Note :"), std::string::npos);
    choose(2001, 1, 1, 6);
    EXPECT_EQ(st.LSCfil.trimmed(), "y2000.nc");
    EXPECT_EQ(st.LSCtim, 2);
    const std::string note =
        " Note : LSCinp: the forcing record of 2001/01/01 06h is of the year 2000, not the "
        "run's year 2001: records are matched on month, day and hour only.\n";
    const std::string first = log();
    EXPECT_NE(first.find(note), std::string::npos) << first;
    st.DAT_H += 6;
    LSCinp(st);
    EXPECT_EQ(st.LSCtim, 3);
    EXPECT_EQ(log().find("Note :"), std::string::npos);
}

TEST_F(FileChoice, RecordOfTheDatesYearIsPreferred) {
    write_dates("y2000.nc", {10100, 10106}, 2000);
    write_dates("y1999.nc", {10100, 10106}, 1999);
    write_dates("y2001.nc", {10100, 10106}, 2001);
    list({"y1999.nc", "y2000.nc", "y2001.nc"});
    choose(2000, 1, 1, 6);
    EXPECT_EQ(st.LSCfil.trimmed(), "y2000.nc");
    EXPECT_EQ(st.LSCdat[0], 2000.0f);
    choose(2001, 1, 1, 0);
    EXPECT_EQ(st.LSCfil.trimmed(), "y2001.nc");
    choose(1999, 1, 1, 0);
    EXPECT_EQ(st.LSCfil.trimmed(), "y1999.nc");
    // A date of no listed year: the last listed, as before.
    choose(2005, 1, 1, 0);
    EXPECT_EQ(st.LSCfil.trimmed(), "y2001.nc");
}

TEST_F(FileChoice, NestedModelYearEnd) {
    st.LSCcod = "ZEB";
    // A yearly file of the nested model: its last record is 1 January 00h of the next year.
    write_dates("zeb2000.nc", {10100, 10106, 123112, 123118, 10100}, {2000, 2000, 2000, 2000, 2001}, true);
    list({"zeb2000.nc"});
    choose(2000, 1, 1, 0);
    EXPECT_EQ(st.LSCtim, 1);
    choose(2000, 12, 31, 18);
    EXPECT_EQ(st.LSCtim, 4);
    EXPECT_EQ(st.LSCdat, (std::array<float, 4>{2000, 12, 31, 18}));
    st.DAT_H += 6;
    LSCinp(st);
    EXPECT_EQ(st.LSCtim, 5);
    EXPECT_EQ(st.LSCdat, (std::array<float, 4>{2001, 1, 1, 0}));
}

// Date words packed as NCO packs them in a file without a CF "Conventions" attribute, "date" included:
// each reads as the whole number it packs (HOUR 6 unpacks to 5.9999), so every date of a month finds its
// record and carries its words, in the ECMWF form and in the nested model's.
TEST_F(FileChoice, PackedDateWordsAreTheWholeNumbersTheyPack) {
    std::vector<float> dates, months, days, hours;
    for (int day = 1; day <= 31; ++day)
        for (int hour = 0; hour < 24; hour += 6) {
            dates.push_back(static_cast<float>(10000 + 100 * day + hour));
            months.push_back(1.0f);
            days.push_back(static_cast<float>(day));
            hours.push_back(static_cast<float>(hour));
        }
    const std::vector<float> years(dates.size(), 2000.0f);
    for (const char* code : {"ER5", "ZEB"}) {
        SCOPED_TRACE(code);
        const bool zeb = std::string(code) == "ZEB";
        st.LSCcod = code;
        NcFixture f(dir.file("packed.nc"));
        f.record_axis("time", ramp(0.0f, 6.0f, static_cast<int>(dates.size())));
        const auto packed = [&](const char* name, const std::vector<float>& v) {
            const ShortPacking p(v, {}, PackForm::ncpdq);
            std::vector<float> stored;
            for (const float x : v)
                stored.push_back(p.pack(x));
            f.var(name, {"time"}, stored, NC_SHORT).packed(p.has_scale ? p.scale : NAN, p.offset);
        };
        packed("date", dates);
        packed(zeb ? "year" : "YEAR", years);
        if (!zeb) {
            packed("MONTH", months);
            packed("DAY", days);
            packed("HOUR", hours);
        }
        f.write();
        list({"packed.nc"});
        at(2000, 1, 1, 0);
        for (std::size_t n = 1; n <= dates.size(); ++n, st.DAT_H += 6) {
            LSCinp(st);
            ASSERT_EQ(st.LSCtim, static_cast<int>(n));
            ASSERT_EQ(st.LSCdat, (std::array<float, 4>{2000, 1, days[n - 1], hours[n - 1]}));
        }
        st.out.clear_captured();
    }
}

// Damaged time values and date words stop the search naming the file, what is wrong and the date
// asked, instead of choosing a wrong record or printing asterisks.
struct DamagedCase {
    const char* what;
    std::vector<float> dates;
    std::vector<float> hours; // empty: from the dates
    std::vector<std::string> expected;
};

// A forcing file of the year 2000 whose records, 6 hours apart, carry the time values `dates` and the
// date words given.
void write_dates(const std::string& path, const std::vector<float>& dates, const std::vector<float>& months,
                 const std::vector<float>& days, const std::vector<float>& hours) {
    NcFixture(path)
        .record_axis("time", ramp(0.0f, 6.0f, static_cast<int>(dates.size())))
        .var("date", {"time"}, dates)
        .var("YEAR", {"time"}, std::vector<float>(dates.size(), 2000.0f))
        .var("MONTH", {"time"}, months)
        .var("DAY", {"time"}, days)
        .var("HOUR", {"time"}, hours)
        .write();
}

class DamagedDates : public FileChoice, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedDates, StopNamingTheFile) {
    const DamagedCase& c = GetParam();
    std::vector<float> months, days, hours;
    for (float d : c.dates) {
        const int v = std::isfinite(d) ? static_cast<int>(d + 0.5f) : 0;
        months.push_back(static_cast<float>(v / 10000));
        days.push_back(static_cast<float>(v / 100 % 100));
        hours.push_back(static_cast<float>(v % 100));
    }
    if (!c.hours.empty())
        hours = c.hours;
    write_dates(dir.file("bad.nc"), c.dates, months, days, hours);
    list({"bad.nc"});
    at(2000, 1, 1, 6);
    const StopSeen seen = run_expecting_stop(st.out, [&] { LSCinp(st); });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_NE(seen.log.find(" Forcing file bad.nc\n"), std::string::npos) << seen.log;
    for (const std::string& line : c.expected)
        EXPECT_NE(seen.log.find(line), std::string::npos) << c.what << "\n" << seen.log;
    EXPECT_EQ(seen.log.find("*"), std::string::npos) << seen.log;
    EXPECT_EQ(seen.log.find("LSCfile date"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedDates,
    ::testing::Values(DamagedCase{"time axis turns back",
                                  {10100, 10112, 10106, 10118},
                                  {},
                                  {list_directed({"time axis date does not increase at record", 3}),
                                   list_directed({"at the date", 2000, 1, 1, 6})}},
                      DamagedCase{"time axis repeats",
                                  {10100, 10106, 10106},
                                  {},
                                  {list_directed({"time axis date does not increase at record", 3})}},
                      DamagedCase{
                          "words differ from the time value",
                          {10100, 10106, 10112},
                          {0, 12, 12},
                          {list_directed({"record", 2, "carries the date words", 2000.0f, 1.0f, 1.0f, 12.0f}),
                           list_directed({"at the date", 2000, 1, 1, 6})}}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return "case" + std::to_string(i.index); });

// A date word or time value that is no date stops at its value check, naming the file, the variable,
// the record and the value.
TEST_F(FileChoice, ValuesThatAreNoDatesStopNamingTheRecord) {
    struct Case {
        std::vector<float> dates, hours;
        std::string error;
    };
    const Case cases[] = {
        {{10100, 10106, 10112}, {0, NAN, 12}, "variable \"HOUR\", record 2: NaN is not a finite value"},
        {{10100, 10106, 10112},
         {0, 1e30f, 12},
         "variable \"HOUR\", record 2: 1e+30 is not below 1e+09: beyond any date"},
        {{10100, 10106, 10112},
         {0, -INFINITY, 12},
         "variable \"HOUR\", record 2: -Infinity is not a finite value"},
        {{10100, NAN, 10112}, {0, 6, 12}, "variable \"date\", record 2: NaN is not a finite value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::vector<float> ones(c.dates.size(), 1.0f);
        write_dates(dir.file("bad.nc"), c.dates, ones, ones, c.hours);
        list({"bad.nc"});
        at(2000, 1, 1, 6);
        const StopSeen seen = run_expecting_stop(st.out, [&] { LSCinp(st); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_EQ(seen.err, "Error: file \"bad.nc\", " + c.error + "\n") << seen.log;
    }
}

// A listed file without its time variable: before the library's report, a line names the file and the
// variable ("time_counter" for LMD).
TEST_F(FileChoice, FileWithoutItsTimeVariableIsNamed) {
    for (const char* code : {"ER5", "LMD"}) {
        const std::string time = std::string(code) == "LMD" ? "time_counter" : "date";
        st.LSCcod = code;
        NcFixture(dir.file("nodate.nc")).record_axis("time", {0.0f}).var("YEAR", {"time"}, {2000.0f}).write();
        list({"nodate.nc"});
        at(2000, 1, 1, 0);
        const StopSeen seen = run_expecting_stop(st.out, [&] { LSCinp(st); });
        EXPECT_EQ(seen.status, STOP_FATAL);
        EXPECT_NE(seen.log.find("Error: forcing file \"nodate.nc\", variable \"" + time +
                                "\": not found; it must give the date (MMDDHH) of each record\n"
                                " IN ROUTINE ZNgindex\n NetCDF: Variable not found"),
                  std::string::npos)
            << code << "\n"
            << seen.log;
        EXPECT_EQ(seen.err, "IN ROUTINE ZNgindex: NetCDF: Variable not found\n") << code;
        st.out.clear_captured();
    }
}

TEST_F(FileChoice, MissingListStopsTheRun) {
    at(2000, 1, 1, 0);
    EXPECT_TRUE(run_expecting_stop(st.out, [&] { LSCinp(st); }).stopped);
}

} // namespace
} // namespace velkar::test
