#include "products/WGEout.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNwrite.hpp"
#include "products/PRCout.hpp"

namespace velkar {

namespace {

constexpr int WGE_NDIM = 4;        // x, y, classes, sector besides time
constexpr float CLASS_KMH = 10.0f; // width of a speed class, km/h
constexpr float KMH_PER_MS = 3.6f;

// Units of the axes as the grid routine of the run stored them: the 2-D version of the nested grid and
// the regular output grid keep theirs in km and degrees, the others in m.
std::string_view axis_units(const State& st) {
    if (st.VKRmod == "Z2D")
        return "km";
    if (st.VKRmod == "GRA")
        return "degrees";
    return "m";
}

std::vector<float> values_of(const Array1<float>& a) {
    return {a.begin(), a.end()};
}

ProductFile describe_gusts(const State& st, const StartDate& d) {
    std::vector<float> time, classes;
    for (int t = 1; t <= st.ITEmax; ++t)
        time.push_back(static_cast<float>(d.hour + (t - 1) * st.DATstp));
    for (int k = 1; k <= WGE_CLASSES; ++k)
        classes.push_back(static_cast<float>(k) * CLASS_KMH / KMH_PER_MS);
    // The time values count hours from 00h of the start day.
    char time_units[40];
    std::snprintf(time_units, sizeof time_units, "HOURS since %04d-%02d-%02d 00:00:00", d.year, d.month,
                  d.day);
    ProductFile f(WGE_NDIM);
    f.dim(0, "time", st.ITEmax, time_units, time);
    f.dim(1, "x", mx, axis_units(st), values_of(st.VKR_xx));
    f.dim(2, "y", my, axis_units(st), values_of(st.VKR_yy));
    f.dim(3, "classes", WGE_CLASSES, "m/s", classes);
    prc_describe_grid(f);
    f.var("WGEest", {"x", "y", "-", "time"}, "m/s", "Estimated wind gusts");
    f.var("WGElwb", {"x", "y", "-", "time"}, "m/s", "Lower bound on wind gusts");
    f.var("WGEupb", {"x", "y", "-", "time"}, "m/s", "Upper bound on wind gusts");
    f.var("WGE_zi", {"x", "y", "-", "time"}, "m", "Inversion height");
    f.var("WNDsta", {"x", "y", "classes", "time"}, "-", "Wind distribution");
    f.var("WGEsta", {"x", "y", "classes", "time"}, "-", "Gust distribution");
    return f;
}

void write_classes(State& st, int id, std::string_view name, int record, const Array3<float>& v) {
    ZNwrite(st, id, name, record, mx, my, WGE_CLASSES, v.span());
}

// The date value of every date of the run; leaves the shared date words at the last one.
std::vector<float> run_dates(State& st) {
    std::vector<float> v;
    for (int t = 1; t <= st.ITEmax; ++t) {
        int hours = st.DATini + (t - 1) * st.DATstp;
        DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, hours, false);
        v.push_back(prc_date_value(st));
    }
    return v;
}

} // namespace

void WGEout(State& st) {
    const StartDate d = prc_start_date(st);
    const Text<PRC_NAME_LEN> name = prc_file_name(st, "_WGE_", d, "WGEout");
    prc_print_file(st, name);

    const bool first = st.DAT_H == st.DATini;
    std::vector<float> dates;
    NcFile file = prc_open(st, name, first, [&] {
        const std::string title =
            "VELKAR output - Exp: " + st.VKRmod.str() + " - " + prc_date_text(st, d, '/', "WGEout");
        prc_check_dates(st);
        dates = run_dates(st);
        return describe_gusts(st, d).create(st, name, title);
    });
    const int id = file.id();
    if (first) {
        ZNwrite(st, id, "date", 1, st.ITEmax, 1, 1, dates);
        prc_write_grid(st, id);
    }

    const int r = prc_record(st);
    prc_write_fields(
        st, id, r,
        {{"WGEest", st.WGEest}, {"WGElwb", st.WGElwb}, {"WGEupb", st.WGEupb}, {"WGE_zi", st.WGE_zi}});
    write_classes(st, id, "WNDsta", r, st.WNDsta);
    write_classes(st, id, "WGEsta", r, st.WGEsta);
    file.close(st, "ZNclose");
}

} // namespace velkar
