// Level pressures and coordinates of the forcing families and the nested grid, hydrostatic heights.

#include <cmath>
#include <vector>

#include "forcing/LSCvar.hpp"
#include "forcing/VERgrd.hpp"
#include "forcing_test.hpp"
#include "netcdf/ZNread.hpp"

namespace velkar::test {
namespace {

constexpr float SENTINEL = -7.0f;

// A pressure-level file: "level" in hPa, top first, as the level loop counts.
void write_pressure_levels(const std::string& path, const std::vector<float>& hpa) {
    NcFixture(path).axis("level", hpa, "hPa").write();
}

class VerticalGrid : public ForcingTest {
protected:
    int open(const std::string& path) {
        Text<100> title;
        int id = -1;
        ZNropen(st, path, id, title);
        opened.push_back(id);
        return id;
    }
    ~VerticalGrid() override {
        for (int id : opened)
            nc_close(id);
    }
    void reset(int n) {
        p.assign(static_cast<std::size_t>(n), SENTINEL);
        x.assign(static_cast<std::size_t>(n), SENTINEL);
        sig.assign(static_cast<std::size_t>(n), SENTINEL);
        w1.assign(static_cast<std::size_t>(n), SENTINEL);
        w2 = w3 = w1;
    }
    void vergrd(std::string_view lsc, std::string_view vkr, int id, int klev, int nlev, float ps) {
        VERgrd(st, lsc, vkr, id, klev, nlev, ps, 0.0f, 0.0f, p, x, sig, w1, w2, w3);
    }
    // A file of each family with 4 levels (30 for the nested model's own): a.nc hybrid levels, p.nc
    // pressure levels, l.nc the LMD pressures, z.nc the nested model.
    void write_family_files() {
        ForcingFile f;
        f.write(dir.file("a.nc"));
        write_pressure_levels(dir.file("p.nc"), {10.0f, 500.0f, 925.0f, 1000.0f});
        ZebForcingFile z;
        z.write(dir.file("z.nc"));
        NcFixture(dir.file("l.nc"))
            .axis("x", {1.0f})
            .axis("y", {1.0f})
            .axis("lev", {0.1f, 0.5f, 0.9f, 0.95f})
            .record_axis("time_counter", {0.0f})
            .var("pres_nivs", {"lev"}, {1.0f, 2.0f, 3.0f, 4.0f})
            .var("pres", {"x", "y", "lev", "time_counter"}, {11007.0f, 52000.0f, 85000.0f, 97000.0f})
            .write();
    }
    std::vector<int> opened;
    std::vector<float> p, x, sig, w1, w2, w3;
};

TEST(VERhyb, CoordinateBendsInTheLowest20kPa) {
    const std::vector<float> p{80.0f, 90.0f, 100.0f};
    std::vector<float> x(3);
    VERhyb(2, 100.0f, p, x);
    EXPECT_FLOAT_EQ(x[0], std::log(80.0f / 105.0f));
    EXPECT_NEAR(x[1], std::log(90.0 / 105.0 + (5.0 / 105.0) * 0.25), 1e-6);
    EXPECT_EQ(x[2], 0.0f);
}

TEST_F(VerticalGrid, HybridLevelsAllAndOne) {
    ForcingFile f;
    f.write(dir.file("a.nc"));
    const int id = open(dir.file("a.nc"));
    reset(5);
    vergrd("ECM", "   ", id, 0, 4, 90.0f);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_FLOAT_EQ(p[k - 1], f.SIGp[k - 1] * 90.0f + f.CSTp[k - 1] * 0.001f) << k;
        EXPECT_NEAR(x[k - 1], coord(p[k - 1], 90.0), 1e-6) << k;
    }
    EXPECT_EQ(p[4], 90.0f);
    EXPECT_EQ(x[4], 0.0f);

    reset(5);
    vergrd("ECM", "   ", id, 2, 4, 80.0f);
    EXPECT_EQ(p, (std::vector<float>{SENTINEL, 0.3f * 80.0f + 5.0f, SENTINEL, SENTINEL, 80.0f}));
    EXPECT_EQ(x[0], SENTINEL);
    EXPECT_NEAR(x[1], coord(29.0, 80.0), 1e-6);
    EXPECT_EQ(x[2], SENTINEL);
    EXPECT_EQ(x[4], SENTINEL);

    reset(5);
    vergrd("ECM", "   ", id, 5, 4, 80.0f);
    EXPECT_EQ(p, (std::vector<float>{SENTINEL, SENTINEL, SENTINEL, SENTINEL, 80.0f}));
    EXPECT_EQ(x, (std::vector<float>{SENTINEL, SENTINEL, SENTINEL, SENTINEL, 0.0f}));
}

TEST_F(VerticalGrid, HybridCoefficientsOfTheFirstFileServeTheRun) {
    ForcingFile f;
    f.write(dir.file("a.nc"));
    ForcingFile g = f;
    g.CSTp = {0.0f, 0.0f, 0.0f, 0.0f};
    g.write(dir.file("b.nc"));
    reset(5);
    vergrd("ECM", "   ", open(dir.file("a.nc")), 0, 4, 100.0f);
    const std::vector<float> first = p;
    reset(5);
    vergrd("ECM", "   ", open(dir.file("b.nc")), 0, 4, 100.0f);
    EXPECT_EQ(p, first);
    // The climate-model routine keeps its own coefficients.
    reset(5);
    vergrd("GCM", "   ", open(dir.file("b.nc")), 0, 4, 100.0f);
    EXPECT_FLOAT_EQ(p[1], 30.0f);
}

TEST_F(VerticalGrid, PressureLevelsWithFixedOrSurfaceBottom) {
    write_pressure_levels(dir.file("p.nc"), {10.0f, 500.0f, 925.0f, 1000.0f});
    const int id = open(dir.file("p.nc"));
    reset(5);
    vergrd("ECP", "   ", id, 0, 4, 98.0f);
    EXPECT_EQ(p, (std::vector<float>{1.0f, 50.0f, 92.5f, 100.0f, 105.0f}));
    EXPECT_EQ(std::vector<float>(w1.begin(), w1.begin() + 4), (std::vector<float>{10, 500, 925, 1000}));
    EXPECT_NEAR(x[3], coord(100.0, 98.0), 1e-6); // below ground: above 0
    EXPECT_GT(x[3], 0.0f);
    EXPECT_NEAR(x[4], coord(105.0, 98.0), 1e-6);

    reset(5);
    vergrd("NCP", "   ", id, 0, 4, 98.0f);
    EXPECT_EQ(p, (std::vector<float>{1.0f, 50.0f, 92.5f, 98.0f, 98.0f}));
    EXPECT_EQ(x[3], 0.0f);
    EXPECT_EQ(x[4], 0.0f);

    // One level: pressures to it, coordinates one further (that entry keeps what it held).
    reset(5);
    vergrd("ECP", "   ", id, 2, 4, 98.0f);
    EXPECT_EQ(p, (std::vector<float>{1.0f, 50.0f, SENTINEL, SENTINEL, 105.0f}));
    EXPECT_NEAR(x[1], std::log(50.0 / 105.0), 1e-6);
    EXPECT_TRUE(std::isnan(x[2])); // the coordinate of the untouched -7
    EXPECT_EQ(x[3], SENTINEL);
}

TEST_F(VerticalGrid, LevelVariableIsReadOncePerOpenFile) {
    write_pressure_levels(dir.file("p.nc"), {10.0f, 500.0f, 925.0f, 1000.0f});
    const int id = open(dir.file("p.nc"));
    st.VERnew[0] = true;
    reset(5);
    vergrd("ECP", "   ", id, 0, 4, 100.0f);
    EXPECT_FALSE(st.VERnew[0]);
    // With the file closed, a further read would fail: the levels come from the store.
    nc_close(id);
    opened.clear();
    reset(5);
    vergrd("ECP", "   ", id, 0, 4, 100.0f);
    EXPECT_EQ(p[1], 50.0f);
    // A new date asks for the levels again.
    st.VERnew[0] = true;
    EXPECT_NE(stop_log([&] { vergrd("ECP", "   ", id, 0, 4, 100.0f); }).find("IN ROUTINE"),
              std::string::npos);
}

// A level count beyond the forcing arrays' 40 stops before any level is read, the routine's name apart
// from the words before it.
TEST_F(VerticalGrid, LevelCountBeyondTheForcingArraysStops) {
    write_family_files();
    for (const char* code : {"ECM", "ECP"}) {
        const int id = open(dir.file(std::string(code) == "ECM" ? "a.nc" : "p.nc"));
        reset(42);
        EXPECT_EQ(stop_log([&] { vergrd(code, "   ", id, 0, 41, 100.0f); }),
                  list_directed({"Wrong #levels in VERgrd", ":", 41}))
            << code;
    }
}

TEST_F(VerticalGrid, LmdColumnsTakeTheFirstPointsPressures) {
    NcFixture(dir.file("l.nc"))
        .axis("x", {1.0f, 2.0f})
        .axis("y", {1.0f})
        .axis("lev", {0.1f, 0.5f, 0.9f})
        .record_axis("time_counter", {0.0f, 1.0f})
        .var("pres_nivs", {"lev"}, {1.0f, 2.0f, 3.0f})
        .var("pres", {"x", "y", "lev", "time_counter"},
             field({2, 1, 3, 2},
                   [](int i, int, int k, int t) { return 10000.0f * k + 7.0f * i + 1000.0f * t; }))
        .write();
    const int id = open(dir.file("l.nc"));
    reset(4);
    vergrd("LMD", "   ", id, 0, 3, 95.0f);
    EXPECT_FLOAT_EQ(p[0], 11007.0f / 95.0f * 0.001f * 95.0f);
    EXPECT_FLOAT_EQ(p[2], 31007.0f / 95.0f * 0.001f * 95.0f);
    EXPECT_EQ(p[3], 95.0f);
    EXPECT_EQ(std::vector<float>(w1.begin(), w1.begin() + 3), (std::vector<float>{0.1f, 0.5f, 0.9f}));
    EXPECT_FLOAT_EQ(w2[1], 21007.0f / 95.0f);
}

TEST_F(VerticalGrid, DispatchByExactCode) {
    reset(31);
    vergrd("ER5", "   ", -1, 0, 40, 100.0f); // a raw code: nothing
    EXPECT_EQ(p[0], SENTINEL);

    write_zebgrd_ctr();
    vergrd("   ", "Z2D", -1, 0, 30, 95.0f);
    EXPECT_EQ(p[30], 95.0f);
    EXPECT_EQ(x[30], 0.0f);
    EXPECT_GT(sig[29], 0.99f);
    EXPECT_NEAR(p[29], 0.01f + sig[29] * (95.0f - 0.01f), 1e-4);

    const std::string out = stop_log([&] { vergrd("   ", "GRA", -1, 0, 30, 95.0f); });
    EXPECT_EQ(out, list_lines({{},
                               {"GRADS output grid is valid only with 12 vertical"},
                               {"levels. Please set mz=12 in VKRdim.inc"},
                               {},
                               {"--> STOP in GRAvgd"},
                               {}}));
}

TEST(VERhyd, DryIsentropicColumnAndLevelBelowGround) {
    constexpr int nl = 3;
    Array3<float> A{{1, 1, nl}}, q{{1, 1, nl}}, p{{1, 1, nl}}, z{{1, 1, nl}};
    Array2<float> zs{{1, 1}}, ps{{1, 1}};
    zs(1, 1) = 200.0f;
    ps(1, 1) = 95.0f;
    A.fill(300.0f);
    p(1, 1, 1) = 50.0f;
    p(1, 1, 2) = 97.0f; // below the surface and below the level under it
    p(1, 1, 3) = 90.0f;
    VERhyd(A, q, zs, ps, p, THETA_TO_T, 1, 1, nl, z);
    const auto dz = [](double pa, double pb) {
        return 300.0 * 0.2680896 * 1004.0 * (std::pow(pa, 0.28586) - std::pow(pb, 0.28586)) / 9.81;
    };
    EXPECT_NEAR(z(1, 1, 3), 200.0 + dz(95, 90), 0.01);
    EXPECT_EQ(z(1, 1, 2), z(1, 1, 3));
    EXPECT_NEAR(z(1, 1, 1), 200.0 + dz(95, 50), 0.05);
}

// The pressure of one forcing level for a column, as the level loop takes it, is element k of the
// column's profile, for every family.
TEST_F(VerticalGrid, OneLevelOfAColumnIsThatLevelOfItsProfile) {
    write_family_files();
    struct Case {
        const char *code, *file;
        int nlev;
    };
    for (const Case& c : {Case{"ECM", "a.nc", 4}, Case{"GCM", "a.nc", 4}, Case{"ECP", "p.nc", 4},
                          Case{"NCP", "p.nc", 4}, Case{"LMD", "l.nc", 4}, Case{"ZEB", "z.nc", 30}}) {
        const int id = open(dir.file(c.file));
        st.VERnew[0] = true;
        std::vector<float> lsig(LSCmz);
        for (int k = 1; k <= c.nlev; ++k) {
            ForcingLevel level(st, c.code, id, k, c.nlev, lsig);
            for (float ps : {97.3f, 81.0f}) {
                reset(c.nlev + 1);
                vergrd(c.code, "   ", id, 0, c.nlev, ps);
                EXPECT_EQ(level(ps), p[static_cast<std::size_t>(k - 1)]) << c.code << " " << k << " " << ps;
            }
        }
    }
}

// The whole column of a forcing family or of the nested levels worked out from what VERgrd keeps
// (as the threads of the vertical step do) is VERgrd's column to the bit; the forcing that is the
// nested model, and nested levels not built yet, are left to VERgrd.
TEST_F(VerticalGrid, ColumnFormulasGiveTheColumnsOfVERgrd) {
    write_family_files();
    struct Case {
        const char *code, *file;
        int nlev;
        bool formula;
    };
    const auto same_column = [&](const auto& column, int n, float ps, const std::string& what) {
        std::vector<float> pf(static_cast<std::size_t>(n + 1)), xf = pf;
        column(ps, pf, xf);
        for (std::size_t k = 0; k <= static_cast<std::size_t>(n); ++k) {
            EXPECT_EQ(pf[k], p[k]) << what << " p " << k + 1;
            EXPECT_EQ(xf[k], x[k]) << what << " x " << k + 1;
        }
    };
    for (const Case& c :
         {Case{"ECM", "a.nc", 4, true}, Case{"GCM", "a.nc", 4, true}, Case{"ECP", "p.nc", 4, true},
          Case{"NCP", "p.nc", 4, true}, Case{"LMD", "l.nc", 4, true}, Case{"ZEB", "z.nc", 30, false}}) {
        const int id = open(dir.file(c.file));
        st.VERnew[0] = true;
        std::vector<float> lsig(LSCmz);
        reset(c.nlev + 1);
        vergrd(c.code, "   ", id, 0, c.nlev, 97.3f); // reads the family's levels
        const ForcingColumn column(st, c.code, id, c.nlev, lsig);
        ASSERT_EQ(column.formula(), c.formula) << c.code;
        if (!c.formula)
            continue;
        for (float ps : {97.3f, 81.0f, 55.5f}) {
            reset(c.nlev + 1);
            vergrd(c.code, "   ", id, 0, c.nlev, ps);
            same_column(column, c.nlev, ps, c.code);
        }
    }
    write_zebgrd_ctr();
    EXPECT_FALSE(NestedLevels(st, "ZEB").formula()); // built at VERgrd's first call
    reset(mz + 1);
    vergrd("   ", "ZEB", 0, 0, mz, 97.3f);
    for (const char* code : {"ZEB", "Z2D"}) {
        const NestedLevels nested(st, code);
        ASSERT_TRUE(nested.formula()) << code;
        for (float ps : {97.3f, 81.0f, 55.5f}) {
            reset(mz + 1);
            vergrd("   ", code, 0, 0, mz, ps);
            same_column(nested, mz, ps, code);
        }
    }
    EXPECT_FALSE(NestedLevels(st, "GRA").formula());
}

} // namespace
} // namespace velkar::test
