// GlobCover land cover: the legend, the classification of hand-made pixel counts, and GLOcov on
// full-size global maps (netCDF-4, chunked, only the pixels around the test grid written) against a
// pixel-by-pixel count of every box made here from the same map formulas (wrap round the globe, rows
// clamped at the pole, boxes grown over water, the date-line default), hand-built boxes at chosen
// points (a tenth of ice), boxes that find nothing, the titles, the Greenland hook and the failures.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "landcover_test.hpp"
#include "support/tmpdir.hpp"
#include "surface/GLOcov.hpp"
#include "topo_test.hpp"

namespace velkar {
namespace {

using test::log_lines;
using test::run_to_stop;
using test::topo_state;

constexpr int GC_NO_DATA = 230, GC_WATER = 210;

// ---------------------------------------------------------------------------------------------------
// Legend and classification of counts

TEST(GlobCoverLegend, CodesGiveTheirClassesAndSignedBytesWrap) {
    const std::pair<int, int> legend[] = {{11, 0},   {14, 1},  {20, 2},  {30, 3},  {40, 9},  {50, 9},
                                          {60, 8},   {70, 12}, {90, 11}, {100, 7}, {110, 6}, {120, 5},
                                          {130, 10}, {140, 5}, {150, 4}, {160, 7}, {170, 9}, {180, 5},
                                          {190, 13}, {200, 0}, {220, 0}};
    for (const auto& [code, cls] : legend) {
        EXPECT_EQ(globcover_class(code), cls) << code;
        if (code > 127) {
            EXPECT_EQ(globcover_class(code - 256), cls) << code << " as a signed byte";
        }
    }
    for (const int code : {0, 1, 12, 210, 230, 255, 210 - 256, 230 - 256, -1})
        EXPECT_EQ(globcover_class(code), std::nullopt) << code;
}

class GlobCoverPoint : public testing::Test {
protected:
    GlobCoverPoint() {
        st_->VKRlmx.fill(7.5f);
        st_->VKRice.fill(-1.0f);
    }
    // The counts of classes -1 .. 13 given as (class, pixels).
    void classify(std::initializer_list<std::pair<int, int>> counts, bool ice_region = false) {
        GlobCoverCounts c;
        for (const auto& [cls, n] : counts)
            c[cls] = n;
        globcover_point(*st_, 3, 4, c, ice_region);
    }
    void expect_slots(int svt1, float srf1, float srf2, float lai1, float ice) {
        EXPECT_EQ(st_->VKRsvt(3, 4, 1), svt1);
        EXPECT_EQ(st_->VKRsvt(3, 4, 2), 1);
        EXPECT_FLOAT_EQ(st_->VKRsrf(3, 4, 1), srf1);
        EXPECT_FLOAT_EQ(st_->VKRsrf(3, 4, 2), srf2);
        EXPECT_FLOAT_EQ(st_->VKRvfr(3, 4, 2), srf2);
        EXPECT_EQ(st_->VKRveg(3, 4, 2), 1);
        EXPECT_FLOAT_EQ(st_->VKRlai(3, 4, 1), lai1);
        EXPECT_FLOAT_EQ(st_->VKRlmx(3, 4, 1), lai1);
        EXPECT_FLOAT_EQ(st_->VKRlai(3, 4, 2), 0.6f);
        EXPECT_FLOAT_EQ(st_->VKRice(3, 4), ice);
        EXPECT_EQ(st_->VKRglf(3, 4, 1), 1.0f);
        EXPECT_EQ(st_->VKRglf(3, 4, 2), 1.0f);
    }
    std::unique_ptr<State> st_ = topo_state();
};

TEST_F(GlobCoverPoint, RainFedCroplandAloneGivesUrbanWithNothingAndKeepsItsLeafArea) {
    // Class 1 is never slot 1: every candidate has 0 pixels and the last, urban, wins the tie.
    classify({{1, 40}});
    expect_slots(13, 0.0f, 100.0f, 7.5f, 0.0f);
}

TEST_F(GlobCoverPoint, DominantClassBelowTenPercentLeavesThePointToClassOne) {
    classify({{9, 9}, {1, 91}});
    expect_slots(9, 0.0f, 100.0f, 6.0f, 0.0f);
    classify({{9, 10}, {1, 90}});
    expect_slots(9, 10.0f, 90.0f, 6.0f, 0.0f);
}

TEST_F(GlobCoverPoint, TiesGoToTheHigherClassAndBareSoilCompetes) {
    classify({{5, 30}, {9, 30}, {1, 40}});
    expect_slots(9, 30.0f, 70.0f, 6.0f, 0.0f);
    classify({{0, 60}, {2, 40}});
    expect_slots(0, 60.0f, 40.0f, 0.0f, 0.0f);
    classify({{0, 50}, {2, 50}});
    expect_slots(2, 50.0f, 50.0f, 0.9f, 0.0f);
    // A share that is not a whole number stays as it is; urban keeps the largest leaf area it had.
    st_->VKRlmx(3, 4, 1) = 7.5f;
    classify({{12, 42}, {13, 49}});
    expect_slots(13, 100.0f * 49.0f / 91.0f, 100.0f - 100.0f * 49.0f / 91.0f, 7.5f, 0.0f);
}

TEST_F(GlobCoverPoint, IceAboveATenthOfTheCountedPixelsMakesAnIcePoint) {
    classify({{-1, 11}, {9, 89}}, true);
    expect_slots(-1, 11.0f, 89.0f, 0.0f, 11.0f);
    // Even below 10 % of the point ice keeps its share.
    classify({{-1, 4}, {9, 26}}, true);
    expect_slots(-1, 100.0f * 4.0f / 30.0f, 100.0f - 100.0f * 4.0f / 30.0f, 0.0f, 100.0f * 4.0f / 30.0f);
    // Exactly a tenth stays land.
    classify({{-1, 3}, {9, 27}}, true);
    expect_slots(9, 90.0f, 10.0f, 6.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// Full-size maps

constexpr int GNX = GLOBCOVER_NX, GNY = GLOBCOVER_NY;

struct Block {
    int c0, r0, nc, nr; // first column and row (from 1) and extents
    bool holds(int c, int r) const { return c >= c0 && c < c0 + nc && r >= r0 && r < r0 + nr; }
};

using GlobalPixelValue = std::function<float(int c, int r)>;

// A global (x, y) field in netCDF-4 chunks, deflated: value(c, r) in the blocks, `fill` elsewhere. The
// map is written as signed bytes (a code above 127 stored as code - 256), the mask as floats.
void write_global(const std::string& path, const char* name, nc_type type, float fill,
                  const std::vector<Block>& blocks, const GlobalPixelValue& value) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    NcWriter nc(path, NC_NETCDF4);
    const int dy = nc.dim("y", GNY);
    const int dx = nc.dim("x", GNX);
    const int v = nc.var(name, type, {dy, dx});
    nc.chunking(v, {256, 256});
    nc.deflate(v, true, 1);
    auto as_byte = [](float f) {
        const int k = static_cast<int>(f);
        return static_cast<signed char>(k > 127 ? k - 256 : k);
    };
    if (type == NC_BYTE) {
        const signed char f = as_byte(fill);
        nc.check(nc_def_var_fill(nc.id(), v, 0, &f), "fill");
    } else {
        nc.fill_value(v, fill);
    }
    nc.end_definitions();
    for (const Block& b : blocks) {
        std::vector<signed char> bytes;
        std::vector<float> floats;
        for (int r = b.r0; r < b.r0 + b.nr; ++r)
            for (int c = b.c0; c < b.c0 + b.nc; ++c) {
                if (type == NC_BYTE)
                    bytes.push_back(as_byte(value(c, r)));
                else
                    floats.push_back(value(c, r));
            }
        const std::vector<std::size_t> start{static_cast<std::size_t>(b.r0 - 1),
                                             static_cast<std::size_t>(b.c0 - 1)};
        const std::vector<std::size_t> count{static_cast<std::size_t>(b.nr), static_cast<std::size_t>(b.nc)};
        if (type == NC_BYTE)
            nc.put_raw(v, start, count, bytes.data());
        else
            nc.put(v, start, count, floats.data());
    }
    nc.close();
}

// A map as the test knows it: what each pixel holds, the fill value outside the written blocks.
struct GlobalField {
    std::vector<Block> blocks;
    GlobalPixelValue value;
    float fill;
    float at(int c, int r) const {
        for (const Block& b : blocks)
            if (b.holds(c, r))
                return value(c, r);
        return fill;
    }
};

void write_map(const GlobalField& m) {
    write_global(std::string(GLOBCOVER_FILE), "Band1", NC_BYTE, m.fill, m.blocks, m.value);
}
void write_mask(const GlobalField& m) {
    write_global(std::string(GLOBCOVER_ICE_FILE), "MASK", NC_FLOAT, m.fill, m.blocks, m.value);
}

// The box counted pixel by pixel: columns round the globe and into the map, rows into the map.
GlobCoverCounts count_box(const GlobalField& map, const GlobalField* mask, int ic, int jc, int hx, int hy) {
    GlobCoverCounts n;
    for (int c = ic - hx; c <= ic + hx; ++c) {
        int cc = c <= 0 ? c + GNX : c > GNX ? c - GNX : c;
        cc = std::clamp(cc, 1, GNX);
        for (int r = jc - hy; r <= jc + hy; ++r) {
            const int rr = std::clamp(r, 1, GNY);
            if (mask && mask->at(cc, rr) > 0.0f) {
                ++n[-1];
                continue;
            }
            if (const auto cls = globcover_class(static_cast<int>(map.at(cc, rr))))
                ++n[*cls];
        }
    }
    return n;
}

// The whole routine done the plain way into `ref`: the carried half-width and its default, the boxes
// grown by half (a half-width of 0 to 1) until they count a pixel or both half-widths pass 600.
void reference_land_cover(State& ref, const GlobalField& map, const GlobalField* mask) {
    float X = 0.0f, D = 5.0f;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (ref.VKRsol(i, j) < 3) {
                ref.VKRsvt(i, j, 2) = 0;
                ref.VKRsrf(i, j, 2) = 100.0f;
                ref.VKRveg(i, j, 2) = -1;
                ref.VKRvfr(i, j, 2) = 100.0f;
                for (int k = 1; k <= 2; ++k)
                    ref.VKRlai(i, j, k) = ref.VKRglf(i, j, k) = 0.0f;
                D = X;
                continue;
            }
            float dlon = 0.0f, dlat = 0.0f;
            const int ni[4] = {i, i, std::min(i + 1, mx), std::max(i - 1, 1)};
            const int nj[4] = {std::max(j - 1, 1), std::min(j + 1, my), j, j};
            for (int n = 0; n < 4; ++n) {
                dlon = std::max(dlon, std::fabs(ref.VKRlon(i, j) - ref.VKRlon(ni[n], nj[n])));
                dlat = std::max(dlat, std::fabs(ref.VKRlat(i, j) - ref.VKRlat(ni[n], nj[n])));
            }
            X = dlon < 50.0f ? dlon / 0.01666666f : D;
            float Y = dlat / 0.01666666f;
            const int ic = static_cast<int>(std::lround((ref.VKRlon(i, j) + 180.0f) / 0.00833333f));
            const int jc = static_cast<int>(std::lround((ref.VKRlat(i, j) + 90.0f) / 0.00833333f));
            GlobCoverCounts n;
            for (;;) {
                const int hx = static_cast<int>(std::lround(X)), hy = static_cast<int>(std::lround(Y));
                n = count_box(map, mask, ic, jc, hx, hy);
                X *= 1.5f;
                Y *= 1.5f;
                if (n.total() > 0 || (hx > 600 && hy > 600))
                    break;
                X = std::lround(X) == 0 ? 1.0f : X;
                Y = std::lround(Y) == 0 ? 1.0f : Y;
            }
            if (n.total() == 0)
                continue;
            if (ref.VKRsol(i, j) == 3)
                ref.VKRsol(i, j) = 4;
            globcover_point(ref, i, j, n, mask != nullptr);
        }
    }
}

// Earlier values that every member GLOcov writes starts from, so that a value left alone shows.
void earlier_land_cover(State& st, const std::function<int(int, int)>& sol) {
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            st.VKRsol(i, j) = sol(i, j);
            st.VKRice(i, j) = 44.0f;
            for (int k = 1; k <= 2; ++k) {
                st.VKRsvt(i, j, k) = 7;
                st.VKRsrf(i, j, k) = 33.0f;
                st.VKRvfr(i, j, k) = 22.0f;
                st.VKRveg(i, j, k) = 5;
                st.VKRlai(i, j, k) = 1.5f;
                st.VKRglf(i, j, k) = 0.5f;
                st.VKRlmx(i, j, k) = 2.5f + static_cast<float>(i % 3);
            }
        }
}

void expect_same_land_cover(const State& st, const State& ref) {
    int differ = 0;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            bool same = st.VKRsol(i, j) == ref.VKRsol(i, j) && st.VKRice(i, j) == ref.VKRice(i, j);
            for (int k = 1; k <= 2; ++k)
                same =
                    same && st.VKRsvt(i, j, k) == ref.VKRsvt(i, j, k) &&
                    st.VKRsrf(i, j, k) == ref.VKRsrf(i, j, k) && st.VKRvfr(i, j, k) == ref.VKRvfr(i, j, k) &&
                    st.VKRveg(i, j, k) == ref.VKRveg(i, j, k) && st.VKRlai(i, j, k) == ref.VKRlai(i, j, k) &&
                    st.VKRglf(i, j, k) == ref.VKRglf(i, j, k) && st.VKRlmx(i, j, k) == ref.VKRlmx(i, j, k);
            if (!same && ++differ <= 5)
                ADD_FAILURE() << "point " << i << ", " << j << ": class " << st.VKRsvt(i, j, 1) << " "
                              << st.VKRsrf(i, j, 1) << " %, expected " << ref.VKRsvt(i, j, 1) << " "
                              << ref.VKRsrf(i, j, 1) << " %";
        }
    EXPECT_EQ(differ, 0);
}

// Codes of the test maps: patches of every kind of code, mixed within a box, with patches of water
// 40 pixels wide that boxes must grow out of.
constexpr int MIXED_CODES[] = {11,  14,  20,  30,  40,  50,  60,  70,  90,  100, 110, 120,
                               130, 140, 150, 160, 170, 180, 190, 200, 220, 230, 12,  14};
float mixed_code(int c, int r) {
    if ((c / 40 + r / 40) % 6 == 0)
        return static_cast<float>(GC_WATER);
    const int k = (c / 11) * 7 + (r / 6) * 5 + ((c * r) % 7 == 0 ? 1 : 0);
    return static_cast<float>(MIXED_CODES[static_cast<std::size_t>(k % 24)]);
}

// Column and row (from 1) of a longitude and latitude, as the map's formulas place them.
int column_of(double lon) {
    return static_cast<int>(std::lround((lon + 180.0) * 120.0));
}
int row_of(double lat) {
    return static_cast<int>(std::lround((lat + 90.0) * 120.0));
}

// Pixels of the map from lon0 .. lon1, lat0 .. lat1 (degrees, within one turn of the globe).
Block block_of(double lon0, double lon1, double lat0, double lat1) {
    const int c0 = std::max(1, column_of(lon0)), r0 = std::max(1, row_of(lat0));
    return {c0, r0, std::min(GNX, column_of(lon1)) - c0 + 1, std::min(GNY, row_of(lat1)) - r0 + 1};
}

class GlobCoverRun : public testing::Test {
protected:
    GlobCoverRun() : cwd_(dir_.path()) {}
    test::ScratchDir dir_;
    test::ScopedCwd cwd_;
    std::unique_ptr<State> st_ = topo_state();
    std::unique_ptr<State> ref_ = topo_state();

    void grid(float lon0, float dlon, float lat0, float dlat) {
        test::regular_nested_grid(*st_, lon0, dlon, lat0, dlat);
        test::regular_nested_grid(*ref_, lon0, dlon, lat0, dlat);
    }
    void earlier(const std::function<int(int, int)>& sol) {
        earlier_land_cover(*st_, sol);
        earlier_land_cover(*ref_, sol);
    }
    // The log of the titles and the row numbers.
    static std::string titles_and_rows(bool ice) {
        std::string s = log_lines({{"GlobCover V.2.2 Land Cover"}, {std::string(26, '~')}, {" "}});
        if (ice)
            s += log_lines(
                {{"Ice mask ESA CCI Land Cover User Tool (v.3.10)"}, {std::string(46, '~')}, {" "}});
        for (int j = 1; j <= my; ++j)
            s += format_values("(I4,$)", {j});
        return s;
    }
};

// Every surface type and a map of mixed codes with patches of water: each point as the plain count of
// its box gives it; water and sea ice get the non-land values, land ice becomes land, type 5 stays.
TEST_F(GlobCoverRun, MidLatitudePointsTakeTheClassesOfTheirBoxes) {
    grid(10.0f, 0.1f, 45.0f, 0.05f);
    earlier([](int i, int j) { return 1 + (i * 7 + j * 3) % 5; });
    const GlobalField map{{block_of(9.0, 20.5, 44.0, 54.5)}, mixed_code, GC_NO_DATA};
    write_map(map);

    GLOcov(*st_);
    reference_land_cover(*ref_, map, nullptr);
    expect_same_land_cover(*st_, *ref_);
    EXPECT_EQ(st_->out.captured(), titles_and_rows(false));
    // The test's map gives every class somewhere, and land ice became land.
    std::vector<int> seen(15, 0);
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            EXPECT_NE(st_->VKRsol(i, j), 3);
            if (st_->VKRsol(i, j) >= 3)
                ++seen[static_cast<std::size_t>(st_->VKRsvt(i, j, 1) + 1)];
        }
    for (const int c : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
        EXPECT_GT(seen[static_cast<std::size_t>(c + 1)], 0) << "class " << c;
}

// Near the pole at the date line: boxes wrap round the globe (longitudes past 180 as well as folded
// ones, whose jump of 360 degrees takes the carried default) and stop at the map's last row.
TEST_F(GlobCoverRun, BoxesWrapAtTheDateLineAndStopAtThePole) {
    const GlobalField map{
        {block_of(-180.0, 6.0, 80.0, 90.0), block_of(174.0, 180.0, 80.0, 90.0)}, mixed_code, GC_NO_DATA};
    write_map(map);
    for (const bool fold : {false, true}) {
        SCOPED_TRACE(fold ? "folded longitudes" : "longitudes past 180");
        st_ = topo_state();
        ref_ = topo_state();
        grid(175.05f, 0.1f, 81.85f, 0.05f);
        if (fold)
            for (State* s : {st_.get(), ref_.get()})
                for (float& lon : s->VKRlon)
                    if (lon >= 180.0f)
                        lon -= 360.0f;
        // Land in the columns about the date line (column 51 is the first past it), some water among it.
        earlier([](int i, int j) { return i < 40 || i > 62 || (i + 2 * j) % 9 == 0 ? 1 : 4; });
        GLOcov(*st_);
        reference_land_cover(*ref_, map, nullptr);
        expect_same_land_cover(*st_, *ref_);
    }
}

// The ice mask of "GRD" runs, as floats: any value above 0 is ice, whatever the code beneath.
TEST_F(GlobCoverRun, IceMaskPixelsCountAsIce) {
    grid(10.0f, 0.1f, 45.0f, 0.05f);
    earlier([](int i, int j) { return (i + j) % 7 == 0 ? 1 : 4; });
    st_->REGcod = ref_->REGcod = "GRD";
    st_->REGpol = ref_->REGpol = "ANT"; // the Greenland hook is not called
    const GlobalField map{{block_of(9.0, 20.5, 44.0, 54.5)}, mixed_code, GC_NO_DATA};
    // Ice in patches of 30 columns by 20 rows, one in four, and values from 0.25 to 1.
    const GlobalField mask{{block_of(9.0, 20.5, 44.0, 54.5)},
                           [](int c, int r) {
                               return (c / 30 + r / 20) % 4 == 0 ? 0.25f * static_cast<float>(1 + c % 4)
                                                                 : 0.0f;
                           },
                           0.0f};
    write_map(map);
    write_mask(mask);

    GLOcov(*st_);
    reference_land_cover(*ref_, map, &mask);
    expect_same_land_cover(*st_, *ref_);
    EXPECT_EQ(st_->out.captured(), titles_and_rows(true));
    int ice = 0;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            ice += st_->VKRsvt(i, j, 1) == -1 ? 1 : 0;
    EXPECT_GT(ice, 100);
}

// Two chosen points with boxes of 13 x 7 pixels built by hand: 61 water pixels and 30 counted ones,
// of which 3 (a tenth: land) or 4 (ice) under the ice mask.
TEST_F(GlobCoverRun, ATenthOfIceStaysLandAndMoreIsIce) {
    grid(10.0f, 0.1f, 45.0f, 0.05f);
    earlier([](int i, int j) { return (i == 20 || i == 40) && j == 20 ? 4 : 1; });
    st_->REGcod = "GRD";
    struct Box {
        int ic, jc, ice;
    };
    std::vector<Box> boxes;
    for (const auto& [i, ice] : {std::pair{20, 3}, std::pair{40, 4}}) {
        const int ic = static_cast<int>(std::lround((st_->VKRlon(i, 20) + 180.0f) / 0.00833333f));
        const int jc = static_cast<int>(std::lround((st_->VKRlat(i, 20) + 90.0f) / 0.00833333f));
        const float dlon = std::fabs(st_->VKRlon(i + 1, 20) - st_->VKRlon(i, 20));
        const float dlat = std::fabs(st_->VKRlat(i, 21) - st_->VKRlat(i, 20));
        ASSERT_EQ(std::lround(dlon / 0.01666666f), 6);
        ASSERT_EQ(std::lround(dlat / 0.01666666f), 3);
        boxes.push_back({ic, jc, ice});
    }
    // Pixel k = 0 .. 90 of a box, rows from the south, columns from the west.
    auto pixel_of_box = [&](int c, int r, const Box*& in) {
        for (const Box& b : boxes)
            if (std::abs(c - b.ic) <= 6 && std::abs(r - b.jc) <= 3) {
                in = &b;
                return (r - b.jc + 3) * 13 + (c - b.ic + 6);
            }
        in = nullptr;
        return -1;
    };
    const std::vector<Block> area{block_of(9.0, 20.5, 44.0, 54.5)};
    write_map({area,
               [&](int c, int r) {
                   const Box* b = nullptr;
                   const int k = pixel_of_box(c, r, b);
                   return static_cast<float>(b && k < 61 ? GC_WATER : 40);
               },
               GC_NO_DATA});
    write_mask({area,
                [&](int c, int r) {
                    const Box* b = nullptr;
                    const int k = pixel_of_box(c, r, b);
                    return b && k >= 91 - b->ice ? 1.0f : 0.0f;
                },
                0.0f});

    GLOcov(*st_);
    EXPECT_EQ(st_->VKRsvt(20, 20, 1), 9);
    EXPECT_FLOAT_EQ(st_->VKRsrf(20, 20, 1), 90.0f);
    EXPECT_EQ(st_->VKRice(20, 20), 0.0f);
    EXPECT_EQ(st_->VKRsvt(40, 20, 1), -1);
    EXPECT_FLOAT_EQ(st_->VKRsrf(40, 20, 1), 100.0f * 4.0f / 30.0f);
    EXPECT_FLOAT_EQ(st_->VKRice(40, 20), 100.0f * 4.0f / 30.0f);
    EXPECT_EQ(st_->VKRlai(40, 20, 1), 0.0f);
    EXPECT_FLOAT_EQ(st_->VKRlai(40, 20, 2), 0.6f);
}

// Land points with only no-data pixels for more than 600 pixels around: the boxes give up and the
// points keep everything, land ice included; one note counts them after the row numbers.
TEST_F(GlobCoverRun, PointsWithoutPixelsKeepTheirLandCoverAndAreCounted) {
    grid(10.0f, 0.1f, 45.0f, 0.05f);
    earlier([](int i, int j) { return (i == 30 && j == 30) ? 3 : (i == 60 && j == 100) ? 4 : 1; });
    // Pixels only far away (40 E), the rest no data; the point at 60, 100 has water nearer than that.
    const std::vector<Block> far{block_of(40.0, 41.0, 44.0, 45.0), block_of(15.0, 16.0, 49.8, 50.2)};
    write_map({far, [](int c, int) { return static_cast<float>(c < column_of(20.0) ? GC_WATER : 40); },
               GC_NO_DATA});

    GLOcov(*st_);
    for (const auto& [i, j, sol] : {std::tuple{30, 30, 3}, std::tuple{60, 100, 4}}) {
        EXPECT_EQ(st_->VKRsol(i, j), sol);
        EXPECT_EQ(st_->VKRsvt(i, j, 1), 7);
        EXPECT_EQ(st_->VKRsvt(i, j, 2), 7);
        EXPECT_EQ(st_->VKRsrf(i, j, 1), 33.0f);
        EXPECT_EQ(st_->VKRice(i, j), 44.0f);
        EXPECT_EQ(st_->VKRlai(i, j, 2), 1.5f);
    }
    EXPECT_EQ(st_->out.captured(),
              titles_and_rows(false) + "\n" +
                  log_lines({{"Note : GLOcov: 2 points without a counted GlobCover pixel within 600 pixels "
                              "keep their earlier land cover"}}));
}

// A box grows by half at each empty count: the nearest pixels, 546 pixels east of the point, are
// found by the box of half-width 778, which follows 519.
TEST_F(GlobCoverRun, BoxesGrowUntilTheyFindPixelsFarAway) {
    grid(10.0f, 0.1f, 45.0f, 0.05f);
    earlier([](int i, int j) { return i == 90 && j == 10 ? 4 : 1; });
    ASSERT_FLOAT_EQ(st_->VKRlon(90, 10), 18.9f);
    write_map({{block_of(18.9 + 4.55, 18.9 + 4.7, 45.4, 45.5)}, [](int, int) { return 70.0f; }, GC_NO_DATA});
    GLOcov(*st_);
    EXPECT_EQ(st_->VKRsvt(90, 10, 1), 12);
    EXPECT_EQ(st_->VKRsrf(90, 10, 1), 100.0f);
    EXPECT_EQ(st_->out.captured().find("Note"), std::string::npos);
}

// Neighbours at the same place give half-widths of 0, which would never grow by half (the box would
// be read again for ever): they grow to 1, then on by half (1.5 rounds to 2, 2.25 to 2, 3.375 to 3),
// so the box of 7 x 7 pixels is the first to reach past the water within 2 pixels of the point.
TEST_F(GlobCoverRun, HalfWidthsOfZeroGrowToOne) {
    grid(10.0f, 0.0f, 45.0f, 0.0f);
    earlier([](int i, int j) { return i == 1 && j == 1 ? 4 : 1; });
    const int ic = static_cast<int>(std::lround((st_->VKRlon(1, 1) + 180.0f) / 0.00833333f));
    const int jc = static_cast<int>(std::lround((st_->VKRlat(1, 1) + 90.0f) / 0.00833333f));
    write_map({{{ic - 10, jc - 10, 21, 21}},
               [&](int c, int r) {
                   return static_cast<float>(std::abs(c - ic) <= 2 && std::abs(r - jc) <= 2 ? GC_WATER : 70);
               },
               GC_NO_DATA});
    GLOcov(*st_);
    EXPECT_EQ(st_->VKRsvt(1, 1, 1), 12);
    EXPECT_EQ(st_->VKRsrf(1, 1, 1), 100.0f);
}

// In Greenland runs the hook's surface file has the last word on the surface type, ice and slot 1.
TEST_F(GlobCoverRun, GreenlandRunsEndWithTheGreenlandSurfaceFile) {
    grid(10.0f, 0.1f, 45.0f, 0.05f);
    earlier([](int i, int) { return i <= 48 ? 4 : 1; });
    st_->REGcod = "GRD";
    st_->REGpol = "GRD";
    const std::vector<Block> area{block_of(9.0, 20.5, 44.0, 54.5)};
    write_map({area, [](int, int) { return 40.0f; }, GC_NO_DATA});
    write_mask({area, [](int, int) { return 0.0f; }, 0.0f});
    test::GreenlandFields g;
    g.msk = [](int, int j) { return j <= 80 ? 1.0f : 0.0f; };
    g.ice = [](int, int) { return 0.25f; };
    test::write_greenland_file(g);

    GLOcov(*st_);
    EXPECT_EQ(st_->out.captured(),
              titles_and_rows(true) + log_lines({{"Special topo for Greenland Simulation"}, {}}));
    EXPECT_EQ(st_->VKRsol(10, 10), 4);
    EXPECT_EQ(st_->VKRsol(10, 100), 1);
    EXPECT_EQ(st_->VKRsvt(10, 10, 1), -1);
    EXPECT_EQ(st_->VKRsvt(10, 10, 2), 4); // GlobCover's class 9, limited to 1 .. 4
    EXPECT_EQ(st_->VKRsvt(60, 10, 2), 4); // water for GlobCover, slot 1 left as it was (7), limited
    EXPECT_FLOAT_EQ(st_->VKRice(10, 10), 25.0f);
    EXPECT_FLOAT_EQ(st_->VKRlai(10, 10, 1), 6.0f); // GlobCover's leaf area stays
}

TEST_F(GlobCoverRun, MissingOrMisshapenFilesStopWithStatusThree) {
    grid(10.0f, 0.1f, 45.0f, 0.05f);
    st_->VKRsol.fill(4);
    auto seen = run_to_stop(*st_, [&] { GLOcov(*st_); });
    EXPECT_EQ(seen.status, 3);
    EXPECT_EQ(seen.err, "ncopen: input/VEGE/glcesa3a.nc: No such file or directory\n");
    EXPECT_EQ(seen.log, "");

    {
        std::filesystem::create_directories("input/VEGE");
        NcWriter nc(std::string(GLOBCOVER_FILE), NC_NETCDF4);
        nc.var("Band1", NC_BYTE, {nc.dim("y", GNY / 2), nc.dim("x", GNX)});
        nc.close();
    }
    seen = run_to_stop(*st_, [&] { GLOcov(*st_); });
    EXPECT_EQ(seen.status, 3);
    EXPECT_EQ(seen.err,
              "ncvarinq: input/VEGE/glcesa3a.nc: variable \"Band1\": not dimensioned (43200, 21600) "
              "along its axes\n");

    write_map({{}, [](int, int) { return 40.0f; }, 40.0f});
    st_->REGcod = "GRD";
    seen = run_to_stop(*st_, [&] { GLOcov(*st_); });
    EXPECT_EQ(seen.status, 3);
    EXPECT_EQ(seen.err, "ncopen: input/ICEmask/ICEmask_full.nc: No such file or directory\n");
    EXPECT_EQ(seen.log, log_lines({{"GlobCover V.2.2 Land Cover"}, {std::string(26, '~')}, {" "}}));
}

} // namespace
} // namespace velkar
