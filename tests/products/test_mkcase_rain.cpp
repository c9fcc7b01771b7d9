// The rain-disaggregation case of the case generator, run through the disaggregation grid, the file
// choice and two dates of PRCdes with the Sinclair scheme. The generator's library tells its analytic
// fields, so that they can be compared with what the program makes of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "control/DATcnv.hpp"
#include "forcing/LSCinp.hpp"
#include "products/DEShgd.hpp"
#include "products/PRCdes.hpp"
#include "products/save_products.hpp"
#include "rain_fixture.hpp"
#include "tools/mkcase_rain.hpp"

namespace velkar {
namespace {

TEST(MkcaseRain, NestedModelForcingWithPrecipitation) {
    test::InScratch here;
    mkcase::CaseOptions o;
    o.dir = ".";
    o.mode = 2;
    o.days = 1;
    mkcase::write_zebgrd(o);
    mkcase::write_rain_case(o);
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

    test::RainRun r("ZEB", false);
    State& st = *r.st;
    st.DSGsin = true;
    r.run([](State& s) {
        check_rain_forcing(s);
        DEShgd(s);
    });
    ASSERT_FALSE(r.stopped) << r.log();
    EXPECT_EQ(st.DESfac, 4);
    EXPECT_FLOAT_EQ(st.VKR_dx, 25000.0f);
    EXPECT_EQ(st.LSCni, 32);
    EXPECT_EQ(st.LSCnj, 48);
    EXPECT_EQ(st.DES_ij(48, 83, 1), 16);
    EXPECT_EQ(st.DES_ij(48, 83, 2), 24);

    int year = 2000, month = 1, day = 1, hour = 0;
    DATcnv(st, year, month, day, hour, st.DAT_H, true);
    for (int n = 1; n <= 2; ++n) {
        st.ITEnum = n;
        r.run([](State& s) {
            LSCinp(s);
            PRCdes(s);
        });
        ASSERT_FALSE(r.stopped) << r.log();
        EXPECT_EQ(st.LSCtim, n);
        st.DAT_H += 6;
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
    EXPECT_NE(r.log().find(" Rain disaggregation: Sinclair (1994) model\n"), std::string::npos);
}

} // namespace
} // namespace velkar
