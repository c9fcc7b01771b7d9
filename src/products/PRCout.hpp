#pragma once
// The precipitation file of run mode 2: the four precipitation fields of PRCdes accumulated from the first
// forcing interval of the run, in mm, one record per date, in one netCDF file per run named
// <VKRdir><VKRmod>_DSG_<CCYY.MM.DD.HH of the start>.nc, its time axis in hours since 1901-01-15 00h of the
// run's calendar. The file is created at the first date, reopened and extended at every later date and
// closed at the end of every call. Also the pieces the gust file shares with it: the file name, the start
// date and the description handed to ZNscreate.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"
#include "core/array.hpp"
#include "core/sizes.hpp"
#include "core/text.hpp"
#include "netcdf/ZNparam.hpp"

namespace velkar {

constexpr int PRC_NAME_LEN = 80;   // characters of the file name
constexpr int PRC_MAX_DATES = 900; // time values the files foresee
constexpr int PRC_MAX_VARS = 80;   // variables a description may hold

// Saved state of PRCout: the running totals (mm), from the first date to the last.
struct SavePRCout {
    Array2<float> PR0{{mx, my}}, PR1{{mx, my}}, PR2{{mx, my}}, PR3{{mx, my}};
};

// Appends the date of the run (DAT_H) to the precipitation file.
void PRCout(State& st);

// The start date of the run (DATini converted); the shared date words are left as they are.
struct StartDate {
    int year = 0, month = 0, day = 0, hour = 0;
};
StartDate prc_start_date(State& st);

// "CCYY.MM.DD.HH" (sep ".") or "CCYY/MM/DD/HH" (sep "/") of a date; a year outside 0..9999 stops the run,
// naming the routine.
std::string prc_date_text(State& st, const StartDate& d, char sep, std::string_view routine);

// <VKRdir without its trailing blanks><VKRmod><kind><date>.nc, the output directory kept whole: a name
// longer than PRC_NAME_LEN characters stops the run with a message naming it and the routine.
Text<PRC_NAME_LEN> prc_file_name(State& st, std::string_view kind, const StartDate& d,
                                 std::string_view routine);

// Prints "Graphic output", its line of "~", "File : " with the name and an empty line.
void prc_print_file(State& st, const Text<PRC_NAME_LEN>& name);

// A nested-grid field as record `record` of variable `name` of the open file FILEid.
void prc_write_field(State& st, int FILEid, std::string_view name, int record, const Array2<float>& v);

// The product file `name` of the date DAT_H: at the run's first date (first) made by create(), which
// creates it and returns its id, at the others opened for writing. It closes itself when dropped.
NcFile prc_open(State& st, const Text<PRC_NAME_LEN>& name, bool first, const std::function<int()>& create);

// The record of the date DAT_H in the product files, from 1.
int prc_record(const State& st);

// Nested-grid fields, each written as prc_write_field writes it.
struct PrcField {
    std::string_view name;
    const Array2<float>& v;
};
void prc_write_fields(State& st, int FILEid, int record, std::initializer_list<PrcField> fields);

// Hours since 1901-01-15 00h of the start hour of the date (every fourth year a leap year, whatever the
// forcing calendar).
int prc_hours_since_1901(const StartDate& d);

// The time value of the run's start in the precipitation file, hours since 1901-01-15 00h: in a 360-day
// or 365-day run counted in its calendar, in a Gregorian one by prc_hours_since_1901 of the start date d.
int prc_start_time(const State& st, const StartDate& d);

// The description of a created file, in ZNscreate's tables: dimension 0 is "time"; then the dimensions and
// the variables in the order they are added; the extra attributes "actual_range" and "[var]_range".
class ProductFile {
public:
    explicit ProductFile(int ndim);
    // Dimension j (0: time) with its units and values (none for a record dimension of length 0).
    void dim(int j, std::string_view name, int len, std::string_view units, const std::vector<float>& values);
    // A variable on up to four dimensions, fastest first ("-" for none).
    void var(std::string_view name, std::array<std::string_view, 4> dims, std::string_view units,
             std::string_view long_name);
    // Creates the file as a new one (an old file of that name is removed first) and returns its id, open
    // for writing; its time axis names the run's calendar when it is not the Gregorian one.
    int create(State& st, const Text<PRC_NAME_LEN>& name, std::string_view title);

private:
    int ndim_;
    std::vector<std::int32_t> NDFDIM;
    Array1<Text<13>> NAMDIM;
    Array1<Text<31>> UNIDIM;
    std::vector<float> VALDIM;
    int nvar_ = 0;
    Array1<Text<13>> NAMENC{{PRC_MAX_VARS}};
    Array2<Text<13>> SDIMNC{{4, PRC_MAX_VARS}};
    Array1<Text<31>> UNITNC{{PRC_MAX_VARS}};
    Array1<Text<50>> LNAMNC{{PRC_MAX_VARS}};
};

// What the product files describe alike, after their dimensions 0 to 3: dimension 4, "sector" (2
// values), then the variables "date" and those of the grid that prc_write_grid writes.
void prc_describe_grid(ProductFile& f);

// The grid's description at record 1: "lon", "lat", "sh" and "isol" (the surface types as reals).
void prc_write_grid(State& st, int FILEid);

// 10000 x month + 100 x day + hour of the shared date words.
float prc_date_value(const State& st);

// Stops the run with the message of a run longer than the files foresee, before anything is created.
void prc_check_dates(State& st);

} // namespace velkar
