// The rain-disaggregation case of the case generator, run through the disaggregation grid, the file
// choice and two dates of PRCdes with the Sinclair scheme. The generator's library tells its analytic
// fields, so that they can be compared with what the program makes of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "core/lon_difference.hpp"
#include "forcing/LSCinp.hpp"
#include "products/DEShgd.hpp"
#include "products/PRCdes.hpp"
#include "products/save_products.hpp"
#include "rain_fixture.hpp"
#include "tools/mkcase_rain.hpp"

namespace velkar {
namespace {

// The rain case written into a scratch directory (its forcing placed as given, ZEBgrd.ctr centred on the
// forcing's centre), then run through the disaggregation grid and date by date through the file choice
// and PRCdes with the Sinclair scheme.
class RainCaseRun {
public:
    explicit RainCaseRun(const mkcase::RainPlacement& where = {}) {
        mkcase::CaseOptions o;
        o.dir = ".";
        o.mode = 2;
        o.days = 1;
        mkcase::write_zebgrd(o);
        if (where.centre_lon != mkcase::RainPlacement{}.centre_lon)
            centre_zebgrd(where.centre_lon);
        mkcase::write_rain_case(o, where);
        run_.st->DSGsin = true;
    }

    // The disaggregation grid; false when it stopped.
    bool grid() {
        run_.run([](State& s) {
            check_rain_forcing(s);
            DEShgd(s);
        });
        int year = 2000, month = 1, day = 1, hour = 0;
        DATcnv(st(), year, month, day, hour, st().DAT_H, true);
        return !run_.stopped;
    }

    // The next date; false when it stopped.
    bool date() {
        st().ITEnum = ++dates_;
        run_.run([](State& s) {
            LSCinp(s);
            PRCdes(s);
        });
        st().DAT_H += 6;
        return !run_.stopped;
    }

    State& st() { return *run_.st; }
    std::string log() const { return run_.log(); }

private:
    static void centre_zebgrd(float lon0) {
        std::istringstream in(test::read_text_file("ZEBgrd.ctr"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        lines.at(6) = std::to_string(lon0) + " | lon0";
        test::write_lines("ZEBgrd.ctr", lines);
    }

    test::InScratch here_;
    test::RainRun run_{"ZEB", false};
    int dates_ = 0;
};

TEST(MkcaseRain, NestedModelForcingWithPrecipitation) {
    RainCaseRun c;
    EXPECT_EQ(test::read_text_file("LSCfil.dat"), "input/LSC/ZEB_2000.nc\n");
    const std::string nc = "input/LSC/ZEB_2000.nc";
    EXPECT_EQ(test::nc_dim_len(nc, "level"), 30u);
    EXPECT_EQ(test::nc_values(nc, "date"), (std::vector<float>{10100, 10106, 10112, 10118, 10200}));
    EXPECT_EQ(test::nc_values(nc, "year"), (std::vector<float>(5, 2000.0f)));
    // The nested model's conventions: a standard name made of the long name, and the range of the values.
    EXPECT_EQ(test::nc_att_text(nc, "date", "standard_name"), "Date__month_day_hour_");
    EXPECT_EQ(test::nc_att_text(nc, "level", "units"), "sigma_level");
    for (const char* name : {"date", "lon", "sh", "pstar", "rainHY", "snowHY", "tairDY", "wairDY", "qvDY"}) {
        const std::vector<float> v = test::nc_values(nc, name);
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        EXPECT_EQ(test::nc_att_floats(nc, name, "actual_range"), (std::vector<float>{*lo, *hi})) << name;
    }

    ASSERT_TRUE(c.grid()) << c.log();
    State& st = c.st();
    EXPECT_EQ(st.DESfac, 4);
    EXPECT_FLOAT_EQ(st.VKR_dx, 25000.0f);
    EXPECT_EQ(st.LSCni, 32);
    EXPECT_EQ(st.LSCnj, 48);
    EXPECT_EQ(st.DES_ij(48, 83, 1), 16);
    EXPECT_EQ(st.DES_ij(48, 83, 2), 24);

    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(c.date()) << c.log();
        EXPECT_EQ(st.LSCtim, n);
    }
    // Six hours of the analytic rate at the centre, which sits on forcing point (16, 24).
    const mkcase::Point centre = mkcase::point(16, 24);
    EXPECT_NEAR(st.VKRpr0(48, 83), 6.0f * mkcase::rate(centre), 1e-7f);
    double total = 0.0;
    for (float v : st.saved.get<SaveProducts>().VKRLPR) {
        ASSERT_TRUE(std::isfinite(v));
        total += v;
    }
    EXPECT_GT(total, 0.0);
    EXPECT_NE(c.log().find(" Rain disaggregation: Sinclair (1994) model\n"), std::string::npos);
}

// What the disaggregation grid and its dates give: the grid's longitudes and, date by date, the
// large-scale, disaggregated and conserved precipitation.
struct RainResults {
    Array2<float> lon{{mx, my}};
    std::vector<Array2<float>> pr0, pr1, pr2, pr3;
};

RainResults run_rain_case(const mkcase::RainPlacement& where, int dates) {
    RainCaseRun c(where);
    RainResults out;
    EXPECT_TRUE(c.grid()) << c.log();
    out.lon = c.st().VKRlon;
    for (int n = 1; n <= dates; ++n) {
        if (!c.date()) {
            ADD_FAILURE() << c.log();
            break;
        }
        out.pr0.push_back(c.st().VKRpr0);
        out.pr1.push_back(c.st().VKRpr1);
        out.pr2.push_back(c.st().VKRpr2);
        out.pr3.push_back(c.st().VKRpr3);
    }
    return out;
}

float largest_difference(const Array2<float>& a, const Array2<float>& b) {
    float d = 0.0f;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            d = std::max(d, std::abs(a(i, j) - b(i, j)));
    return d;
}

// The case moved to 175 E, so that its forcing and the grid reach past 180, once with the forcing's
// longitudes running on past 180 and once folded (179.x beside -179.x): the same grid longitudes (up to
// the fold) and the same precipitation, the locally conserved field included.
TEST(MkcaseRain, ForcingFoldedAtTheDateLineGivesThePrecipitationOfTheContinuousOne) {
    constexpr int DATES = 2; // the first, at the file's first record, has no interval before it
    const RainResults cont = run_rain_case({175.0f, false}, DATES);
    const RainResults fold = run_rain_case({175.0f, true}, DATES);
    ASSERT_EQ(cont.pr3.size(), static_cast<std::size_t>(DATES));
    ASSERT_EQ(fold.pr3.size(), static_cast<std::size_t>(DATES));
    float east = 0.0f, off = 0.0f, folded_max = -180.0f;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            off = std::max(off, std::abs(lon_difference(fold.lon(i, j), cont.lon(i, j))));
            folded_max = std::max(folded_max, fold.lon(i, j));
            east = std::max(east, cont.lon(i, j));
        }
    }
    EXPECT_LE(off, 1e-4f);
    EXPECT_LT(folded_max, 180.0f);
    EXPECT_GT(east, 185.0f);
    EXPECT_NEAR(cont.lon(48, 83), 175.0f, 1e-4f); // the grid's centre on the forcing's
    const Array2<float> none({mx, my});
    for (int n = 1; n < DATES; ++n) {
        const float scale = largest_difference(cont.pr0[n], none);
        ASSERT_GT(scale, 0.0f) << n;
        ASSERT_GT(largest_difference(cont.pr3[n], none), 0.0f) << n;
        EXPECT_LE(largest_difference(fold.pr0[n], cont.pr0[n]), 1e-5f * scale) << n;
        EXPECT_LE(largest_difference(fold.pr1[n], cont.pr1[n]), 1e-5f * scale) << n;
        EXPECT_LE(largest_difference(fold.pr2[n], cont.pr2[n]), 1e-5f * scale) << n;
        EXPECT_LE(largest_difference(fold.pr3[n], cont.pr3[n]), 1e-5f * scale) << n;
    }
}

} // namespace
} // namespace velkar
