#pragma once
// What the forcing tests share: a fresh run state with a captured log, a scratch directory that is
// also the working directory, stops with their log, and a writer of small ECMWF-family forcing files.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/state.hpp"
#include "include/stop.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"

namespace velkar::test {

using FieldFn = std::function<float(int i, int j, int k, int t)>; // indices from 1

inline FieldFn uniform(float v) {
    return [v](int, int, int, int) { return v; };
}

// A small forcing file of the ECMWF family: regular axes, hybrid levels, 6-hourly records with their
// date words, every field given as a function of its indices.
struct Er5File {
    int ni = 25, nj = 21, nk = 4;
    float lon0 = -20.0f, dlon = 2.5f;             // west to east
    float lat0 = 70.0f, dlat = -2.5f;             // north to south, as the reanalysis files have them
    std::vector<float> dates{10100.0f, 10106.0f}; // MMDDHH of each record
    float year = 2000.0f;
    std::vector<float> CSTp{1000.0f, 5000.0f, 2000.0f, 0.0f}; // Pa
    std::vector<float> SIGp{0.0f, 0.3f, 0.75f, 0.99f};
    FieldFn SH = uniform(0.0f), SP = uniform(100000.0f), STL1 = uniform(280.0f), SSTK = uniform(285.0f),
            CI = uniform(0.0f), T = uniform(270.0f), U = uniform(10.0f), V = uniform(0.0f),
            Q = uniform(0.005f);

    void write(const std::string& path) const {
        const int nt = static_cast<int>(dates.size());
        std::vector<float> years(dates.size(), year), months, days, hours;
        for (float d : dates) {
            const int v = static_cast<int>(d);
            months.push_back(static_cast<float>(v / 10000));
            days.push_back(static_cast<float>(v / 100 % 100));
            hours.push_back(static_cast<float>(v % 100));
        }
        std::vector<float> levels;
        for (int k = 1; k <= nk; ++k)
            levels.push_back(static_cast<float>(k));
        const auto surf = [&](const FieldFn& f) {
            return field({ni, nj, nt, 1}, [&](int i, int j, int t, int) { return f(i, j, 1, t); });
        };
        const auto lev = [&](const FieldFn& f) { return field({ni, nj, nk, nt}, f); };
        NcFixture(path, NcFixture::Format::netcdf4_deflate)
            .axis("lon", ramp(lon0, dlon, ni), "degrees_east")
            .axis("lat", ramp(lat0, dlat, nj), "degrees_north")
            .axis("lev", levels)
            .record_axis("time", ramp(0.0f, 6.0f, nt), "hours since 2000-01-01 00:00:00")
            .var("date", {"time"}, dates)
            .var("YEAR", {"time"}, years)
            .var("MONTH", {"time"}, months)
            .var("DAY", {"time"}, days)
            .var("HOUR", {"time"}, hours)
            .var("CSTp", {"lev"}, CSTp)
            .units("Pa")
            .var("SIGp", {"lev"}, SIGp)
            .var("SH", {"lon", "lat", "time"}, surf(SH))
            .units("m")
            .var("SP", {"lon", "lat", "time"}, surf(SP))
            .units("Pa")
            .var("STL1", {"lon", "lat", "time"}, surf(STL1))
            .units("K")
            .var("SSTK", {"lon", "lat", "time"}, surf(SSTK))
            .units("K")
            .var("CI", {"lon", "lat", "time"}, surf(CI))
            .units("1")
            .var("T", {"lon", "lat", "lev", "time"}, lev(T))
            .units("K")
            .var("U", {"lon", "lat", "lev", "time"}, lev(U))
            .units("m s**-1")
            .var("V", {"lon", "lat", "lev", "time"}, lev(V))
            .units("m s**-1")
            .var("Q", {"lon", "lat", "lev", "time"}, lev(Q))
            .units("kg kg**-1")
            .global("title", "forcing test file")
            .write();
    }
};

class ForcingTest : public ::testing::Test {
protected:
    ForcingTest() : st_(std::make_unique<State>()), st(*st_), cwd(dir.path()) { st.out.capture(); }

    std::string log() {
        std::string s = st.out.captured();
        st.out.clear_captured();
        return s;
    }
    // Runs f, which must stop the run; returns the log it wrote.
    std::string stop_log(const std::function<void()>& f) {
        st.out.clear_captured();
        try {
            f();
        } catch (const Stop& s) {
            EXPECT_EQ(s.status, STOP_FATAL);
            return log();
        }
        ADD_FAILURE() << "the run did not stop; log:\n" << log();
        return {};
    }

    TmpDir dir;
    std::unique_ptr<State> st_;
    State& st;
    ScopedCwd cwd;
};

// The log of list-directed writes, one initializer list per line.
inline std::string list_lines(std::initializer_list<std::initializer_list<FValue>> recs) {
    std::string s;
    for (const auto& r : recs)
        s += list_directed(r);
    return s;
}

} // namespace velkar::test
