#pragma once
// What the libZN tests share: a fresh run state whose log is captured, a temporary directory, and
// a check that a call stops the run.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "netcdf/ZNscreate.hpp"
#include "support/expect_stop.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"

namespace velkar::test {

class ZnTest : public ::testing::Test {
protected:
    ZnTest() : st_(std::make_unique<State>()), st(*st_) { st.out.capture(); }
    std::string file(const std::string& name) const { return dir.file(name); }
    // The log written so far, then forgotten.
    std::string log() {
        std::string s = st.out.captured();
        st.out.clear_captured();
        return s;
    }
    // Runs f, which must stop the run with `status`; returns what it wrote on standard error.
    std::string expect_stop(const std::function<void()>& f, int status = STOP_FATAL) {
        const StopSeen seen = run_expecting_stop(st.out, f);
        if (seen.stopped) {
            EXPECT_EQ(seen.status, status);
        }
        return seen.err;
    }

    ScratchDir dir;
    std::unique_ptr<State> st_;
    State& st;
};

// The netCDF error text of a status as the fatal report prints it: a list-directed line of 80 characters.
inline std::string report_line(int status) {
    std::string t = nc_strerror(status);
    t.resize(80, ' ');
    return " " + t + "\n";
}

// A description in the tables ZNscreate takes: dimensions 0 (time) .. nd, variables 1 .. nv.
struct Tables {
    static constexpr int MXDIM = 2048; // room for the dimensions of a file past the classic limits
    int nd = 0, nv = 0, na = 0;
    Array1<std::int32_t> NDFDIM{{11}, {0}};
    Array1<Text<13>> NAMDIM{{11}, {0}};
    Array1<Text<31>> UNIDIM{{11}, {0}};
    Array2<float> VALDIM{{MXDIM, 11}, {1, 0}};
    Array1<Text<13>> NAMENC{{10}};
    Array2<Text<13>> SDIMNC{{4, 10}};
    Array1<Text<31>> UNITNC{{10}};
    Array1<Text<50>> LNAMNC{{10}};
    Array1<Text<13>> NAMRAT{{3}};
    std::array<std::int32_t, 3> NVATNC{};

    Tables& dim(const char* name, const char* units, const std::vector<float>& values, int len = -1) {
        const int j = nd == 0 && NAMDIM(0).view()[0] == '\0' ? 0 : ++nd;
        NAMDIM(j) = name;
        UNIDIM(j) = units;
        NDFDIM(j) = len >= 0 ? len : static_cast<int>(values.size());
        for (std::size_t k = 0; k < values.size(); ++k)
            VALDIM(static_cast<int>(k) + 1, j) = values[k];
        return *this;
    }
    Tables& var(const char* name, std::array<const char*, 4> dims, const char* units, const char* lname) {
        ++nv;
        NAMENC(nv) = name;
        for (int s = 1; s <= 4; ++s)
            SDIMNC(s, nv) = dims[static_cast<std::size_t>(s - 1)];
        UNITNC(nv) = units;
        LNAMNC(nv) = lname;
        return *this;
    }
    Tables& att(const char* name, int n) {
        ++na;
        NAMRAT(na) = name;
        NVATNC[static_cast<std::size_t>(na - 1)] = n;
        return *this;
    }
    void create(State& st, const std::string& path, int& id, const char* title = "Test title") {
        ZNscreate(st, path, title, nd, NDFDIM.span(), MXDIM, NAMDIM, UNIDIM, VALDIM.span(), 10, nv, NAMENC,
                  SDIMNC, UNITNC, LNAMNC, na, NAMRAT, NVATNC, id);
    }
};

} // namespace velkar::test
