// The forcing files of the case generator, read back and run through the file choice and the per-date
// interpolation. The generator's library tells its analytic atmosphere, so that it can be compared with
// what the program makes of it.

#include <netcdf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "core/lon_difference.hpp"
#include "forcing/LSCinp.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/VKRint.hpp"
#include "forcing_test.hpp"
#include "grids/ZEBhgd.hpp"
#include "tools/mkcase_atmosphere.hpp"
#include "tools/mkcase_forcing.hpp"

namespace velkar::test {
namespace {

class CaseForcing : public ForcingTest {
protected:
    mkcase::CaseOptions options(const std::string& forcing, int mode = 1) {
        mkcase::CaseOptions o;
        o.dir = dir.path().string();
        o.days = 1;
        o.mode = mode;
        o.forcing = forcing;
        return o;
    }
    // A regular nested grid over the case's domain, its surface types from the generator's coast.
    void nested_grid(const std::string& code) {
        st.LSCcod = code;
        st.VKRmod = "ZEB";
        st.HORint = 1;
        st.LSCreg = true;
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                st.VKRlon(i, j) = -14.0f + 0.5f * static_cast<float>(i - 1);
                st.VKRlat(i, j) = 29.0f + 0.22f * static_cast<float>(j - 1);
                st.VKRsol(i, j) = mkcase::land(st.VKRlon(i, j), st.VKRlat(i, j)) ? 4 : 1;
            }
        }
    }
    // The case's own nested grid (ZEBgrd.ctr: Lambert, 25 km), its ground from the generator's relief.
    void case_grid(const std::string& code) {
        st.LSCcod = code;
        st.VKRmod = "ZEB";
        st.HORint = 1;
        st.LSCreg = true;
        ZEBhgd(st);
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
                st.VKRsol(i, j) = mkcase::land(lon, lat) ? 4 : 1;
                st.VKR_sh(i, j) = mkcase::surface_height(lon, lat);
            }
        }
    }
    void first_date() {
        int y = 2000, m = 1, d = 1, h = 0;
        DATcnv(st, y, m, d, h, st.DAT_H, true);
        LSCinp(st);
        VKRint(st);
    }
    // Every nested field of the date inside its physical range (which also rules out NaN).
    void expect_physical_atmosphere() {
        const auto in = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                ASSERT_TRUE(in(st.VKRst2(i, j), 200.0f, 320.0f)) << i << " " << j;
                ASSERT_TRUE(in(st.VKRewc(i, j), 0.1f, 80.0f)) << i << " " << j << " " << st.VKRewc(i, j);
                for (int k = 1; k <= mz; ++k) {
                    const auto at = [&] { return ::testing::Message() << i << " " << j << " " << k; };
                    ASSERT_TRUE(in(st.VKR_uu(i, j, k), -80.0f, 80.0f)) << at() << " " << st.VKR_uu(i, j, k);
                    ASSERT_TRUE(in(st.VKR_vv(i, j, k), -80.0f, 80.0f)) << at() << " " << st.VKR_vv(i, j, k);
                    ASSERT_TRUE(in(st.VKR_tt(i, j, k), 200.0f, 310.0f)) << at() << " " << st.VKR_tt(i, j, k);
                    ASSERT_TRUE(in(st.VKR_pt(i, j, k), 250.0f, 600.0f)) << at() << " " << st.VKR_pt(i, j, k);
                    ASSERT_TRUE(in(st.VKR_qq(i, j, k), 0.0f, 0.03f)) << at() << " " << st.VKR_qq(i, j, k);
                    ASSERT_TRUE(in(st.VKR_rh(i, j, k), 0.0f, 1.1f)) << at() << " " << st.VKR_rh(i, j, k);
                    ASSERT_TRUE(in(st.VKR_pp(i, j, k), 1.0f, st.VKR_sp(i, j))) << at();
                    ASSERT_TRUE(in(st.VKR_zc(i, j, k), -5.0f, 0.0f)) << at();
                    ASSERT_TRUE(in(st.VKR_zz(i, j, k), st.VKR_sh(i, j), 30000.0f)) << at();
                    ASSERT_TRUE(std::isfinite(st.VKRtke(i, j, k)) && std::isfinite(st.VKR_qw(i, j, k)))
                        << at();
                    if (k > 1) {
                        ASSERT_LT(st.VKR_pp(i, j, k - 1), st.VKR_pp(i, j, k)) << at();
                        ASSERT_GT(st.VKR_zz(i, j, k - 1), st.VKR_zz(i, j, k)) << at();
                    }
                }
            }
        }
    }
    // Nested temperatures close to the generator's own at the nested pressures (the generator's
    // columns are standard atmospheres of their sea-level temperature and pressure), in the troposphere
    // above the terrain-following layer (no interpolation sees the tropopause's kink exactly).
    // Points within `margin` degrees of the coast, whose forcing columns mix the 3 K colder land
    // columns with the sea's, are left out.
    void expect_generator_temperatures(float tolerance, float margin) {
        const mkcase::Date d = mkcase::run_dates(options("ER5"))[0];
        for (int j = 1; j <= my; j += 8) {
            for (int i = 1; i <= mx; i += 5) {
                const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
                const bool l = mkcase::land(lon, lat);
                if (l != mkcase::land(lon - margin, lat) || l != mkcase::land(lon + margin, lat) ||
                    l != mkcase::land(lon, lat - margin) || l != mkcase::land(lon, lat + margin))
                    continue;
                const mkcase::Surface s = mkcase::surface(lon, lat, d);
                for (int k = 1; k <= mz; ++k) {
                    const float p = st.VKR_pp(i, j, k), T = mkcase::temperature(s, p);
                    if (p < st.VKR_sp(i, j) - 20.0f && T > 235.0f) {
                        ASSERT_NEAR(st.VKR_tt(i, j, k), T, tolerance) << i << " " << j << " " << k;
                    }
                }
            }
        }
    }
    void expect_finite_surface() {
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                ASSERT_TRUE(st.VKR_sp(i, j) > 60.0f && st.VKR_sp(i, j) < 106.0f) << i << " " << j;
                ASSERT_TRUE(st.VKR_st(i, j) > 230.0f && st.VKR_st(i, j) < 310.0f) << i << " " << j;
                ASSERT_TRUE(st.VKRsst(i, j) > 230.0f && st.VKRsst(i, j) < 310.0f) << i << " " << j;
                ASSERT_TRUE(st.VKRsic(i, j) >= 0.0f && st.VKRsic(i, j) <= 1.0f) << i << " " << j;
            }
        }
    }
};

TEST_F(CaseForcing, EcmwfFamilyFilesOfTheFullWindow) {
    mkcase::CaseOptions o = options("ER5");
    o.days = 0; // the first date alone: one full-size record
    mkcase::write_forcing(o);
    EXPECT_EQ(read_text_file(dir.file("LSCfil.dat")), "input/LSC/ER5_200001.nc\n");
    const std::string nc = dir.file("input/LSC/ER5_200001.nc");
    EXPECT_EQ(nc_dim_len(nc, "lon"), 1200u);
    EXPECT_EQ(nc_dim_len(nc, "lat"), 167u);
    EXPECT_EQ(nc_dim_len(nc, "lev"), 40u);
    EXPECT_EQ(nc_values(nc, "date"), std::vector<float>{10100});
    EXPECT_TRUE(nc_has_var(nc, "CLWC")); // an ECMWF reanalysis carries its cloud water in every run mode
    EXPECT_TRUE(nc_has_var(nc, "CIWC"));

    // Level pressures rise downward for the surface pressures of the case, the lowest at 0.995 ps.
    const std::vector<float> a = nc_values(nc, "CSTp"), b = nc_values(nc, "SIGp");
    for (float ps : {70000.0f, 105000.0f}) {
        for (std::size_t k = 1; k < a.size(); ++k)
            EXPECT_GT(a[k] + b[k] * ps, a[k - 1] + b[k - 1] * ps) << k;
        EXPECT_NEAR(a.back() + b.back() * ps, 0.995f * ps, 1.0f);
    }

    nested_grid("ER5");
    mkcase::write_zebgrd(o);
    first_date();
    EXPECT_EQ(st.LSCtim, 1);
    EXPECT_EQ(st.LSCni, 1200);
    EXPECT_EQ(st.LSCnj, 167);
    EXPECT_EQ(st.LSCnk, 40);
    expect_finite_surface();

    // On the Alpine ridge the nested surface lies at sea level, the forcing's some 2300 m above it.
    const int i = 49, j = 80; // 10 E, 46.38 N
    ASSERT_GT(st.INT_sh(i, j), 2000.0f);
    const double expected =
        st.INT_sp(i, j) * std::pow(1.0 + 0.0065 * st.INT_sh(i, j) / st.INT_st(i, j), 9.81 / (0.0065 * 287.0));
    EXPECT_NEAR(st.VKR_sp(i, j), expected, 2e-5 * expected);
    // Close to the generator's sea-level pressure there (the forcing's skin is not the air temperature).
    const mkcase::Surface s = mkcase::surface(10.0f, 46.38f, mkcase::run_dates(options("ER5"))[0]);
    EXPECT_NEAR(st.VKR_sp(i, j), s.P0, 0.01 * s.P0);
    expect_physical_atmosphere();

    // The same date on the case's own grid, with the 600 hPa correction and splines.
    case_grid("ER5");
    st.CORzz6 = true;
    st.VERint = 3;
    VKRint(st);
    expect_finite_surface();
    expect_physical_atmosphere();
    expect_generator_temperatures(0.2f, 0.5f);
    EXPECT_EQ(log().find("WARNING (VKRint)"), std::string::npos);
}

TEST_F(CaseForcing, NcepFamilyOnPressureLevels) {
    mkcase::write_forcing(options("NCP", 3));
    const std::string nc = dir.file("input/LSC/NCP_200001.nc");
    EXPECT_EQ(read_text_file(dir.file("LSCfil.dat")), "input/LSC/NCP_200001.nc\n");
    EXPECT_EQ(nc_dim_len(nc, "level"), 17u);
    EXPECT_EQ(nc_values(nc, "level").back(), 1000.0f);
    EXPECT_TRUE(nc_has_var(nc, "SST2"));
    EXPECT_TRUE(nc_has_var(nc, "CLWC")); // run mode 3 reads the condensed water
    EXPECT_EQ(nc_values(nc, "date"), (std::vector<float>{10100, 10106, 10112, 10118, 10200}));
    EXPECT_EQ(nc_values(nc, "DAY"), (std::vector<float>{1, 1, 1, 1, 2}));

    mkcase::write_zebgrd(options("NCP", 3));
    case_grid("NCP");
    st.RUNmod = 3;
    st.CORzz6 = true;
    st.CLDqv = true;
    st.VERint = 1;
    first_date();
    EXPECT_EQ(st.LSCcod.str(), "NCP");
    EXPECT_EQ(st.LSCni, 100);
    EXPECT_EQ(st.LSCnj, 56);
    EXPECT_EQ(st.LSCnk, 17);
    expect_finite_surface();
    expect_physical_atmosphere();
    expect_generator_temperatures(0.5f, 2.0f); // 17 levels, 1 degree apart
}

// Over the generator's mountains the NCEP family's lower pressure levels lie below the ground, and its
// lowest level, moved up to the surface pressure, holds the 1000 hPa values from under it: every date
// of the case with splines stays within 3 K (and 3 m/s) of the broken line.
TEST_F(CaseForcing, NcepSplineStaysNearTheBrokenLineOverMountains) {
    mkcase::write_forcing(options("NCP"));
    mkcase::write_zebgrd(options("NCP"));
    case_grid("NCP");
    const auto largest_difference = [](const Array3<float>& a, const Array3<float>& b) {
        float d = 0.0f;
        for (int k = 1; k <= mz; ++k)
            for (int j = 1; j <= my; ++j)
                for (int i = 1; i <= mx; ++i)
                    d = std::fmax(d, std::fabs(a(i, j, k) - b(i, j, k)));
        return d;
    };
    for (int hours = 0; hours <= 24; hours += 6) {
        std::vector<Array3<float>> linear;
        for (int order : {1, 3}) {
            int y = 2000, m = 1, d = 1 + hours / 24, h = hours % 24;
            DATcnv(st, y, m, d, h, st.DAT_H, true);
            st.VERint = order;
            LSCinp(st);
            VKRint(st);
            if (order == 1) {
                linear = {st.VKR_tt, st.VKR_uu, st.VKR_vv};
                continue;
            }
            EXPECT_LT(largest_difference(st.VKR_tt, linear[0]), 3.0f) << hours;
            EXPECT_LT(largest_difference(st.VKR_uu, linear[1]), 3.0f) << hours;
            EXPECT_LT(largest_difference(st.VKR_vv, linear[2]), 3.0f) << hours;
        }
    }
}

TEST_F(CaseForcing, OneFilePerMonthOfTheRun) {
    mkcase::CaseOptions o = options("NCP");
    o.days = 31; // to 1 February 00h
    mkcase::write_forcing(o);
    EXPECT_EQ(read_text_file(dir.file("LSCfil.dat")), "input/LSC/NCP_200001.nc\ninput/LSC/NCP_200002.nc\n");
    EXPECT_EQ(nc_dim_len(dir.file("input/LSC/NCP_200001.nc"), "time"), 124u);
    EXPECT_EQ(nc_values(dir.file("input/LSC/NCP_200002.nc"), "date"), std::vector<float>{20100});
    EXPECT_THROW(mkcase::write_forcing(options("XYZ")), std::runtime_error);
}

// The nested fields of the first date of the generator's curvilinear "ZEB" forcing on the case's own
// grid (Lambert, centred at 10 E), ground and surface types from the generator's coast and relief.
struct MovedCaseFields {
    Array2<float> sp{{mx, my}};
    Array3<float> tt{{mx, my, mz}}, uu{{mx, my, mz}}, vv{{mx, my, mz}};
    float lon_min = 0.0f, lon_max = 0.0f;
};

// The case run with every longitude `shift` degrees further east: the forcing's stored longitudes, the
// grid's centre and the ground under each nested point (taken from where the point lay before the move).
MovedCaseFields zeb_case_moved_by(const std::string& dir, float shift) {
    const std::string forcing = dir + "/input/LSC/ZEB_200001.nc";
    int id = -1, v = -1;
    EXPECT_EQ(nc_open(forcing.c_str(), NC_WRITE, &id), NC_NOERR);
    EXPECT_EQ(nc_inq_varid(id, "lon", &v), NC_NOERR);
    std::vector<float> lon(static_cast<std::size_t>(nc_dim_len(forcing, "x") * nc_dim_len(forcing, "y")));
    EXPECT_EQ(nc_get_var_float(id, v, lon.data()), NC_NOERR);
    for (float& x : lon)
        x += shift;
    EXPECT_EQ(nc_put_var_float(id, v, lon.data()), NC_NOERR);
    EXPECT_EQ(nc_close(id), NC_NOERR);
    std::vector<std::string> grd;
    std::ifstream in(dir + "/ZEBgrd.ctr");
    for (std::string l; std::getline(in, l);)
        grd.push_back(l);
    grd.at(6) = "  " + std::to_string(10.0f + shift) + "  | lon0 : longitude of the centre (deg E)";
    write_lines(dir + "/ZEBgrd.ctr", grd);

    auto owned = std::make_unique<State>();
    State& st = *owned;
    st.out.capture();
    st.LSCcod = "ZEB";
    st.VKRmod = "ZEB";
    st.HORint = 1;
    st.VERint = 1;
    st.LSCreg = false;
    ZEBhgd(st);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float lon0 = lon_difference(st.VKRlon(i, j), shift), lat = st.VKRlat(i, j);
            st.VKRsol(i, j) = mkcase::land(lon0, lat) ? 4 : 1;
            st.VKR_sh(i, j) = mkcase::surface_height(lon0, lat);
        }
    }
    int y = 2000, m = 1, d = 1, h = 0;
    DATcnv(st, y, m, d, h, st.DAT_H, true);
    LSCinp(st);
    VKRint(st);
    MovedCaseFields f;
    f.sp = st.VKR_sp;
    f.tt = st.VKR_tt;
    f.uu = st.VKR_uu;
    f.vv = st.VKR_vv;
    const auto [lo, hi] = std::minmax_element(st.VKRlon.begin(), st.VKRlon.end());
    f.lon_min = *lo;
    f.lon_max = *hi;
    return f;
}

// The case moved from 10 E to 180 E: the forcing stored from 130 to 229 E (folded by the reader to both
// sides of the date line) and a nested grid across it. Every nested point gets the inverse-distance mean
// of the same forcing points, so the fields are those of the unmoved case but for the rounding of the
// moved coordinates (which may let a point at a window's edge in or out).
TEST_F(CaseForcing, CurvilinearCaseMovedTo180GivesTheFieldsOfTheUnmovedCase) {
    mkcase::CaseOptions o = options("ZEB");
    o.days = 0;
    mkcase::write_forcing(o);
    mkcase::write_zebgrd(o);
    const MovedCaseFields here = zeb_case_moved_by(dir.path().string(), 0.0f);
    const MovedCaseFields moved = zeb_case_moved_by(dir.path().string(), 170.0f);
    // The grid's longitudes run on past 180 (155 .. 205); the forcing's are folded by its reader.
    ASSERT_LT(moved.lon_min, 160.0f);
    ASSERT_GT(moved.lon_max, 200.0f);
    float dsp = 0.0f, dtt = 0.0f, dwind = 0.0f;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            dsp = std::max(dsp, std::fabs(moved.sp(i, j) - here.sp(i, j)));
            for (int k = 1; k <= mz; ++k) {
                dtt = std::max(dtt, std::fabs(moved.tt(i, j, k) - here.tt(i, j, k)));
                dwind = std::max({dwind, std::fabs(moved.uu(i, j, k) - here.uu(i, j, k)),
                                  std::fabs(moved.vv(i, j, k) - here.vv(i, j, k))});
            }
        }
    }
    EXPECT_LT(dsp, 0.01f) << "kPa";
    EXPECT_LT(dtt, 0.05f) << "K";
    EXPECT_LT(dwind, 0.05f) << "m/s";
}

// The generator keeps its own saturation humidity; its humidities are the program's only if the two
// agree to the bit, over water and ice, on both sides of the triple point, and from the model top to
// the deepest surface pressure.
TEST(GeneratorSaturation, AgreesBitForBitWithTheNesting) {
    std::vector<float> temperatures;
    for (int t = 150; t <= 340; ++t)
        temperatures.push_back(static_cast<float>(t) + 0.37f);
    for (float t : {273.16f, std::nextafter(273.16f, 0.0f), std::nextafter(273.16f, 400.0f), 216.65f})
        temperatures.push_back(t);
    for (float T : temperatures) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(mkcase::esat(T)), std::bit_cast<std::uint32_t>(esat(T))) << T;
        for (float p : {0.01f, 1.0f, 25.0f, 50.5f, 85.0f, 101.3f, 108.0f})
            EXPECT_EQ(std::bit_cast<std::uint32_t>(mkcase::qsat(T, p)),
                      std::bit_cast<std::uint32_t>(qsat(T, p)))
                << T << " K, " << p << " kPa";
    }
}

} // namespace
} // namespace velkar::test
