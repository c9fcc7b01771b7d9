/*
 * Writes the 2-D check files of three grids through one path, for_2D. Each entry point builds a
 * Grid2D, whose axes and static fields point into the shared State, and a Record2D of the call's
 * arguments. Record 1 builds the dimension tables, reads the variable list, creates the file with
 * ZNscreate and stores the static fields. Later records reopen the file that record 1 named in
 * st.FNAMNC, so record 1 must come first. Every record then writes its time value from STARTA and
 * closes the file.
 */
#include "netcdf/for2nc.hpp"

#include <array>
#include <string>
#include <vector>

#include "core/constants.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/ZNscreate.hpp"
#include "netcdf/ZNwrite.hpp"
#include "netcdf/var_list.hpp"

namespace velkar {

namespace {

constexpr int MXDIM_2D = 6000;  // coordinate room per dimension, and records foreseen at most
constexpr int MAX_VARS_2D = 80; // variables of a list file
constexpr int NDIM_2D = 5;      // dimensions besides time
constexpr int LONG_NAME_W = 50; // long-name column of the list file
// STARTA subtracts HOURS_AT_1901_01_15, so its hours count from the origin that TIME_UNITS names.
constexpr std::string_view TIME_UNITS = "HOURS since 1901-01-15 00:00:00";
constexpr int HOURS_AT_1901_01_15 = 16653120; // 24 * (365 * 1901 + 15)

// Indexed by month from 1, with entry 0 unused: NJYRGE is added to the day count, and NJYBGE adds
// 1 from month 3 on in a year divisible by 4.
constexpr std::array<int, 13> NJYRGE = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::array<int, 13> NJYBGE = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// A static field by its variable name; the pointer refers to an array in State that the caller
// fills before the call.
struct StaticField {
    std::string_view name;
    const Array2<float>* field;
};

// routine names the caller in error messages; the spans hold the coordinate values of x, y, level
// and sector, and NDFDIM lengths of them are copied when the file is created.
struct Grid2D {
    std::string_view routine;
    int nx, ny, nlev, nsec;
    std::span<const float> x, y, lev, sec;
    std::vector<StaticField> fields;
};

struct Record2D {
    int itime, ntime;
    int year, month, day, hour, minute, second;
    TextArg x_units, y_units, level_units, sector_units; // level units serve both level dimensions
    TextArg file, title, list_file;
};

using VarTables2D = VarTables<MAX_VARS_2D, LONG_NAME_W>;

// Reads the list file; a missing one is created empty and lists nothing.
void read_list(State& st, const Grid2D& g, TextArg list_file, VarTables2D& v) {
    // The name is cut to Text<10> before file_name builds the path.
    const std::string path = file_name(Text<10>(list_file.view()).view());
    const std::vector<VarListLine> list = read_or_create_var_list(path, LONG_NAME_W);
    // The count is tested before any line is added, so v never takes more than MAX_VARS_2D.
    if (list.size() > static_cast<std::size_t>(MAX_VARS_2D)) {
        stop(st.out, {{g.routine, " - ERROR: more than", MAX_VARS_2D, "variables in ", path}});
    }
    for (const VarListLine& l : list)
        v.add(l);
}

// Creates the file of record 1; it is left open.
NcFile create_file(State& st, const Grid2D& g, const Record2D& r) {
    // The name is kept in st.FNAMNC for reopen_file at later records.
    st.FNAMNC = Text<20>(r.file.view()).view();
    const Text<90> title(r.title.view());

    auto& NDFDIM = st.out2nc_d::NDFDIM;
    // The time entry is 0; level and level2 both take nlev and share the level coordinates.
    NDFDIM(0) = 0;
    NDFDIM(1) = g.nx;
    NDFDIM(2) = g.ny;
    NDFDIM(3) = g.nlev;
    NDFDIM(4) = g.nlev;
    NDFDIM(5) = g.nsec;
    if (r.ntime > MXDIM_2D) {
        // st.out is flushed so that the log comes before the stop line on error_unit().
        st.out.flush();
        stop(error_unit(), {StopLine::text("STOP *** for_2D - ERROR : MXdim to low ***")});
    }

    Array1<Text<9>> NAMDIM({NDIM_2D + 1}, {0});
    Array1<Text<31>> UNIDIM({NDIM_2D + 1}, {0});
    // VALDIM holds MXDIM_2D values per dimension, those of dimension j from index MXDIM_2D * j,
    // e.g. y (j = 2) from 12000; the block of time stays zero.
    std::vector<float> VALDIM(static_cast<std::size_t>(MXDIM_2D) * (NDIM_2D + 1), 0.0f);
    const std::array<std::string_view, NDIM_2D + 1> names = {"time", "x", "y", "level", "level2", "sector"};
    const std::array<std::span<const float>, NDIM_2D + 1> axes = {
        std::span<const float>{}, g.x, g.y, g.lev, g.lev, g.sec};
    const std::array<TextArg, NDIM_2D + 1> units = {TIME_UNITS,    r.x_units,     r.y_units,
                                                    r.level_units, r.level_units, r.sector_units};
    for (int j = 0; j <= NDIM_2D; ++j) {
        const auto k = static_cast<std::size_t>(j);
        NAMDIM(j) = names[k];
        UNIDIM(j) = units[k].view();
        // Time gets only its name and units, no coordinate values.
        if (j == 0)
            continue;
        // check_extent is given the axis length and NDFDIM(j) before copy_n reads NDFDIM(j) values
        // from the axis.
        check_extent(st, g.routine, names[k], axes[k].size(), NDFDIM(j));
        std::copy_n(axes[k].begin(), NDFDIM(j), VALDIM.begin() + static_cast<std::ptrdiff_t>(MXDIM_2D) * j);
    }

    VarTables2D v;
    read_list(st, g, r.list_file, v);
    // Two attribute names, with a count of 2 each in NVATNC, are passed to ZNscreate.
    Array1<Text<12>> NAMRAT({2});
    NAMRAT(1) = "actual_range";
    NAMRAT(2) = "[var]_range";
    const std::array<std::int32_t, 2> NVATNC = {2, 2};
    int id = -1;
    ZNscreate(st, st.FNAMNC, title, NDIM_2D, NDFDIM.span(), MXDIM_2D, NAMDIM, UNIDIM, VALDIM, MAX_VARS_2D,
              v.n, v.NAMENC, v.SDIMNC, v.UNITNC, v.LNAMNC, 2, NAMRAT, NVATNC, id);
    return NcFile(id);
}

// Reopens the file of record 1 for a later record.
NcFile reopen_file(State& st) {
    int id = -1;
    ZNwopen(st, st.FNAMNC, id);
    return NcFile(id);
}

// The static fields the list names, at record 1, each in the shape its block gives it.
void write_static_fields(State& st, const Grid2D& g, int ncid) {
    for (const StaticField& f : g.fields) {
        // An empty field is skipped when the file has no such variable, and stops the run when it
        // has one.
        if (f.field->empty()) {
            if (!zn_has_variable(ncid, f.name))
                continue;
            stop(st.out, {{g.routine, " - ERROR: the field ", f.name, " has not been filled."}});
        }
        // The field goes in at record 1 with its array's own extents, not with nx and ny.
        ZNwrite(st, ncid, f.name, 1, f.field->extent(1), f.field->extent(2), 1, f.field->span());
    }
}

// The grids of for2cdf_var: one level, 100 sectors. No block offers a surface type on them, so "SOL" is
// not stored there.
Grid2D antarctic_grid(State& st, std::string_view routine, int nx, int ny) {
    // ANTlev is one value, so the level span has length 1, matching nlev 1.
    return {routine,
            nx,
            ny,
            1,
            100,
            st.ANT__x.span(),
            st.ANT__y.span(),
            std::span<const float>(&st.ANTlev, 1),
            st.ANTsec.span(),
            {{"LON", &st.ANTlon}, {"LAT", &st.ANTlat}, {"ANT1km", &st.ANT1km}}};
}

Grid2D nested_grid(State& st) {
    // The sector dimension has 2 entries here against 100 on the Antarctic grids, and SOL is among
    // the static fields.
    return {"for2nc",
            mx,
            my,
            mz,
            2,
            st.ORO__x.span(),
            st.ORO__y.span(),
            st.OROlev.span(),
            st.OROsec.span(),
            {{"LON", &st.OROlon},
             {"LAT", &st.OROlat},
             {"ANTxkm", &st.ANTxkm},
             {"z0_oro", &st.z0_oro},
             {"SOL", &st.OROsol}}};
}

// The file is closed also when the run stops on the way. FILEid, the caller's, names it during the call.
void for_2D(State& st, const Grid2D& g, const Record2D& r, int& FILEid) {
    // Record 1 creates the file; any other itime reopens st.FNAMNC, which only record 1 sets.
    NcFile file = r.itime == 1 ? create_file(st, g, r) : reopen_file(st);
    FILEid = file.id();
    if (r.itime == 1)
        write_static_fields(st, g, file.id());
    const float hours = STARTA(st, r.year, r.month, r.day, r.hour, r.minute, r.second);
    // The time value goes at position itime of the record dimension.
    ZNwrite(st, file.id(), "time", r.itime, 1, 1, 1, std::span<const float>(&hours, 1));
    file.close(st, "ZNclose");
}

} // namespace

float STARTA(State& st, int year, int month, int day, int hour, int minute, int second) {
    // Month 0 passes, and the tables' entries for it add nothing.
    if (month < 0 || month > 12) {
        stop(st.out, {{"STARTA - ERROR: month out of range:", month}});
    }
    const auto m = static_cast<std::size_t>(month);
    // Every year divisible by 4 counts as a leap year; (year - 1901) / 4 adds one day for each
    // such year from 1901 up to the year before.
    const int leap = year % 4 == 0 ? 1 : 0;
    // For 1901-01-15 00:00: leap is 0, (year - 1901) / 4 is 0 and NJYRGE[1] is 0, so 24 * (365 *
    // 1901 + 15) - HOURS_AT_1901_01_15 gives 0; hour 12 of the same day gives 12.
    const int whole = HOURS_PER_DAY * (365 * year + (year - 1901) / 4 + leap * NJYBGE[m] + NJYRGE[m] + day) +
                      hour - HOURS_AT_1901_01_15;
    // Minutes and seconds are added to the whole hours as a fraction of an hour.
    return static_cast<float>(whole) + static_cast<float>(60 * minute + second) / SECONDS_PER_HOUR;
}

void for2cdf(State& st, int itime, int ntime, int& FILEid, int year, int month, int day, int hour, int minute,
             int second, TextArg x_units, TextArg y_units, TextArg level_units, TextArg sector_units,
             TextArg file, TextArg title, TextArg list_file) {
    // for2cdf_var::ANTnx and ANTny give this grid its size.
    for_2D(st, antarctic_grid(st, "for2cdf", for2cdf_var::ANTnx, for2cdf_var::ANTny),
           Record2D{itime, ntime, year, month, day, hour, minute, second, x_units, y_units, level_units,
                    sector_units, file, title, list_file},
           FILEid);
}

void for2nc(State& st, int itime, int ntime, int& FILEid, int year, int month, int day, int hour, int minute,
            int second, TextArg x_units, TextArg y_units, TextArg level_units, TextArg sector_units,
            TextArg file, TextArg title, TextArg list_file) {
    for_2D(st, nested_grid(st),
           Record2D{itime, ntime, year, month, day, hour, minute, second, x_units, y_units, level_units,
                    sector_units, file, title, list_file},
           FILEid);
}

void for2bam(State& st, int itime, int ntime, int& FILEid, int year, int month, int day, int hour, int minute,
             int second, TextArg x_units, TextArg y_units, TextArg level_units, TextArg sector_units,
             TextArg file, TextArg title, TextArg list_file) {
    constexpr int BAM_N = 5601; // points of each axis; the caller shapes for2cdf_var for this grid
    for_2D(st, antarctic_grid(st, "for2bam", BAM_N, BAM_N),
           Record2D{itime, ntime, year, month, day, hour, minute, second, x_units, y_units, level_units,
                    sector_units, file, title, list_file},
           FILEid);
}

} // namespace velkar
