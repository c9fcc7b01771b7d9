// The RACMO surface of the Antarctic (antracmo, USRant "Racmo2"): a 110 x 91 file of 50 km written by
// the test, taken point by point by a 50-km nested grid.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/tmpdir.hpp"
#include "surface/antracmo.hpp"
#include "surface/anttopo.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::run_to_stop;
using test::topo_state;

// sh = 10 a + b - 30 (a, b from 1: negative in the first columns), msk 0.6 on odd columns, 0.4 on even.
// The RACMO file of nx x 91 points; `added` goes to the height at point (a, b).
void write_racmo(int nx, float added = 0.0f, int a_at = 1, int b_at = 1) {
    std::filesystem::create_directories("input/AntTOPO");
    NcWriter nc("input/" + std::string(RACMO_FILE), 0);
    const int dx = nc.dim("x", static_cast<std::size_t>(nx)), dy = nc.dim("y", RACMO_NY);
    const int vx = nc.var("x", NC_FLOAT, {dx}), vy = nc.var("y", NC_FLOAT, {dy});
    const int vsh = nc.var("sh", NC_FLOAT, {dy, dx}), vmsk = nc.var("msk", NC_FLOAT, {dy, dx});
    nc.text(vsh, "units", "m");
    nc.text(vmsk, "units", "-");
    nc.end_definitions();
    std::vector<float> ax(static_cast<std::size_t>(nx)), ay(RACMO_NY), sh, msk;
    for (int a = 1; a <= nx; ++a)
        ax[static_cast<std::size_t>(a - 1)] = -2600.0f + 50.0f * static_cast<float>(a - 1);
    for (int b = 1; b <= RACMO_NY; ++b)
        ay[static_cast<std::size_t>(b - 1)] = -2200.0f + 50.0f * static_cast<float>(b - 1);
    for (int b = 1; b <= RACMO_NY; ++b) {
        for (int a = 1; a <= nx; ++a) {
            sh.push_back(static_cast<float>(10 * a + b - 30));
            msk.push_back(a % 2 == 1 ? 0.6f : 0.4f);
        }
    }
    sh[static_cast<std::size_t>((b_at - 1) * nx + (a_at - 1))] += added;
    nc.put(vx, ax.data());
    nc.put(vy, ay.data());
    nc.put(vsh, sh.data());
    nc.put(vmsk, msk.data());
    nc.close();
}

class Racmo : public testing::Test {
protected:
    Racmo() : cwd_(dir_.path()) {
        State& st = *st_;
        st.INPdir = "./input/";
        st.VKR_dx = 50000.0f;
        // Point (i, j) on the file's point (i + 1, j): columns from -2550 km, rows from -2200 km.
        for (int i = 1; i <= mx; ++i)
            st.VKR_xx(i) = 1000.0f * (-2550.0f + 50.0f * static_cast<float>(i - 1));
        for (int j = 1; j <= my; ++j)
            st.VKR_yy(j) = 1000.0f * (-2200.0f + 50.0f * static_cast<float>(j - 1) + 10.0f);
    }
    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(Racmo, PointsTakeTheirCellOfTheFile) {
    write_racmo(RACMO_NX);
    State& st = *st_;
    st.VKR_xx(96) = -2700000.0f; // west of the file
    st.VKR_sh(96, 1) = 9.0f;
    USRant(st, "Racmo2");
    struct Want {
        int i, j, sol;
        float sh, ice;
    };
    for (const Want& w : std::vector<Want>{{1, 1, 1, 0.0f, 40.0f},     // file point (2, 1): sh -9, msk 0.4
                                           {2, 1, 3, 1.0f, 60.0f},     // (3, 1)
                                           {10, 20, 3, 100.0f, 60.0f}, // (11, 20)
                                           {50, 90, 3, 570.0f, 60.0f}, // (51, 90), at 2260 km
                                           {50, 91, 1, 0.0f, 0.0f},    // 2310 km: beyond 2300 km
                                           {96, 1, 1, 0.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << w.i << ", " << w.j);
        EXPECT_EQ(st.VKRsol(w.i, w.j), w.sol);
        EXPECT_FLOAT_EQ(st.VKR_sh(w.i, w.j), w.sh);
        EXPECT_FLOAT_EQ(st.VKRice(w.i, w.j), w.ice);
    }
    EXPECT_EQ(st.out.captured().substr(0, 53), " Topography : RACMO-27 interpolated on 50km ZEB grid\n");
}

TEST_F(Racmo, FileOfAnotherGridStops) {
    write_racmo(100);
    const auto seen = run_to_stop(*st_, [&] { antracmo(*st_); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.log.find("another grid than its 110 x 91 points"), std::string::npos) << seen.log;
}

// A height that is not finite stops naming the file, the variable, the point (x fastest) and the value.
TEST_F(Racmo, HeightThatIsNotFiniteStopsNamingThePoint) {
    struct Bad {
        float value;
        int a, b;
        const char* where;
    };
    for (const Bad& c : {Bad{std::numeric_limits<float>::quiet_NaN(), 1, 1, "point (1, 1): NaN"},
                         Bad{std::numeric_limits<float>::infinity(), 7, 3, "point (7, 3): Infinity"}}) {
        SCOPED_TRACE(c.where);
        write_racmo(RACMO_NX, c.value, c.a, c.b);
        const auto seen = run_to_stop(*st_, [&] { antracmo(*st_); });
        EXPECT_EQ(seen.status, 1);
        EXPECT_EQ(seen.err, "Error: file \"" + std::string(st_->INPdir.trimmed()) + std::string(RACMO_FILE) +
                                "\", variable \"sh\", " + c.where + " is not a finite value\n");
    }
}

} // namespace
} // namespace velkar
