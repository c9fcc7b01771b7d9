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

enum class Scheme { sinclair, alpert };

// The rain case written into a scratch directory (its forcing placed and stored as given, ZEBgrd.ctr
// centred on the forcing's centre), then run through the disaggregation grid and date by date through
// the file choice and PRCdes with the scheme given. The grid's topography is the forcing's ridge at the
// grid's points, as a surface data set would give it.
class RainCaseRun {
public:
    explicit RainCaseRun(const mkcase::RainPlacement& where = {}, Scheme scheme = Scheme::sinclair)
        : centre_lon_(where.centre_lon) {
        mkcase::CaseOptions o;
        o.dir = ".";
        o.mode = 2;
        o.days = 1;
        mkcase::write_zebgrd(o);
        if (where.centre_lon != mkcase::RainPlacement{}.centre_lon)
            centre_zebgrd(where.centre_lon);
        mkcase::write_rain_case(o, where);
        run_.st->DSGsin = scheme == Scheme::sinclair;
        run_.st->DSGalp = scheme == Scheme::alpert;
    }

    // The disaggregation grid; false when it stopped.
    bool grid() {
        run_.run([](State& s) {
            check_rain_forcing(s);
            DEShgd(s);
        });
        int year = 2000, month = 1, day = 1, hour = 0;
        DATcnv(st(), year, month, day, hour, st().DAT_H, true);
        for (int j = 1; j <= my; ++j)
            for (int i = 1; i <= mx; ++i) {
                const float a = lon_difference(st().VKRlon(i, j), centre_lon_) / 6.0f;
                const float b = (st().VKRlat(i, j) - 46.5f) / 2.0f;
                st().VKR_sh(i, j) = 2000.0f * std::exp(-a * a - b * b);
            }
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
    float centre_lon_;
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

// What the disaggregation grid and its dates give: the grid's coordinates, the log of the grid and, date
// by date, the large-scale, disaggregated and conserved precipitation.
struct RainResults {
    Array2<float> lon{{mx, my}}, lat{{mx, my}};
    std::string grid_log;
    std::vector<Array2<float>> pr0, pr1, pr2, pr3;
};

constexpr int RAIN_DATES = 2; // the first, at the file's first record, has no interval before it

RainResults run_rain_case(const mkcase::RainPlacement& where, Scheme scheme = Scheme::sinclair,
                          int dates = RAIN_DATES) {
    RainCaseRun c(where, scheme);
    RainResults out;
    EXPECT_TRUE(c.grid()) << c.log();
    out.lon = c.st().VKRlon;
    out.lat = c.st().VKRlat;
    out.grid_log = c.log();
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

// The same grid (longitudes compared the short way round) and, at every date after the first, the same
// precipitation within float rounding, the locally conserved field included.
void expect_same_rain(const RainResults& ref, const RainResults& other) {
    ASSERT_EQ(ref.pr3.size(), static_cast<std::size_t>(RAIN_DATES));
    ASSERT_EQ(other.pr3.size(), static_cast<std::size_t>(RAIN_DATES));
    float off = 0.0f;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            off = std::max(off, std::abs(lon_difference(other.lon(i, j), ref.lon(i, j))));
    EXPECT_LE(off, 1e-4f);
    EXPECT_LE(largest_difference(other.lat, ref.lat), 1e-4f);
    const Array2<float> none({mx, my});
    for (int n = 1; n < RAIN_DATES; ++n) {
        const float scale = largest_difference(ref.pr0[n], none);
        ASSERT_GT(scale, 0.0f) << n;
        ASSERT_GT(largest_difference(ref.pr1[n], none), 0.0f) << n;
        ASSERT_GT(largest_difference(ref.pr3[n], none), 0.0f) << n;
        EXPECT_LE(largest_difference(other.pr0[n], ref.pr0[n]), 1e-5f * scale) << n;
        EXPECT_LE(largest_difference(other.pr1[n], ref.pr1[n]), 1e-5f * scale) << n;
        EXPECT_LE(largest_difference(other.pr2[n], ref.pr2[n]), 1e-5f * scale) << n;
        EXPECT_LE(largest_difference(other.pr3[n], ref.pr3[n]), 1e-5f * scale) << n;
    }
}

// The longitudes of the grid all lie in [-180, 180).
void expect_one_form(const Array2<float>& lon) {
    for (const float x : lon) {
        ASSERT_GE(x, -180.0f);
        ASSERT_LT(x, 180.0f);
    }
}

const char* scheme_name(Scheme s) {
    return s == Scheme::sinclair ? "Sinclair" : "Alpert";
}

// The case moved to 175 E, so that its forcing and the grid reach past 180, once with the forcing's
// longitudes running on past 180 and once folded (179.x beside -179.x): the same grid longitudes, in one
// form, and the same precipitation by either scheme.
TEST(MkcaseRain, ForcingFoldedAtTheDateLineGivesThePrecipitationOfTheContinuousOne) {
    for (const Scheme scheme : {Scheme::sinclair, Scheme::alpert}) {
        SCOPED_TRACE(scheme_name(scheme));
        const RainResults cont = run_rain_case({175.0f, false}, scheme);
        const RainResults fold = run_rain_case({175.0f, true}, scheme);
        expect_same_rain(cont, fold);
        expect_one_form(cont.lon);
        expect_one_form(fold.lon);
        EXPECT_NEAR(cont.lon(48, 83), 175.0f, 1e-4f); // the grid's centre on the forcing's
        EXPECT_LT(cont.lon(96, 83), 0.0f);            // the grid's east reaches past 180
    }
}

// The forcing's longitudes stored 0 .. 360 (lon + 360 where lon < 0; both forms rounded to 2^-15 degrees,
// so that they hold the same places exactly): the grid, whose west lies west of 0, takes its longitudes
// in the -180 .. 180 form, and the precipitation is that of the other form, by either scheme; the centre
// given west of 0 is found in either form.
TEST(MkcaseRain, ForcingLongitudesStoredFrom0To360GiveThePrecipitationOfTheOtherForm) {
    struct Case {
        float centre_lon;
        Scheme scheme;
    };
    for (const Case c : {Case{10.0f, Scheme::sinclair}, Case{-5.0f, Scheme::alpert}}) {
        SCOPED_TRACE(testing::Message() << scheme_name(c.scheme) << ", centre " << c.centre_lon);
        mkcase::RainPlacement where;
        where.centre_lon = c.centre_lon;
        where.quantized = true;
        const RainResults ref = run_rain_case(where, c.scheme);
        where.zero_to_360 = true;
        const RainResults east = run_rain_case(where, c.scheme);
        expect_same_rain(ref, east);
        expect_one_form(east.lon);
        EXPECT_LT(east.lon(1, 83), 0.0f);
        EXPECT_NEAR(east.lon(48, 83), c.centre_lon, 1e-4f);
    }
}

// The forcing's rows stored north to south (y, lat and every field in reverse row order): the grid runs
// south to north with a positive spacing, as for the rows stored south to north, and the precipitation
// is the same by either scheme.
TEST(MkcaseRain, ForcingRowsStoredNorthToSouthGiveThePrecipitationOfSouthToNorth) {
    for (const Scheme scheme : {Scheme::sinclair, Scheme::alpert}) {
        SCOPED_TRACE(scheme_name(scheme));
        const RainResults ref = run_rain_case({}, scheme);
        mkcase::RainPlacement where;
        where.north_to_south = true;
        const RainResults flip = run_rain_case(where, scheme);
        expect_same_rain(ref, flip);
        EXPECT_LT(flip.lat(48, 1), flip.lat(48, 165));
        for (const RainResults* r : {&ref, &flip})
            EXPECT_NE(r->grid_log.find(" Horizontal resol. (Y) :    25.0 km.\n"), std::string::npos)
                << r->grid_log;
    }
}

} // namespace
} // namespace velkar
