#include "surface/MERlai.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "control/DATcnv.hpp"
#include "core/lon_difference.hpp"
#include "netcdf/dataset_nc.hpp"
#include "surface/surface_types.hpp"
#include "surface/veg_classes.hpp"

namespace velkar {

namespace {

constexpr const char* MERRA2_FILE = "input/VEGE/MERRA2-lai-glf.nc";
constexpr float MER_PI = 3.141592f; // this routine's value of pi
constexpr float MER_EARTH_RADIUS_KM = 6371.0f;
constexpr float MER_MIN_DISTANCE_KM = 1.0f;
constexpr float MER_LON_STEP = 0.625f, MER_LAT_STEP = 0.5f; // degrees
constexpr float MER_SOUTH_LIMIT = -60.0f;                   // points at or south of it get no leaves
constexpr float MER_LAI_VALID_MAX = 20.0f;
constexpr float MER_LAI_MAX = 10.0f;
constexpr float MER_LAI_FACTOR_CAP = 1.25f; // times the class's maximum leaf area
constexpr int MER_TITLE_TILDES = 23;
constexpr int MER_MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

float mer_sin2(float a) {
    const float s = std::sin(a);
    return s * s;
}

// Columns wrap around the globe (column 577 is column 1, at 179.375 W): a window across 180 degrees
// takes its columns the short way round.
int merra2_column(long long c) {
    const long long k = (c - 1) % MERRA2_NLON;
    return static_cast<int>(k < 0 ? k + MERRA2_NLON + 1 : k + 1);
}

// The search's state: the window's half-width w (all four offsets widen together). The point's
// longitude is taken in the -180 .. 180 form of the file's columns, whatever form the grid gives it.
class Merra2Search {
public:
    Merra2Search(const Merra2Day& day, float lon, float lat)
        : day_(day), lon_(lon_near(lon, 0.0f)), lat_(lat) {
        ic_ = static_cast<int>(std::lround((lon_ + 180.0f) / MER_LON_STEP));
        jc_ = static_cast<int>(std::lround((lat + 90.0f) * 2.0f));
        whole_ = std::max({ic_ - 1LL, static_cast<long long>(MERRA2_NLON) - ic_, jc_ - 1LL,
                           static_cast<long long>(MERRA2_NLAT) - jc_, 1LL});
    }

    Merra2Cells run() {
        for (;;) {
            const bool covers_file = w_ >= whole_;
            // Once the window is as wide as the globe, each column once.
            const long long c0 = ic_ - std::min<long long>(w_, (MERRA2_NLON - 1) / 2);
            const long long c1 = ic_ + std::min<long long>(w_, MERRA2_NLON / 2);
            for (long long c = c0; c <= c1; ++c)
                column(merra2_column(c));
            if (cells_.NN > 0 || covers_file)
                return cells_;
        }
    }

private:
    // The rows of one column, taken as they stand when it begins; rows beyond the file stand for its
    // edge rows, one candidate each.
    void column(int k) {
        const long long r0 = jc_ - w_, r1 = jc_ + w_;
        if (r0 < 1)
            candidate(k, 1, std::min(r1, 0LL) - r0 + 1);
        for (long long r = std::max(r0, 1LL); r <= std::min<long long>(r1, MERRA2_NLAT); ++r)
            candidate(k, static_cast<int>(r), 1);
        if (r1 > MERRA2_NLAT)
            candidate(k, MERRA2_NLAT, r1 - std::max<long long>(r0, MERRA2_NLAT + 1) + 1);
    }

    // `times` candidates in a row that all fall on cell (k, r).
    void candidate(int k, int r, long long times) {
        if (!day_.valid(k, r)) {
            // Each candidate without a find widens the window, up to the whole file.
            if (cells_.NN == 0)
                w_ = std::min(whole_, w_ + times);
            return;
        }
        const float cell_lon = lon_near(static_cast<float>(k) * MER_LON_STEP - 180.0f, lon_);
        const float d = distance_merlai(lon_, lat_, cell_lon, static_cast<float>(r) * MER_LAT_STEP - 90.0f);
        for (long long t = 0; t < times; ++t) {
            cells_.NN = std::min(cells_.NN + 1, MERRA2_MAX_CELLS);
            const auto s = static_cast<std::size_t>(cells_.NN - 1);
            cells_.II[s] = k;
            cells_.JJ[s] = r;
            cells_.DD[s] = d * d;
            if (cells_.NN == MERRA2_MAX_CELLS)
                break; // further repeats only write the 25th slot again with the same cell
        }
    }

    const Merra2Day& day_;
    float lon_, lat_;
    int ic_ = 0, jc_ = 0;
    long long w_ = 1;     // half-width of the window in cells
    long long whole_ = 1; // the half-width that covers the file
    Merra2Cells cells_;
};

Merra2Day read_merra2_day(int d) {
    DatasetNc nc(MERRA2_FILE);
    Merra2Day day;
    const std::size_t n = static_cast<std::size_t>(MERRA2_NLON) * MERRA2_NLAT;
    const std::size_t start[3] = {static_cast<std::size_t>(d - 1), 0, 0};
    const std::size_t count[3] = {1, MERRA2_NLAT, MERRA2_NLON};
    for (auto [name, field] : {std::pair{"LAI", &day.LAI}, std::pair{"GLF", &day.GLF}}) {
        const int v = nc.var(name);
        const std::vector<std::size_t> len = nc.shape(v, name);
        if (len != std::vector<std::size_t>{MERRA2_NDAY, MERRA2_NLAT, MERRA2_NLON}) {
            nc.fail("ncvarinq", std::string("variable \"") + name + "\"", "not dimensioned (576, 361, 365)");
        }
        field->resize(n);
        nc.read_block(v, name, start, count, *field);
    }
    nc.close();
    return day;
}

bool mer_any_valid(const Merra2Day& day) {
    for (int r = 1; r <= MERRA2_NLAT; ++r)
        for (int k = 1; k <= MERRA2_NLON; ++k)
            if (day.valid(k, r))
                return true;
    return false;
}

void mer_no_leaves(State& st, int i, int j) {
    for (int k = 1; k <= nvx; ++k) {
        st.VKRlai(i, j, k) = 0.0f;
        st.VKRglf(i, j, k) = 0.0f;
    }
}

// The inverse-squared-distance means of the point's cells into both slots.
void merra2_means(State& st, int i, int j, const Merra2Day& day, const Merra2Cells& c) {
    float sw = 0.0f, sl = 0.0f, sg = 0.0f;
    for (int n = 0; n < c.NN; ++n) {
        const auto s = static_cast<std::size_t>(n);
        const std::size_t cell =
            static_cast<std::size_t>(c.JJ[s] - 1) * MERRA2_NLON + static_cast<std::size_t>(c.II[s] - 1);
        const float w = 1.0f / c.DD[s];
        sw += w;
        sl += w * day.LAI[cell];
        sg += w * day.GLF[cell];
    }
    const float lai = std::clamp(sl / sw, 0.0f, MER_LAI_MAX);
    const float glf = std::clamp(sg / sw, 0.0f, 1.0f);
    for (int k = 1; k <= nvx; ++k) {
        st.VKRlai(i, j, k) = lai;
        st.VKRglf(i, j, k) = glf;
    }
}

// The leaf area of each slot adapted to its class: raised for classes of large maximum leaf area, at
// most 1.25 times that maximum; none for bare soil, ice and urban slots.
void mer_adapt_to_classes(State& st, int i, int j) {
    for (int k = 1; k <= nvx; ++k) {
        const int c = st.VKRsvt(i, j, k);
        set_max_lai(st.VKRlmx(i, j, k), c); // bare soil 0; ice and urban keep theirs
        const float lmx = st.VKRlmx(i, j, k);
        const float factor = std::clamp((lmx - 3.0f) / 12.0f + 1.0f, 1.0f, 2.0f);
        const float L = std::max(0.0f, std::min(factor * st.VKRlai(i, j, k), MER_LAI_FACTOR_CAP * lmx));
        if (c < 1 || c == SVT_URBAN) {
            st.VKRlai(i, j, k) = 0.0f;
            st.VKRglf(i, j, k) = 0.0f;
        } else {
            st.VKRlai(i, j, k) = L;
        }
    }
}

} // namespace

float distance_merlai(float lon1, float lat1, float lon2, float lat2) {
    const float deg = MER_PI / 180.0f;
    const float p1 = lat1 * deg, p2 = lat2 * deg, l1 = lon1 * deg, l2 = lon2 * deg;
    const float h = mer_sin2((p1 - p2) / 2.0f) + std::cos(p2) * std::cos(p1) * mer_sin2((l1 - l2) / 2.0f);
    const float d = 2.0f * std::atan2(std::sqrt(h), std::sqrt(1.0f - h)) * MER_EARTH_RADIUS_KM;
    return std::max(MER_MIN_DISTANCE_KM, d);
}

int merra2_day(int month, int day) {
    int d = day;
    for (int m = 1; m < std::clamp(month, 1, 12); ++m)
        d += MER_MONTH_DAYS[m - 1];
    return std::clamp(d, 1, MERRA2_NDAY);
}

bool Merra2Day::valid(int k, int r) const {
    const std::size_t cell = static_cast<std::size_t>(r - 1) * MERRA2_NLON + static_cast<std::size_t>(k - 1);
    const float g = GLF[cell], l = LAI[cell];
    return g >= 0.0f && g <= 1.0f && l >= 0.0f && l <= MER_LAI_VALID_MAX;
}

Merra2Cells merra2_search(const Merra2Day& day, float lon, float lat) {
    return Merra2Search(day, lon, lat).run();
}

void MERlai(State& st) {
    int year = 0, month = 0, dom = 0, hour = 0, hours = st.DAT_H;
    DATcnv(st, year, month, dom, hour, hours, false);
    const Merra2Day day = read_merra2_day(merra2_day(month, dom));
    st.out.list({"MERRA2 LAI-GLF data set"});
    st.out.list({std::string(MER_TITLE_TILDES, '~')});
    st.out.list({" "});

    // A day without any valid cell leaves every search empty: no search is made.
    const bool searchable = mer_any_valid(day);
    int without_cells = 0;
    for (int j = 1; j <= my; ++j) {
        st.out.fmt("(I4,$)", {j});
        for (int i = 1; i <= mx; ++i) {
            const float lon = st.VKRlon(i, j), lat = st.VKRlat(i, j);
            if (st.VKRsol(i, j) < SOL_LAND_ICE || lat <= MER_SOUTH_LIMIT) {
                mer_no_leaves(st, i, j);
                continue;
            }
            const Merra2Cells c = searchable ? merra2_search(day, lon, lat) : Merra2Cells{};
            if (c.NN > 0) {
                merra2_means(st, i, j, day, c);
            } else {
                ++without_cells;
                mer_no_leaves(st, i, j);
            }
            mer_adapt_to_classes(st, i, j);
        }
    }
    if (without_cells > 0) {
        st.out.fmt("(A)", {""});
        st.out.list({"Note : MERlai: " + std::to_string(without_cells) +
                     " land points without a valid MERRA2 cell get leaf area and green-leaf fraction 0"});
    }
}

} // namespace velkar
