#include "forcing/LSCinp.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "forcing/LSCvar.hpp"
#include "fortio/field_checks.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNgindx.hpp"
#include "netcdf/ZNread.hpp"

namespace velkar {

namespace {

constexpr float MATCH_TOLERANCE = 0.5f; // MMDDHH values closer than this are the same date
// Yearly files of the nested model's own output end with the record of 1 January 00h of the next year.
constexpr float ZEB_YEAR_END = 123118.0f; // 31 December 18h
constexpr float ZEB_NEW_YEAR = 10100.0f;  // 1 January 00h
constexpr float DATE_WORD_LIMIT = 1.0e9f; // date words beyond this are no dates (nor fit an integer)
constexpr ValueBounds DATE_WORD_VALUES{.lo = -DATE_WORD_LIMIT,
                                       .hi = DATE_WORD_LIMIT,
                                       .lo_refused = true,
                                       .hi_refused = true,
                                       .after = ": beyond any date"};

struct CalendarDate {
    int year = 0, month = 0, day = 0, hour = 0;
};

// One listed file whose time axis holds the date.
struct Match {
    const Text<LSC_PATH_LEN>* path = nullptr;
    int record = -1;
    bool same_year = false; // its record's year word is the date's year
};

bool all_blank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

CalendarDate current_date(State& st) {
    CalendarDate d;
    int hours = st.DAT_H;
    DATcnv(st, d.year, d.month, d.day, d.hour, hours, false);
    return d;
}

void print_date(State& st, const CalendarDate& d) {
    st.out.list({"Date"});
    st.out.list({"~~~~"});
    st.out.fmt("(' Year,month,day,hour : ',I5,',',I3,',',I3,',',I3)", {d.year, d.month, d.day, d.hour});
    st.out.list({});
}

// One word of record `record` of a 1-D variable over time; a packed word is the whole number it packs.
float record_word(State& st, int FILEid, std::string_view name, int record) {
    Text<10> units;
    float v = 0.0f;
    ZNsread(st, FILEid, name, record, 1, record, 1, 1, 1, 1, units, {&v, 1});
    return zn_whole_number(st, FILEid, name, record, v);
}

std::string_view year_word(bool zeb) {
    return zeb ? "year" : "YEAR";
}

// The record of the file that holds target T (MMDDHH), or -1.
int search_record(State& st, int FILEid, const Text<15>& time_name, float T, bool zeb) {
    float F = 0.0f, after = 0.0f;
    int I = 0;
    ZNgindx(st, FILEid, time_name, T, F, after, I);
    if (zeb) {
        const std::array<float, 4>& prev = st.LSCdat;
        if (T == ZEB_YEAR_END && F == ZEB_NEW_YEAR) {
            F = ZEB_YEAR_END;
            I = I - 1;
        } else if (T == ZEB_NEW_YEAR && prev[1] == 12.0f && prev[2] >= 30.0f && prev[3] == 18.0f) {
            // The previous date was the year's last: the new year is this file's final record, found by
            // the search for 31 December 18h (the axis turns back at that record). T stays 10100.
            ZNgindx(st, FILEid, time_name, ZEB_YEAR_END, F, after, I);
        }
    }
    return std::fabs(F - T) <= MATCH_TOLERANCE ? I : -1;
}

// The year word of the record, when the file has one; a file without it cannot be preferred.
bool record_in_year(State& st, int FILEid, int record, int year, bool zeb) {
    if (!zn_has_variable(FILEid, year_word(zeb)))
        return false;
    const float y = record_word(st, FILEid, year_word(zeb), record);
    return std::fabs(y) < DATE_WORD_LIMIT && static_cast<int>(y) == year;
}

// A date word that is not a number would print as asterisks and choose nothing sensible; one beyond
// any date would not even fit the integer it is cut to.
float date_word(State& st, int FILEid, std::string_view name, int record, const Text<LSC_PATH_LEN>& path) {
    const float v = record_word(st, FILEid, name, record);
    check_value(st.out, path.trimmed(), v, DATE_WORD_VALUES,
                [&] { return field_variable(name) + ", " + field_record(record); });
    return v;
}

// Date words year, month, day, hour of the chosen record.
std::array<float, 4> record_date(State& st, int FILEid, int record, bool zeb,
                                 const Text<LSC_PATH_LEN>& path) {
    if (zeb) {
        const float year = date_word(st, FILEid, "year", record, path);
        const float date = date_word(st, FILEid, "date", record, path);
        const int month = static_cast<int>(date / 10000.0f);
        const int day = static_cast<int>((date - 10000.0f * static_cast<float>(month)) / 100.0f);
        const int hour =
            static_cast<int>(date - 100.0f * static_cast<float>(day) - 10000.0f * static_cast<float>(month));
        return {year, static_cast<float>(month), static_cast<float>(day), static_cast<float>(hour)};
    }
    return {date_word(st, FILEid, "YEAR", record, path), date_word(st, FILEid, "MONTH", record, path),
            date_word(st, FILEid, "DAY", record, path), date_word(st, FILEid, "HOUR", record, path)};
}

void stop_at_date(State& st, const Text<LSC_PATH_LEN>& path, const CalendarDate& d,
                  std::initializer_list<StopLine> why) {
    const std::string named = "Forcing file " + std::string(path.trimmed());
    const StopLine file{named}; // holds a view of `named`
    const StopLine date{"at the date", d.year, d.month, d.day, d.hour};
    file.print(st.out);
    std::string cause = cause_line({file});
    for (const StopLine& l : why) {
        l.print(st.out);
        cause += " " + cause_line({l});
    }
    stop(st.out, {date,
                  {"              --- STOP in LSCinp ---           "},
                  StopLine::summary(cause + " " + cause_line({date}))});
}

// The time axis must increase, or the search picks a wrong record; the one turn back allowed is a
// yearly file's final record of 1 January 00h of the next year. A value that is not finite stops too.
void check_time_axis(State& st, int FILEid, const Text<15>& time_name, const Text<LSC_PATH_LEN>& path,
                     const CalendarDate& d) {
    const std::string name(time_name.trimmed());
    const std::optional<std::vector<float>> axis = zn_series(st, FILEid, name, "ZNgindex");
    if (!axis)
        return; // the search reports a missing or misshapen axis as before
    const std::vector<float>& t = *axis;
    const std::size_t len = t.size();
    for (std::size_t k = 0; k < len; ++k) {
        check_value(st.out, path.trimmed(), t[k], ValueBounds{},
                    [&] { return field_variable(name) + ", " + field_record(static_cast<long>(k) + 1); });
        if (k == 0 || t[k] > t[k - 1])
            continue;
        if (k + 1 == len && t[k] == ZEB_NEW_YEAR && name == "date")
            continue;
        stop_at_date(st, path, d,
                     {{"time axis " + name + " does not increase at record", static_cast<int>(k + 1)},
                      {"(", t[k - 1], "then", t[k], ")"}});
    }
}

// Without its time variable a file stops in the search with the library's report alone; one line
// before it names the file and the variable.
void name_missing_time_variable(State& st, int FILEid, const Text<15>& time_name,
                                const Text<LSC_PATH_LEN>& path) {
    const std::string name(time_name.trimmed());
    if (zn_has_variable(FILEid, name))
        return;
    st.out.raw("Error: forcing file \"" + std::string(path.trimmed()) + "\", variable \"" + name +
               "\": not found; it must give the date (MMDDHH) of each record\n");
}

// Records are matched on month, day and hour: a file of another year serves the date without a word
// but this one, at the first date it happens.
void note_other_year(State& st, int forcing_year, const CalendarDate& d) {
    LscinpKept& kept = st.saved.get<LscinpKept>();
    if (forcing_year == d.year || kept.other_year_noted)
        return;
    kept.other_year_noted = true;
    char when[48];
    std::snprintf(when, sizeof when, "%04d/%02d/%02d %02dh", d.year, d.month, d.day, d.hour);
    st.out.list({"Note : LSCinp: the forcing record of " + std::string(when) + " is of the year " +
                 std::to_string(forcing_year) + ", not the run's year " + std::to_string(d.year) +
                 ": records are matched on month, day and hour only."});
}

} // namespace

std::vector<Text<LSC_PATH_LEN>> read_lscfil(State& st, const std::string& path) {
    std::vector<Text<LSC_PATH_LEN>> paths;
    LineReader in(path, "forcing file list");
    while (!in.at_end()) {
        const std::string line = in.read_fitting_text(LSC_PATH_LEN, "forcing file path");
        if (all_blank(line))
            continue;
        if (line[0] == ' ')
            stop(st.out, {StopLine::cause({"Blank characters in LSCfil.dat. Please remove"}),
                          StopLine::cause({"them and restart VELKAR."}),
                          {"STOP in LSCinp"}});
        if (static_cast<int>(paths.size()) == LSC_MAXFILE)
            stop(st.out, {{"Increase maxfile in LSCinp "}, {"Error   -   STOP "}});
        paths.emplace_back(line);
    }
    return paths;
}

Text<LSC_PATH_LEN> first_lscfil_path(State& st, std::string_view routine) {
    LineReader in("LSCfil.dat", "forcing file list");
    if (in.at_end()) {
        stop(st.out, {{"No file found in LSCfil.dat."}, {"STOP in " + std::string(routine)}});
    }
    return Text<LSC_PATH_LEN>(in.read_fitting_text(LSC_PATH_LEN, "forcing file path (A100)"));
}

void LSCinp(State& st) {
    const bool zeb = st.LSCcod == "ZEB";
    const Text<15> time_name(st.LSCcod == "LMD" ? "time_counter" : "date");
    const CalendarDate d = current_date(st);
    const float T = static_cast<float>(d.month * 10000 + d.day * 100 + d.hour);
    print_date(st, d);

    const std::vector<Text<LSC_PATH_LEN>> paths = read_lscfil(st);

    // A later match replaces an earlier one, but a record of the date's own year is never replaced by
    // one of another year: a list of several years must not force every date with the last year.
    st.LSCtim = -1;
    Match chosen;
    for (const Text<LSC_PATH_LEN>& p : paths) {
        NcFile file = lsc_open(st, p);
        name_missing_time_variable(st, file.id(), time_name, p);
        check_time_axis(st, file.id(), time_name, p, d);
        const int record = search_record(st, file.id(), time_name, T, zeb);
        if (record != -1) {
            const bool same_year = record_in_year(st, file.id(), record, d.year, zeb);
            if (same_year || !chosen.same_year)
                chosen = {&p, record, same_year};
        }
        file.close(st, "ZNclose");
    }
    if (chosen.path == nullptr) {
        stop(st.out, {StopLine::cause({"No LSC data file found for the following date :"}),
                      StopLine::cause({d.year, d.month, d.day, d.hour}),
                      {"in " + calendar_name(lsc_control_code(st)) +
                       ", which the forcing code (VKRing.ctr, record 15) selects"},
                      {},
                      {"              --- STOP in LSCinp ---           "},
                      {}});
    }
    st.LSCfil = chosen.path->view();
    st.LSCtim = chosen.record;

    NcFile file = lsc_open(st, st.LSCfil);
    const std::array<float, 4> words = record_date(st, file.id(), st.LSCtim, zeb, st.LSCfil);
    file.close(st, "ZNclose");
    // The record found by its time value must carry the date asked (the year may differ: files of a
    // perpetual year serve every year).
    if (static_cast<int>(words[1]) != d.month || static_cast<int>(words[2]) != d.day ||
        static_cast<int>(words[3]) != d.hour) {
        stop_at_date(st, st.LSCfil, d,
                     {{"record", st.LSCtim, "carries the date words", words[0], words[1], words[2], words[3]},
                      {"which differ from the date asked"}});
    }

    note_other_year(st, static_cast<int>(words[0]), d);

    st.out.fmt("(A14,I5,3I3,A14,I3,A9,A30)",
               {" LSCfile date:", static_cast<int>(words[0]), static_cast<int>(words[1]),
                static_cast<int>(words[2]), static_cast<int>(words[3]), " - time step:", st.LSCtim,
                " - file: ", st.LSCfil.trimmed()});
    st.out.list({});
    st.LSCdat = words;
}

} // namespace velkar
