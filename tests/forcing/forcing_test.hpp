#pragma once
// What the forcing tests share: a fresh run state with a captured log, a scratch directory that is
// also the working directory, stops with their log, and a writer of small ECMWF-family forcing files.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "forcing/VKRint.hpp"
#include "support/expect_stop.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"
#include "tools/zebgrd_ctr.hpp"

namespace velkar::test {

// The vertical interpolation coordinate of pressure p over a surface of ps (kPa): ln(p / 105), bent
// towards the surface in the lowest 20 kPa.
inline double coord(double p, double ps) {
    const double b = p > ps - 20.0 ? (105.0 - ps) / 105.0 * std::pow((p - (ps - 20.0)) / 20.0, 2) : 0.0;
    return std::log(p / 105.0 + b);
}

using FieldFn = std::function<float(int i, int j, int k, int t)>; // indices from 1

inline FieldFn uniform(float v) {
    return [v](int, int, int, int) { return v; };
}

// A small forcing file on a regular grid, 6-hourly records with their date words, every field given as
// a function of its indices. By default of the ECMWF family (hybrid levels "CSTp", "SIGp"); with
// level_hPa set, of the NCEP family (pressure levels "level" in hPa, skin and sea temperatures "SST1"
// and "SST2"). Cloud water and ice are written when given.
struct ForcingFile {
    int ni = 25, nj = 21, nk = 4;
    float lon0 = -20.0f, dlon = 2.5f;             // west to east
    float lat0 = 70.0f, dlat = -2.5f;             // north to south, as the reanalysis files have them
    std::vector<float> dates{10100.0f, 10106.0f}; // MMDDHH of each record
    float year = 2000.0f;
    std::vector<float> CSTp{1000.0f, 5000.0f, 2000.0f, 0.0f}; // Pa
    std::vector<float> SIGp{0.0f, 0.3f, 0.75f, 0.99f};
    std::vector<float> level_hPa; // pressure levels, top first
    std::string skin = "STL1", sst = "SSTK";
    FieldFn SH = uniform(0.0f), SP = uniform(100000.0f), STL1 = uniform(280.0f), SSTK = uniform(285.0f),
            CI = uniform(0.0f), T = uniform(270.0f), U = uniform(10.0f), V = uniform(0.0f),
            Q = uniform(0.005f);
    FieldFn CLWC, CIWC;

    // An NCEP-family file of the given pressure levels (hPa, top first).
    static ForcingFile ncep(std::vector<float> hpa) {
        ForcingFile f;
        f.nk = static_cast<int>(hpa.size());
        f.level_hPa = std::move(hpa);
        f.CSTp.clear();
        f.SIGp.clear();
        f.skin = "SST1";
        f.sst = "SST2";
        return f;
    }

    void write(const std::string& path) const {
        const int nt = static_cast<int>(dates.size());
        std::vector<float> years(dates.size(), year), months, days, hours;
        for (float d : dates) {
            const int v = static_cast<int>(d);
            months.push_back(static_cast<float>(v / 10000));
            days.push_back(static_cast<float>(v / 100 % 100));
            hours.push_back(static_cast<float>(v % 100));
        }
        const bool hybrid = level_hPa.empty();
        const std::string lev = hybrid ? "lev" : "level";
        const auto surf = [&](const FieldFn& f) {
            return field({ni, nj, nt, 1}, [&](int i, int j, int t, int) { return f(i, j, 1, t); });
        };
        const auto levels = [&](const FieldFn& f) { return field({ni, nj, nk, nt}, f); };
        NcFixture nc(path, NcFixture::Format::netcdf4_deflate);
        nc.axis("lon", ramp(lon0, dlon, ni), "degrees_east")
            .axis("lat", ramp(lat0, dlat, nj), "degrees_north")
            .axis(lev, hybrid ? ramp(1.0f, 1.0f, nk) : level_hPa, hybrid ? "" : "hPa")
            .record_axis("time", ramp(0.0f, 6.0f, nt), "hours since 2000-01-01 00:00:00")
            .var("date", {"time"}, dates)
            .var("YEAR", {"time"}, years)
            .var("MONTH", {"time"}, months)
            .var("DAY", {"time"}, days)
            .var("HOUR", {"time"}, hours);
        if (hybrid)
            nc.var("CSTp", {lev}, CSTp).units("Pa").var("SIGp", {lev}, SIGp);
        const std::vector<std::string> d2{"lon", "lat", "time"}, d3{"lon", "lat", lev, "time"};
        nc.var("SH", d2, surf(SH))
            .units("m")
            .var("SP", d2, surf(SP))
            .units("Pa")
            .var(skin, d2, surf(STL1))
            .units("K")
            .var(sst, d2, surf(SSTK))
            .units("K")
            .var("CI", d2, surf(CI))
            .units("1")
            .var("T", d3, levels(T))
            .units("K")
            .var("U", d3, levels(U))
            .units("m s**-1")
            .var("V", d3, levels(V))
            .units("m s**-1")
            .var("Q", d3, levels(Q))
            .units("kg kg**-1");
        if (CLWC)
            nc.var("CLWC", d3, levels(CLWC));
        if (CIWC)
            nc.var("CIWC", d3, levels(CIWC));
        nc.global("title", "forcing test file").write();
    }
};

// The nested model's own output as forcing: a curvilinear grid (longitudes 340 .. 400 on purpose, to be
// folded), 30 sigma levels "level", surface pressure in kPa, one temperature for the three surface
// fields, the land mask "isol", and the run-mode-3 fields; one record per value of `times`, and the
// soil water "SWL1", "SWL2" when given.
struct ZebForcingFile {
    static constexpr int ni = 25, nj = 21, nk = 30;
    std::function<float(int i, int j)> lon = [](int i, int) {
        return -20.0f + 2.5f * static_cast<float>(i - 1);
    };
    std::function<float(int i, int j)> lat = [](int, int j) {
        return 20.0f + 2.5f * static_cast<float>(j - 1);
    };
    std::vector<float> sigma; // top to bottom; default: 0.03 .. 0.9967 evenly
    FieldFn sh = uniform(0.0f), pstar = uniform(95.0f), sic = uniform(0.0f), isol = uniform(1.0f),
            tair = uniform(280.0f), T = uniform(270.0f), U = uniform(5.0f), V = uniform(0.0f),
            Q = uniform(0.004f), TKE = uniform(0.5f), QW = uniform(1e-5f), QR = uniform(2e-5f),
            QS = uniform(3e-5f), QI = uniform(4e-5f), UTS = uniform(20.0f);
    FieldFn SWL1, SWL2;
    std::vector<float> times{0.0f}; // hours of the records

    void write(const std::string& path) const {
        std::vector<float> sig = sigma;
        if (sig.empty())
            sig = ramp(1.0f / nk, 1.0f / (nk + 0.3f), nk);
        const int nt = static_cast<int>(times.size());
        const auto plane = [&](const std::function<float(int, int)>& f) {
            return field({ni, nj, 1, 1}, [&](int i, int j, int, int) { return f(i, j); });
        };
        const auto surf = [&](const FieldFn& f) {
            return field({ni, nj, nt, 1}, [&](int i, int j, int t, int) { return f(i, j, 1, t); });
        };
        const auto levels = [&](const FieldFn& f) { return field({ni, nj, nk, nt}, f); };
        const std::vector<std::string> d2{"x", "y", "time"}, d3{"x", "y", "level", "time"};
        NcFixture nc(path);
        nc.axis("x", ramp(1, 1, ni))
            .axis("y", ramp(1, 1, nj))
            .axis("level", sig)
            .record_axis("time", times)
            .var("lon", {"x", "y"}, plane([&](int i, int j) { return lon(i, j) + 360.0f; }))
            .units("degrees_east")
            .var("lat", {"x", "y"}, plane(lat))
            .units("degrees_north")
            .var("sh", d2, surf(sh))
            .units("m")
            .var("pstar", d2, surf(pstar))
            .units("kPa")
            .var("sicSL", d2, surf(sic))
            .units("1")
            .var("isol", d2, surf(isol))
            .units("1")
            .var("tairSL", d2, surf(tair))
            .units("K")
            .var("SLutsl", d2, surf(UTS))
            .units("W m-2")
            .var("tairDY", d3, levels(T))
            .units("K")
            .var("uairDY", d3, levels(U))
            .units("m s-1")
            .var("vairDY", d3, levels(V))
            .units("m s-1")
            .var("qvDY", d3, levels(Q))
            .units("kg kg-1")
            .var("ect_TE", d3, levels(TKE))
            .units("m2 s-2")
            .var("qwHY", d3, levels(QW))
            .units("kg kg-1")
            .var("qrHY", d3, levels(QR))
            .units("kg kg-1")
            .var("qsHY", d3, levels(QS))
            .units("kg kg-1")
            .var("qiHY", d3, levels(QI))
            .units("kg kg-1");
        if (SWL1)
            nc.var("SWL1", d2, surf(SWL1)).units("m3 m-3");
        if (SWL2)
            nc.var("SWL2", d2, surf(SWL2)).units("m3 m-3");
        nc.write();
    }
};

// ZEBgrd.ctr of a Lambert grid at 25 km whose 30 levels take the defaults (first level 5 m), model
// top 0.01 kPa (or ptop), T0 288 K: what the nested vertical grid reads at its first call.
inline void write_zebgrd_ctr(const std::string& path = "ZEBgrd.ctr", const std::string& ptop = "0.01") {
    write_lines(path, mkcase::zebgrd_lines(
                          {.ptop_kPa = ptop, .zlev1 = "0.", .aavu = "0.", .bbvu = "0.", .ccvu = "0."}));
}

class ForcingTest : public ::testing::Test {
protected:
    ForcingTest() : st_(std::make_unique<State>()), st(*st_), cwd(dir.path()) { st.out.capture(); }

    std::string log() {
        std::string s = st.out.captured();
        st.out.clear_captured();
        return s;
    }
    // Runs f, which must stop the run; returns the log it wrote, then forgotten.
    std::string stop_log(const std::function<void()>& f) {
        const StopSeen seen = run_expecting_stop(st.out, f);
        if (seen.stopped) {
            EXPECT_EQ(seen.status, STOP_FATAL);
        }
        st.out.clear_captured();
        return seen.log;
    }
    // Runs f, which must stop the run; returns what it wrote on standard error.
    std::string stop_error(const std::function<void()>& f) {
        const StopSeen seen = run_expecting_stop(st.out, f);
        st.out.clear_captured();
        return seen.err;
    }

    ScratchDir dir;
    std::unique_ptr<State> st_;
    State& st;
    ScopedCwd cwd;
};

// One date of the per-date interpolation on the forcing file "f.nc" of the scratch directory: ECMWF
// forcing, bilinear, linear in the vertical, nesting, the nested levels of write_zebgrd_ctr(), and a
// regular nested grid of 0.2 x 0.15 degrees from 0 E, 30 N, all land, well inside the default window.
class VkrintTest : public ForcingTest {
protected:
    VkrintTest() {
        st.LSCcod = "ER5";
        st.VKRmod = "ZEB";
        st.HORint = 1;
        st.VERint = 1;
        st.RUNmod = 1;
        st.LSCreg = true;
        st.LSCtim = 1;
        st.LSCfil = "f.nc";
        write_zebgrd_ctr();
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                st.VKRlon(i, j) = 0.2f * static_cast<float>(i - 1);
                st.VKRlat(i, j) = 30.0f + 0.15f * static_cast<float>(j - 1);
                st.VKRsol(i, j) = 4;
            }
        }
    }
    void run(const ForcingFile& f) {
        f.write(dir.file("f.nc"));
        VKRint(st);
    }
};

// The log of list-directed writes, one initializer list per line.
inline std::string list_lines(std::initializer_list<std::initializer_list<FValue>> recs) {
    std::string s;
    for (const auto& r : recs)
        s += list_directed(r);
    return s;
}

// The range report of valchk for one bad point (i, j) of the field named `name`.
inline std::string range_report(const std::string& name, int i, int j) {
    const std::string line = "  " + Text<7>(name).str() + " in large-scale fields";
    return list_lines({{line},
                       {"is probably incorrect (out of specified"},
                       {"bounds). Please check it before running"},
                       {"Error is found on", 1, "points"},
                       {"such as (i,j)=", i, j}});
}

} // namespace velkar::test
