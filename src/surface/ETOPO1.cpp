#include "surface/ETOPO1.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"
#include "interp/INTbil.hpp"
#include "surface/USRgrd.hpp"
#include "surface/dataset_nc.hpp"
#include "surface/save_surface.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

// ETOPO1: the globe at 1 arc-minute; a band of 3500 whole rows is read.
constexpr int ETO1_NX = 21601;
constexpr int ETO1_NY = 10801;
constexpr int ETO1_BAND = 3500;
// ETOPOg: the globe at 5 arc-minutes; a band of 1300 rows.
constexpr int ETOG_NX = 4320;
constexpr int ETOG_NY = 2160;
constexpr int ETOG_BAND = 1300;
constexpr int PIECE_ROWS = 64; // rows converted per read, which bounds the integer buffer

// INTsimple.
constexpr int LocDim = 21601;           // largest input axis
constexpr float EPSI = 1.0e-4f;         // degrees
constexpr float M_PER_DEG = 111111.0f;  // metres per degree
constexpr float DEGRAD = 0.017453292f;  // radians per degree
constexpr float MIN_RATIO = 2.0f;       // floor of the output to input spacing ratio
constexpr float NO_SPACING_M = 1000.0f; // spacing taken for an output axis of fewer than 2 points

// ---------------------------------------------------------------------------------------------------
// INTsimple

void check_simple_sizes(State& st, int NI, int NJ) {
    if (NI > LocDim || NJ > LocDim) {
        stop(st.out, {{"INTsimple - fatal error: dimension", LocDim}, {"Please change LocDim   -   STOP"}});
    }
    // The spacing is taken from an interval at the middle of each axis: one point has none.
    if (NI < 2 || NJ < 2) {
        stop(st.out, {{"INTsimple - fatal error: too few points on an axis:", NI, NJ},
                      {"--- STOP in INTsimple ---"}});
    }
}

// Larger of the two spacings (m) at the middle of the input grid. Magnitudes, so that a decreasing
// axis gives the window of the same data with the axis reversed.
float input_spacing(int NI, int NJ, const Array1<float>& XI, const Array1<float>& YI) {
    const int im = std::max(2, NI / 2);
    const int jm = std::max(2, NJ / 2);
    const float dxi = std::abs(XI(im) - XI(im - 1)) * M_PER_DEG * std::cos(DEGRAD * YI(NJ / 2));
    const float dyi = std::abs(YI(jm) - YI(jm - 1)) * M_PER_DEG;
    return std::max(dxi, dyi);
}

// Larger of the signed spacings (m) between two diagonal neighbours near the middle of the output
// grid: indices running against longitude and latitude give a negative value.
float output_spacing(bool SPH, int MX, int MY, const Array2<float>& XO, const Array2<float>& YO) {
    const int i0 = MX == 2 ? 2 : std::max(1, MX / 2);
    const int j0 = MY == 2 ? 2 : std::max(1, MY / 2);
    const int i1 = std::max(1, MX / 2 - 1);
    const int j1 = std::max(1, MY / 2 - 1);
    const LonLat a = folded(SPH, XO(i0, j0), YO(i0, j0));
    const LonLat b = folded(SPH, XO(i1, j1), YO(i1, j1));
    // The short way round when the two points lie on either side of the date line.
    const float dxo =
        MX < 2 ? NO_SPACING_M : lon_difference(a.lon, b.lon) * M_PER_DEG * std::cos(DEGRAD * a.lat);
    const float dyo = MY < 2 ? NO_SPACING_M : (a.lat - b.lat) * M_PER_DEG;
    return std::max(dxo, dyo);
}

// Half-width N of the (2N + 1) x (2N + 1) window.
int window_half_width(State& st, float disto, float disti) {
    float r = MIN_RATIO;
    if (disto < disti) {
        st.out.list({"WARNING: in INTsimple dist_O< dist_I!!"});
    } else {
        r = std::max(MIN_RATIO, disto / disti);
    }
    // Equal neighbouring input coordinates give no spacing; a window wider than twice the largest
    // axis would only repeat the edge cells.
    if (!(r / 2.0f < static_cast<float>(LocDim))) {
        stop(st.out,
             {{"INTsimple - fatal error: spacing ratio output/input of", r}, {"--- STOP in INTsimple ---"}});
    }
    return static_cast<int>(std::lround(r / 2.0f));
}

void reorder_field(int NI, int NJ, bool rev_x, bool rev_y, const Array2<float>& VI, Array2<float>& WORK) {
    if (WORK.extent(1) != NI + 2 || WORK.extent(2) != NJ + 2 || WORK.lower(1) != 0 || WORK.lower(2) != 0) {
        WORK.reshape({NI + 2, NJ + 2}, {0, 0});
    }
    for (int j = 1; j <= NJ; ++j) {
        const float* src = &VI(1, rev_y ? NJ + 1 - j : j);
        float* dst = &WORK(1, j);
        if (rev_x) {
            for (int i = 0; i < NI; ++i)
                dst[i] = src[NI - 1 - i];
        } else {
            std::copy(src, src + NI, dst);
        }
    }
}

// Working axis a(1..n) increasing, extended by one value at each end.
void working_axis(int n, bool rev, const Array1<float>& in, Array1<float>& a) {
    for (int k = 1; k <= n; ++k)
        a(k) = in(rev ? n + 1 - k : k);
    a(0) = 2.0f * a(1) - a(2);
    a(n + 1) = 2.0f * a(n) - a(n - 1);
}

void check_longitudes(State& st, int NI, const Array1<float>& ax) {
    if (ax(1) < -180.0f || ax(NI) > 180.0f) {
        stop(st.out, {{"Longitudes of data fields are not between"},
                      {"-180 and +180 deg. (as required by INTsimple)"},
                      {"but rather between : "},
                      {ax(1), ax(NI)},
                      {"--- STOP in INTsimple ---"}});
    }
}

// On the sphere the extension ends just past the date line and the poles.
void bound_extension(int NI, int NJ, Array1<float>& ax, Array1<float>& ay) {
    if (std::abs(ax(NI + 1) - 180.0f) <= EPSI)
        ax(NI + 1) = 180.0f + EPSI;
    if (ay(0) < -90.0f)
        ay(0) = std::min(-90.0f, ay(1) - EPSI);
    if (ay(NJ + 1) > 90.0f)
        ay(NJ + 1) = std::max(90.0f, ay(NJ) + EPSI);
}

void check_domain(State& st, bool SPH, int NI, int NJ, const Array1<float>& ax, const Array1<float>& ay,
                  int MX, int MY, const Array2<float>& XO, const Array2<float>& YO) {
    const LonLat p0 = folded(SPH, XO(1, 1), YO(1, 1));
    float west = p0.lon, east = p0.lon, south = p0.lat, north = p0.lat;
    for (int j = 1; j <= MY; ++j) {
        for (int i = 1; i <= MX; ++i) {
            const LonLat p = folded(SPH, XO(i, j), YO(i, j));
            west = std::min(west, p.lon);
            east = std::max(east, p.lon);
            south = std::min(south, p.lat);
            north = std::max(north, p.lat);
        }
    }
    if (west < ax(0) || east > ax(NI + 1) || south < ay(0) || north > ay(NJ + 1)) {
        stop(st.out, {{"Output domain is not (fully) included in"},
                      {"the input domain."},
                      {"Input  domain :"},
                      {ax(0), ax(NI + 1), ay(0), ay(NJ + 1)},
                      {"Output domain :"},
                      {west, east, south, north},
                      {"--- STOP in INTsimple ---"}});
    }
}

// Walks the bracket p from its previous value until a(p) <= v <= a(p + 1), never past the extended
// axis a(0..n+1).
int walk_bracket(const Array1<float>& a, int n, float v, int p) {
    while (p >= 0 && v < a(p))
        --p;
    while (p <= n && v > a(p + 1))
        ++p;
    return p;
}

float box_mean(const Array2<float>& field, int NI, int NJ, int p, int q, int n) {
    float sum = 0.0f;
    for (int dj = -n; dj <= n; ++dj) {
        const int j = std::clamp(q + dj, 1, NJ);
        for (int di = -n; di <= n; ++di)
            sum += field(std::clamp(p + di, 1, NI), j);
    }
    const int cells = (2 * n + 1) * (2 * n + 1);
    return sum / static_cast<float>(cells);
}

// ---------------------------------------------------------------------------------------------------
// Band readers

// Rows band.first .. of an integer variable into the band as floats, a piece at a time.
void read_int_band(DatasetNc& nc, int varid, std::string_view name, int ni, Band band, Array2<float>& out) {
    const int piece = std::min(PIECE_ROWS, band.rows);
    std::vector<std::int32_t> buf(static_cast<std::size_t>(ni) * static_cast<std::size_t>(piece));
    for (int k = 0; k < band.rows; k += piece) {
        const int n = std::min(piece, band.rows - k);
        nc.read_rows(varid, name, static_cast<std::size_t>(band.first - 1 + k), static_cast<std::size_t>(n),
                     static_cast<std::size_t>(ni), buf);
        float* dst = &out(1, k + 1);
        const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(ni);
        for (std::size_t m = 0; m < count; ++m)
            dst[m] = static_cast<float>(buf[m]);
    }
}

std::string etopo_dir(const State& st) {
    return std::string(st.ETOdir.trimmed());
}

void floor_height(State& st) {
    for (float& h : st.VKR_sh)
        h = std::max(0.0f, h);
}

// After the regridding: the surface type from the height, the Greenland surface, ocean depths to 0.
void finish_relief(State& st, bool clear_ice) {
    water_land_from_height(st, clear_ice);
    if (st.REGpol == "GRD")
        USRgrd(st, "ETOPOg");
    floor_height(st);
}

// ETOPOg: longitudes 0..360 become -180..180 by moving the second half, minus 360, in front.
int rearranged_column(int c, int ni) {
    const int half = ni / 2;
    return c > half ? c - half : c + (ni - half);
}

} // namespace

// ---------------------------------------------------------------------------------------------------

void search(std::span<const float> A, int N, float X, int& LO, int& HI) {
    LO = 1;
    HI = N;
    if (N <= 2)
        return;
    while (HI - LO > 1) {
        const int mid = (LO + HI) / 2;
        if (A[static_cast<std::size_t>(mid - 1)] > X) {
            HI = mid;
        } else {
            LO = mid;
        }
    }
}

void INTsimple(State& st, int NI, int NJ, const Array1<float>& XI, const Array1<float>& YI,
               const Array2<float>& VI, bool SPH, int MX, int MY, const Array2<float>& XO,
               const Array2<float>& YO, Array2<float>& VO, Array2<float>& WORK) {
    check_simple_sizes(st, NI, NJ);
    const int n = window_half_width(st, output_spacing(SPH, MX, MY, XO, YO), input_spacing(NI, NJ, XI, YI));

    // The means are taken on increasing axes; data already in that order are used where they are,
    // which spares a copy of the whole field.
    const bool rev_x = XI(NI) < XI(1);
    const bool rev_y = YI(NJ) < YI(1);
    if (rev_x || rev_y)
        reorder_field(NI, NJ, rev_x, rev_y, VI, WORK);
    const Array2<float>& field = rev_x || rev_y ? WORK : VI;

    Array1<float>& ax = st.saved.get<SaveSurface>().simple_x;
    Array1<float>& ay = st.saved.get<SaveSurface>().simple_y;
    if (ax.empty())
        ax.reshape({LocDim + 2}, {0});
    if (ay.empty())
        ay.reshape({LocDim + 2}, {0});
    working_axis(NI, rev_x, XI, ax);
    working_axis(NJ, rev_y, YI, ay);
    if (SPH) {
        check_longitudes(st, NI, ax);
        bound_extension(NI, NJ, ax, ay);
    }
    check_domain(st, SPH, NI, NJ, ax, ay, MX, MY, XO, YO);

    int p = 0;
    int q = 0;
    for (int i = 1; i <= MX; ++i) {
        for (int j = 1; j <= MY; ++j) {
            const LonLat pt = folded(SPH, XO(i, j), YO(i, j));
            p = walk_bracket(ax, NI, pt.lon, p);
            q = walk_bracket(ay, NJ, pt.lat, q);
            if (p < 0 || q < 0 || p > NI + 1 || q > NJ + 1) {
                stop(st.out, {{"Inconsistency between input and output"},
                              {"domains."},
                              {"p and q = ", p, q},
                              {"--- STOP in INTsimple ---"}});
            }
            VO(i, j) = box_mean(field, NI, NJ, p, q, n);
        }
    }
}

int band_first_row(int JLO, int JHI, int nj, int nb) {
    const int rows = std::min(nb, nj);
    int j = JLO + (JHI - JLO) / 2 - nb / 2;
    if (j <= 0)
        j = 1;
    if (j + rows - 1 > nj)
        j = nj - rows + 1;
    return j;
}

Band band_of_domain(State& st, const Array1<float>& lat_axis, int nj, int nb) {
    const LonLat p0 = folded(true, st.VKRlon(1, 1), st.VKRlat(1, 1));
    float south = p0.lat, north = p0.lat;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const LonLat p = folded(true, st.VKRlon(i, j), st.VKRlat(i, j));
            south = std::min(south, p.lat);
            north = std::max(north, p.lat);
        }
    }
    int jlo = 0, jhi = 0, lo = 0, hi = 0;
    search(lat_axis.span(), nj, south, jlo, hi);
    search(lat_axis.span(), nj, north, lo, jhi);
    if (jhi - jlo >= nb - 1) {
        stop(st.out, {{"Extent of the simulation domain in latitude"},
                      {"is too large. Please choose a larger value "},
                      {"for the elat parameter.             - STOP "}});
    }
    return {band_first_row(jlo, jhi, nj, nb), std::min(nb, nj)};
}

void axis_floats(const std::vector<double>& v, float shift, Array1<float>& a) {
    a.reshape({static_cast<int>(v.size())});
    for (std::size_t k = 0; k < v.size(); ++k)
        a(static_cast<int>(k) + 1) = static_cast<float>(v[k]) - shift;
}

void prepare_band(BandWork& w, int ni, Band band) {
    if (w.TOPSH.extent(1) != ni || w.TOPSH.extent(2) != band.rows)
        w.TOPSH.reshape({ni, band.rows});
    w.TOPLON.reshape({ni});
    w.TOPLAT.reshape({band.rows});
    for (int i = 1; i <= ni; ++i)
        w.TOPLON(i) = w.lon_axis(i);
    for (int k = 1; k <= band.rows; ++k)
        w.TOPLAT(k) = w.lat_axis(band.first + k - 1);
}

void water_land_from_height(State& st, bool clear_ice) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKR_sh(i, j) < WATER_BELOW_M) {
                st.VKRsol(i, j) = SOL_WATER;
                if (clear_ice)
                    st.VKRice(i, j) = 0.0f;
            } else {
                st.VKRsol(i, j) = SOL_LAND;
            }
        }
    }
}

void print_surface_title(State& st, std::string_view title, int tildes) {
    st.out.list({title});
    st.out.list({std::string(static_cast<std::size_t>(tildes), '~')});
    st.out.list({});
}

void ETOPO1(State& st) {
    const std::string title = "Topography : ETOPO1 data set (1 minutes)";
    print_surface_title(st, title, static_cast<int>(title.size()));

    // The directory without its trailing slash, then "1/": ./input/ETOPO/ gives ./input/ETOPO1/.
    std::string dir = etopo_dir(st);
    if (!dir.empty())
        dir.pop_back();
    DatasetNc nc(dir + "1/etopo1.nc");
    const DatasetNc::Grid g = nc.grid("x", "y", "z", ETO1_NX, ETO1_NY);
    const int ni = g.ni;
    BandWork& w = st.saved.get<SaveSurface>().etopo1;
    axis_floats(nc.read_doubles(g.x, "x"), 0.0f, w.lon_axis);
    axis_floats(nc.read_doubles(g.y, "y"), 0.0f, w.lat_axis);

    const Band band = band_of_domain(st, w.lat_axis, g.nj, ETO1_BAND);
    prepare_band(w, ni, band);
    read_int_band(nc, g.field, "z", ni, band, w.TOPSH);
    nc.close();

    INTsimple(st, ni, band.rows, w.TOPLON, w.TOPLAT, w.TOPSH, true, mx, my, st.VKRlon, st.VKRlat, st.VKR_sh,
              w.TMP_IN);
    finish_relief(st, true);
}

void ETOPOg(State& st) {
    const std::string title = "Topography : ETOPO data set (5 minutes)";
    print_surface_title(st, title, static_cast<int>(title.size()));

    DatasetNc nc(etopo_dir(st) + "etopo.nc");
    const DatasetNc::Grid g = nc.grid("lon", "lat", "topo", ETOG_NX, ETOG_NY);
    const int ni = g.ni;
    const int nj = g.nj;
    BandWork& w = st.saved.get<SaveSurface>().etopog;
    Array1<float> lon, lat;
    axis_floats(nc.read_doubles(g.x, "lon"), 0.0f, lon);
    axis_floats(nc.read_doubles(g.y, "lat"), 0.0f, lat);
    // Ascending axes: longitudes from -180, latitudes from the south.
    w.lon_axis.reshape({ni});
    w.lat_axis.reshape({nj});
    for (int c = 1; c <= ni; ++c)
        w.lon_axis(rearranged_column(c, ni)) = c > ni / 2 ? lon(c) - 360.0f : lon(c);
    for (int k = 1; k <= nj; ++k)
        w.lat_axis(k) = lat(nj + 1 - k);

    const Band band = band_of_domain(st, w.lat_axis, nj, ETOG_BAND);
    prepare_band(w, ni, band);
    // Ascending rows band.first .. last are the file's rows nj + 1 - last .. nj + 1 - band.first.
    const int last = band.first + band.rows - 1;
    std::vector<float> buf(static_cast<std::size_t>(ni) * static_cast<std::size_t>(band.rows));
    nc.read_rows(g.field, "topo", static_cast<std::size_t>(nj - last), static_cast<std::size_t>(band.rows),
                 static_cast<std::size_t>(ni), buf);
    nc.close();
    for (int m = 0; m < band.rows; ++m) {
        const float* row = &buf[static_cast<std::size_t>(m) * static_cast<std::size_t>(ni)];
        for (int c = 1; c <= ni; ++c)
            w.TOPSH(rearranged_column(c, ni), band.rows - m) = row[c - 1];
    }

    INTbil(st, ni, band.rows, w.TOPLON, w.TOPLAT, w.TOPSH, true, mx, my, st.VKRlon, st.VKRlat, st.VKR_sh,
           w.TMP_IN);
    finish_relief(st, false);
}

} // namespace velkar
