// The soil initialisation: temperature and wetness of every layer and class, the class fields made
// consistent, with imposed wetness, with the forcing's soil water and under a sounding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "blocks/state.hpp"
#include "forcing/SVTpar.hpp"
#include "forcing_test.hpp"
#include "support/expect_stop.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"

namespace velkar {
namespace {

using test::NcFixture;

// Dry and saturated soil water of the texture classes 0 .. 12, as the soil scheme defines them.
constexpr double SVT_DRY[13] = {1.04e-5, 0.0138, 0.0172, 0.0307, 0.0532, 0.0468, 0.0708,
                                0.0950,  0.1173, 0.1180, 0.1526, 0.1628, 0.0};
constexpr double SVT_WET[13] = {1.0,   0.395, 0.410, 0.435, 0.485, 0.451, 0.420,
                                0.477, 0.476, 0.426, 0.492, 0.482, 0.001};

// Land at (1 .. 48, j); water (1), sea ice (2) and land ice (3) in the columns beyond.
class SoilInit : public ::testing::Test {
protected:
    SoilInit() : st_(std::make_unique<State>()), st(*st_) {
        st.out.capture();
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                st.VKRsol(i, j) = i <= 48 ? 4 : 1 + (i % 3);
                st.VKR_st(i, j) = 280.0f;
                st.VKRst2(i, j) = 290.0f;
                st.VKRsrf(i, j, 1) = 60.0f;
                st.VKRsrf(i, j, 2) = 40.0f;
                st.VKRsvt(i, j, 1) = 7;
                st.VKRsvt(i, j, 2) = 3;
                st.VKRtex(i, j) = 5;
                st.VKRlon(i, j) = -5.0f + 0.1f * static_cast<float>(i - 1);
                st.VKRlat(i, j) = 40.0f + 0.05f * static_cast<float>(j - 1);
            }
        }
    }
    // Soil water from record `record` of the regular ECMWF forcing `path` of ni x nj points, bilinear.
    void soil_from_forcing(const std::string& path, int record, int ni, int nj) {
        st.LSCfil = path;
        st.LSCtim = record;
        st.LSCcod = "ECM";
        st.LSCreg = true;
        st.LSCni = ni;
        st.LSCnj = nj;
        st.HORint = 1;
        st.SWLlsc = true;
    }
    std::unique_ptr<State> st_;
    State& st;
};

double svt_expected_wetness(int tex, double w) {
    const int t = tex == 0 ? 2 : tex;
    const double c = std::fmin(1.0, std::fmax(0.0, w));
    return SVT_DRY[t] + c * (SVT_WET[t] - SVT_DRY[t]);
}

// Imposed wetness at a land point of every texture class, inside and beyond 0 .. 100 %: every layer of
// both classes between the class's dry and saturated values, clamped there.
TEST_F(SoilInit, ImposedWetnessOfEveryTextureClampedToDryAndSaturated) {
    for (double imposed : {50.0, 0.0, 100.0, 150.0, -20.0}) {
        st.SWLimp = static_cast<float>(imposed);
        for (int tex = 0; tex <= 12; ++tex)
            st.VKRtex(tex + 1, 10) = tex;
        SVTpar(st);
        for (int tex = 0; tex <= 12; ++tex) {
            const double want = svt_expected_wetness(tex, imposed / 100.0);
            for (int n = 1; n <= nvx; ++n)
                for (int l = 1; l <= llx; ++l)
                    EXPECT_NEAR(st.VKR_sw(tex + 1, 10, n, l), want, 1e-6)
                        << "texture " << tex << " imposed " << imposed << " class " << n << " layer " << l;
        }
    }
    EXPECT_NEAR(st.VKR_sw(2, 10, 1, 1), 0.0138 + 0.0 * (0.395 - 0.0138), 1e-7); // sand, last case -20 %
}

// Land: the surface temperature in layer 1, the mean in layer 2, the deep one below; water and ice:
// the surface temperature and saturated soil in every layer, whatever the texture; the class fields.
TEST_F(SoilInit, TemperatureOfEveryLayerAndTheClassFields) {
    st.SWLimp = 50.0f;
    st.VKRtex(60, 5) = 9; // a water point with a texture
    SVTpar(st);
    for (int n = 1; n <= nvx; ++n) {
        EXPECT_EQ(st.VKR_ts(10, 5, n, 1), 280.0f);
        EXPECT_EQ(st.VKR_ts(10, 5, n, 2), 285.0f);
        for (int l = 3; l <= llx; ++l)
            EXPECT_EQ(st.VKR_ts(10, 5, n, l), 290.0f) << l;
        for (int i : {49, 50, 51, 60}) {
            for (int l = 1; l <= llx; ++l) {
                EXPECT_EQ(st.VKR_ts(i, 5, n, l), 280.0f) << i << " " << l;
                EXPECT_EQ(st.VKR_sw(i, 5, n, l), 1.0f) << i << " " << l;
            }
        }
    }
    EXPECT_EQ(st.VKRiwf(10, 5), 1);
    EXPECT_EQ(st.VKRglf(10, 5, 1), 1.0f);
    EXPECT_EQ(st.VKRglf(10, 5, 2), 1.0f);
    EXPECT_EQ(st.VKRsvt(10, 5, 1), 7);
    EXPECT_EQ(st.VKRsrf(10, 5, 1), 60.0f);
    for (int i : {49, 50, 51}) {
        EXPECT_EQ(st.VKRiwf(i, 5), 0) << i;
        EXPECT_EQ(st.VKRglf(i, 5, 1), 0.0f) << i;
        EXPECT_EQ(st.VKRsvt(i, 5, 1), 0) << i;
        EXPECT_EQ(st.VKRsvt(i, 5, 2), 0) << i;
        EXPECT_EQ(st.VKRsrf(i, 5, 1), 100.0f) << i;
        EXPECT_EQ(st.VKRsrf(i, 5, 2), 0.0f) << i;
    }
    EXPECT_EQ(st.out.captured(), " Initialisation of soil prognostic variables\n " + std::string(43, '~') +
                                     "\n Imposed soil wetness\n  \n");
}

// Two coverages that do not sum to 100 % are completed on the first slot, or the second when the first
// is empty.
TEST_F(SoilInit, CoveragesCompletedTo100Percent) {
    struct Case {
        float f1, f2, want1, want2;
    };
    const Case cases[] = {
        {30, 30, 70, 30}, {0, 40, 0, 100}, {60, 40, 60, 40}, {0, 0, 0, 100}, {80, 50, 50, 50}};
    for (int k = 0; k < 5; ++k) {
        st.VKRsrf(k + 1, 1, 1) = cases[k].f1;
        st.VKRsrf(k + 1, 1, 2) = cases[k].f2;
    }
    SVTpar(st);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(st.VKRsrf(k + 1, 1, 1), cases[k].want1) << k;
        EXPECT_EQ(st.VKRsrf(k + 1, 1, 2), cases[k].want2) << k;
    }
}

// Under a sounding every point's soil is the lowest level's temperature at (1, 1) lowered 6 K per km.
TEST_F(SoilInit, SoundingTemperatureFromHeightOnly) {
    st.SNDing = true;
    st.SWLimp = 50.0f;
    st.VKR_tt(1, 1, mz) = 285.0f;
    st.VKR_tt(10, 10, mz) = 250.0f; // not used
    st.VKR_sh(10, 10) = 1000.0f;
    st.VKR_sh(60, 10) = 500.0f;
    SVTpar(st);
    for (int n = 1; n <= nvx; ++n) {
        for (int l = 1; l <= llx; ++l) {
            EXPECT_FLOAT_EQ(st.VKR_ts(10, 10, n, l), 279.0f);
            EXPECT_FLOAT_EQ(st.VKR_ts(60, 10, n, l), 282.0f);
            EXPECT_FLOAT_EQ(st.VKR_ts(1, 1, n, l), 285.0f);
        }
    }
    EXPECT_NEAR(st.VKR_sw(10, 10, 1, 1), svt_expected_wetness(5, 0.5), 1e-6);
}

// The forcing's soil water of the two layers, as relative wetness of the family's saturated value
// (ECMWF 0.47, the others 0.032): layers 1 .. 4 the first, 5 the mean, 6 and 7 the second, each clamped.
TEST_F(SoilInit, ForcingSoilWaterOfTheFamily) {
    test::ScratchDir dir;
    struct Case {
        const char* family;
        const char* top;
        const char* deep;
        float sw1, sw2;
        double w1, w2;
    };
    const Case cases[] = {
        {"ECM", "SWVL1", "SWVL2", 0.235f, 0.94f, 0.5, 2.0},
        {"NCP", "SWL1", "SWL2", 0.016f, -0.01f, 0.5, -0.3125},
        {"GCM", "SWL1", "SWL2", 0.008f, 0.024f, 0.25, 0.75},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.family) + ".nc");
        const int ni = 20, nj = 20;
        NcFixture(path)
            .axis("lon", test::ramp(-10.0f, 1.0f, ni), "degrees_east")
            .axis("lat", test::ramp(55.0f, -1.0f, nj), "degrees_north")
            .record_axis("time", {0.0f, 6.0f})
            .var("SH", {"lon", "lat", "time"}, std::vector<float>(ni * nj * 2, 0.0f))
            .units("m")
            .var(c.top, {"lon", "lat", "time"}, std::vector<float>(ni * nj * 2, c.sw1))
            .units("m3 m-3")
            .var(c.deep, {"lon", "lat", "time"}, std::vector<float>(ni * nj * 2, c.sw2))
            .units("m3 m-3")
            .write();
        st.LSCfil = path;
        st.LSCtim = 2;
        st.LSCcod = c.family;
        st.LSCreg = true;
        st.LSCni = ni;
        st.LSCnj = nj;
        st.HORint = 1;
        st.SWLlsc = true;
        st.out.clear_captured();
        SVTpar(st);
        const double w[7] = {c.w1, c.w1, c.w1, c.w1, (c.w1 + c.w2) / 2, c.w2, c.w2};
        for (int n = 1; n <= nvx; ++n)
            for (int l = 1; l <= llx; ++l)
                EXPECT_NEAR(st.VKR_sw(20, 30, n, l), svt_expected_wetness(5, w[l - 1]), 1e-5)
                    << c.family << " layer " << l;
        EXPECT_NE(st.out.captured().find(std::string(" 2-D fields : ") + c.top + " - " + c.deep + "\n"),
                  std::string::npos)
            << st.out.captured();
        EXPECT_EQ(st.out.captured().find("Imposed"), std::string::npos);
    }
}

// Soil water that is not a number, or a land point of an unknown texture, stops the run naming it.
TEST_F(SoilInit, NotANumberOrUnknownTextureStops) {
    st.SWLimp = 50.0f;
    st.VKRtex(3, 4) = 13;
    test::StopSeen seen = test::run_expecting_stop(st.out, [&] { SVTpar(st); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.log.find("Soil texture VKRtex ="), std::string::npos) << seen.log;
    EXPECT_NE(seen.log.find(" STOP in SVTpar"), std::string::npos) << seen.log;

    st.VKRtex(3, 4) = 5;
    test::ScratchDir dir;
    const std::string path = dir.file("nan.nc");
    std::vector<float> sw(20 * 15, 0.1f);
    sw[3] = std::numeric_limits<float>::quiet_NaN();
    NcFixture(path)
        .axis("lon", test::ramp(-10.0f, 1.0f, 20), "degrees_east")
        .axis("lat", test::ramp(55.0f, -1.0f, 15), "degrees_north")
        .record_axis("time", {0.0f})
        .var("SH", {"lon", "lat", "time"}, std::vector<float>(20 * 15, 0.0f))
        .var("SWVL1", {"lon", "lat", "time"}, sw)
        .var("SWVL2", {"lon", "lat", "time"}, std::vector<float>(20 * 15, 0.1f))
        .write();
    st.LSCfil = path;
    st.LSCtim = 1;
    st.LSCcod = "ECM";
    st.LSCreg = true;
    st.LSCni = 20;
    st.LSCnj = 15;
    st.HORint = 1;
    st.SWLlsc = true;
    // Longitudes -7 .. -6 near 55 N lie next to the NaN of column 4, row 1.
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.VKRlon(i, j) = -6.5f, st.VKRlat(i, j) = 54.5f;
    seen = test::run_expecting_stop(st.out, [&] { SVTpar(st); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.err.find("variable \"SWVL1\", record 1, point (4, 1): NaN is not a finite value"),
              std::string::npos)
        << seen.err;
}

// Soil water of a forcing window 20 x 15 from 10 W, 55 N (1 degree) whose point (4, 2), at 7 W, 54 N,
// holds `bad` in SWVL1 (or in SWVL2, with `in_deep`), the nested land points (i <= 48) around 6.5 W,
// 53.5 N next to it (with a weight of 0.25 at (10, 10)), or (`far`) at 1.5 W, 43.5 N, where no land
// point takes it.
struct BadSoilWater {
    const char* what;
    float bad;
    bool in_deep, far;
    const char* message;  // the end of the stop's line on standard error; nullptr: the run goes on
    double wetness = 0.5; // the run going on: the relative wetness of layer 1 at the nested point (10, 10)
};

class SoilWaterAsRead : public SoilInit, public ::testing::WithParamInterface<BadSoilWater> {};

TEST_P(SoilWaterAsRead, NonFiniteOrMissingNextToLandStops) {
    const BadSoilWater& c = GetParam();
    test::ScratchDir dir;
    const std::string path = dir.file("soil.nc");
    constexpr int ni = 20, nj = 15;
    std::vector<float> sw(ni * nj * 2, 0.235f), bad = sw;
    bad[ni * nj + ni + 3] = c.bad; // record 2, point (4, 2)
    NcFixture(path)
        .axis("lon", test::ramp(-10.0f, 1.0f, ni), "degrees_east")
        .axis("lat", test::ramp(55.0f, -1.0f, nj), "degrees_north")
        .record_axis("time", {0.0f, 6.0f})
        .var("SH", {"lon", "lat", "time"}, std::vector<float>(ni * nj * 2, 0.0f))
        .var("SWVL1", {"lon", "lat", "time"}, c.in_deep ? sw : bad)
        .fill_value(-9999.0)
        .var("SWVL2", {"lon", "lat", "time"}, c.in_deep ? bad : sw)
        .number("missing_value", {-32767.0})
        .write();
    soil_from_forcing(path, 2, ni, nj);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            st.VKRlon(i, j) = (c.far ? -1.5f : -6.5f) + 0.001f * static_cast<float>(i);
            st.VKRlat(i, j) = (c.far ? 43.5f : 53.5f) + 0.001f * static_cast<float>(j);
        }
    }
    if (c.message == nullptr) {
        SVTpar(st);
        EXPECT_NEAR(st.VKR_sw(10, 10, 1, 1), svt_expected_wetness(5, c.wetness), 1e-5) << c.what;
        return;
    }
    const test::StopSeen seen = test::run_expecting_stop(st.out, [&] { SVTpar(st); });
    EXPECT_EQ(seen.status, 1) << c.what;
    const std::string line = "Error: file \"" + path + "\", variable \"" + (c.in_deep ? "SWVL2" : "SWVL1") +
                             "\", record 2, point (4, 2): " + c.message + "\n";
    EXPECT_NE(seen.err.find(line), std::string::npos) << c.what << "\n" << seen.err;
}

INSTANTIATE_TEST_SUITE_P(
    SVTpar, SoilWaterAsRead,
    ::testing::Values(BadSoilWater{"an infinity", std::numeric_limits<float>::infinity(), false, false,
                                   "Infinity is not a finite value"},
                      BadSoilWater{"the stored missing mark", 1.0e21f, false, false,
                                   "1e+21 is not below 1e+20: a missing mark"},
                      BadSoilWater{"a mark of 1e20 in the deep layer", 1.0e20f, true, false,
                                   "1e+20 is not below 1e+20: a missing mark"},
                      BadSoilWater{"the variable's _FillValue", -9999.0f, false, false,
                                   "-9999 is its _FillValue: a missing mark"},
                      BadSoilWater{"the variable's missing_value", -32767.0f, true, false,
                                   "-32767 is its missing_value: a missing mark"},
                      BadSoilWater{"a mark that no land point takes", 1.0e21f, false, true, nullptr},
                      BadSoilWater{"a value far beyond saturation, clamped", 2.0f, false, false, nullptr,
                                   1.0},
                      BadSoilWater{"0.5, above ECMWF's saturated 0.47", 0.5f, false, false, nullptr,
                                   (0.2499 * 0.5 + 0.7501 * 0.235) / 0.47},
                      BadSoilWater{"sound values", 0.235f, false, false, nullptr}),
    [](const ::testing::TestParamInfo<BadSoilWater>& i) { return "case" + std::to_string(i.index); });

// The soil initialisation reads the forcing coordinates as the per-date interpolation does: a surface
// height that is not a number stops the run with the range report naming the file and the variable.
TEST_F(SoilInit, ForcingSurfaceHeightNotANumberStops) {
    test::ScratchDir dir;
    const std::string path = dir.file("soil.nc");
    constexpr int ni = 20, nj = 15;
    std::vector<float> sh(ni * nj, 0.0f), sw(ni * nj, 0.235f);
    sh[2 * ni + 1] = std::numeric_limits<float>::quiet_NaN(); // point (2, 3)
    NcFixture(path)
        .axis("lon", test::ramp(-10.0f, 1.0f, ni), "degrees_east")
        .axis("lat", test::ramp(55.0f, -1.0f, nj), "degrees_north")
        .record_axis("time", {0.0f})
        .var("SH", {"lon", "lat", "time"}, sh)
        .var("SWVL1", {"lon", "lat", "time"}, sw)
        .var("SWVL2", {"lon", "lat", "time"}, sw)
        .write();
    soil_from_forcing(path, 1, ni, nj);
    const test::StopSeen seen = test::run_expecting_stop(st.out, [&] { SVTpar(st); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_NE(seen.log.find("such as (i,j)=           2           3\n"), std::string::npos) << seen.log;
    EXPECT_NE(seen.log.find("Forcing file \"" + path +
                            "\", variable \"SH\": values must lie within -1000 and "
                            "10000\n"),
              std::string::npos)
        << seen.log;
}

// An infinity at the forcing point (2, 2), at 9 W, 54 N, that the interpolation weighs by 0 at every
// nested point (all on the point (3, 2) next to it, at 8 W) is taken into no land point at the read, but
// 0 times it is NaN there: the check of the interpolated soil water stops naming the nested point.
TEST_F(SoilInit, InfinityWeighedByZeroStopsAtTheNestedPoint) {
    test::ScratchDir dir;
    const std::string path = dir.file("soil.nc");
    constexpr int ni = 20, nj = 15;
    std::vector<float> sw(ni * nj, 0.235f);
    sw[ni + 1] = std::numeric_limits<float>::infinity(); // point (2, 2)
    NcFixture(path)
        .axis("lon", test::ramp(-10.0f, 1.0f, ni), "degrees_east")
        .axis("lat", test::ramp(55.0f, -1.0f, nj), "degrees_north")
        .record_axis("time", {0.0f})
        .var("SH", {"lon", "lat", "time"}, std::vector<float>(ni * nj, 0.0f))
        .var("SWVL1", {"lon", "lat", "time"}, sw)
        .var("SWVL2", {"lon", "lat", "time"}, std::vector<float>(ni * nj, 0.235f))
        .write();
    soil_from_forcing(path, 1, ni, nj);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.VKRlon(i, j) = -8.0f, st.VKRlat(i, j) = 54.0f;
    const test::StopSeen seen = test::run_expecting_stop(st.out, [&] { SVTpar(st); });
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.err, "Error: file \"" + path +
                            "\", variable \"SWVL1\", nested point (1, 1): NaN is not a "
                            "finite value\n");
}

// A nested model's output stored wholly above 180 degrees (189.5 .. 213.5 E, that is 170.5 .. 146.5 W),
// nested points at 170 .. 155.75 W, two records of the same fields. The per-date interpolation takes
// 360 from the longitudes, and so does the soil initialisation: at record 1 both build the same search
// boxes, so the second date, which reuses them, gets what the first got, and the soil water is the
// forcing's own near each point (relative wetness 0.3 + 0.025 (lon + 170.5), 0.8 of it in layer 2).
class SoilInitFromZebForcing : public test::VkrintTest {};

TEST_F(SoilInitFromZebForcing, ForcingAbove180GivesTheSecondDateTheBoxesOfTheFirst) {
    const auto lon = [](int i) { return -170.5f + static_cast<float>(i - 1); };
    const auto wet = [&](int i) { return 0.3f + 0.025f * (lon(i) + 170.5f); };
    test::ZebForcingFile f;
    f.times = {0.0f, 6.0f};
    f.lon = [&](int i, int) { return lon(i); };
    f.lat = [](int, int j) { return 28.0f + 1.5f * static_cast<float>(j - 1); };
    f.T = [](int i, int j, int k, int) { return 230.0f + 2.0f * static_cast<float>(i) + j + k; };
    f.SWL1 = [&](int i, int, int, int) { return 0.032f * wet(i); };
    f.SWL2 = [&](int i, int, int, int) { return 0.032f * 0.8f * wet(i); };
    f.write(dir.file("f.nc"));
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            st.VKRlon(i, j) = -170.0f + 0.15f * static_cast<float>(i - 1);
            st.VKRlat(i, j) = 30.0f + 0.15f * static_cast<float>(j - 1);
            st.VKRtex(i, j) = 5;
        }
    }
    st.LSCcod = "ZEB";
    st.LSCreg = false;
    st.SWLlsc = true;
    VKRint(st);
    ASSERT_EQ(st.LSC__x(1, 1), -170.5f);
    const Array3<float> first = st.VKR_tt;
    SVTpar(st);
    // The forcing coordinates it interpolates from are the per-date interpolation's, to the bit.
    const SaveSoilInit& svt = st.saved.get<SaveSoilInit>();
    int moved = 0;
    for (int j = 1; j <= st.LSCnj; ++j)
        for (int i = 1; i <= st.LSCni; ++i)
            moved += svt.LSC__XS(i, j) != st.LSC__x(i, j);
    EXPECT_EQ(moved, 0);
    const SoilWaterLimits lim = soil_water_limits(5);
    for (const int i : {1, 40, 96}) {
        // The window reaches a degree or so: the wetness of a degree either side.
        const double w = 0.3 + 0.025 * (st.VKRlon(i, 80) + 170.5);
        EXPECT_NEAR(st.VKR_sw(i, 80, 1, 1), lim.dry + w * (lim.wet - lim.dry), 0.03 * (lim.wet - lim.dry))
            << i;
        EXPECT_NEAR(st.VKR_sw(i, 80, 1, 7), lim.dry + 0.8 * w * (lim.wet - lim.dry),
                    0.03 * (lim.wet - lim.dry))
            << i;
    }
    st.LSCtim = 2;
    VKRint(st);
    int differ = 0;
    float worst = 0.0f;
    for (int k = 1; k <= mz; ++k) {
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                differ += st.VKR_tt(i, j, k) != first(i, j, k);
                worst = std::max(worst, std::fabs(st.VKR_tt(i, j, k) - first(i, j, k)));
            }
        }
    }
    EXPECT_EQ(differ, 0) << "temperature off by up to " << worst << " K";
}

} // namespace
} // namespace velkar
