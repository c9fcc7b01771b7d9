/*
 * Sets the surface height and a first water or land type from a global relief file by reading only
 * a band of rows around the domain. Both readers load the file's axes and choose the band with
 * band_of_domain and search. prepare_band must shape the BandWork arrays before the band is read
 * into TOPSH. That BandWork lives in st.saved, so its arrays persist across calls. The band is
 * regridded onto VKR_sh, by INTsimple for ETOPO1 and INTbil for ETOPOg. finish_relief then derives
 * VKRsol from the height before clamping negative heights.
 */
#include "surface/ETOPO1.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "fortio/field_checks.hpp"
#include "fortio/stop.hpp"
#include "interp/INTERp.hpp"
#include "interp/INTbil.hpp"
#include "interp/INTsimple.hpp"
#include "netcdf/dataset_nc.hpp"
#include "surface/USRgrd.hpp"
#include "surface/save_surface.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

// ETOPO1: the globe at 1 arc-minute; a band of 3500 whole rows is read.
constexpr int ETO1_NX = 21601;
// The 1-minute globe has 10801 rows, and a band takes 3500 of them.
constexpr int ETO1_NY = 10801;
constexpr int ETO1_BAND = 3500;
// ETOPOg: the globe at 5 arc-minutes; a band of 1300 rows.
constexpr int ETOG_NX = 4320;
constexpr int ETOG_NY = 2160;
constexpr int ETOG_BAND = 1300;
// The integer buffer holds ni × 64 values, for example 21601 × 64 for ETOPO1.
constexpr int PIECE_ROWS = 64;           // rows converted per read, which bounds the integer buffer
constexpr double ETO1_LON_LIMIT = 360.0; // degrees either way: 0 .. 360 and -180 .. 180 alike
constexpr double BAND_LAT_LIMIT = 90.0;

// ---------------------------------------------------------------------------------------------------
// Band readers

// Rows band.first .. of an integer variable into the band as floats, a piece at a time.
void read_int_band(DatasetNc& nc, int varid, std::string_view name, int ni, Band band, Array2<float>& out) {
    // A band of 3500 rows is read in 54 pieces of 64 rows and a last piece of 44. The file's rows
    // count from 0, so band row k + 1 is file row band.first - 1 + k.
    const int piece = std::min(PIECE_ROWS, band.rows);
    std::vector<std::int32_t> buf(static_cast<std::size_t>(ni) * static_cast<std::size_t>(piece));
    for (int k = 0; k < band.rows; k += piece) {
        const int n = std::min(piece, band.rows - k);
        nc.read_rows(varid, name, static_cast<std::size_t>(band.first - 1 + k), static_cast<std::size_t>(n),
                     static_cast<std::size_t>(ni), buf);
        // n × ni floats are written in a row from out(1, k + 1), so the rows of out must lie one
        // after another with the column index fastest.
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
    // Ocean depths become 0. finish_relief calls this last, because water_land_from_height needs
    // the negative heights first.
    for (float& h : st.VKR_sh)
        h = std::max(0.0f, h);
}

// After the regridding: the surface type from the height, the Greenland surface, ocean depths to 0.
void finish_relief(State& st, bool clear_ice) {
    water_land_from_height(st, clear_ice);
    // Runs only when REGpol is "GRD".
    if (st.REGpol == "GRD")
        USRgrd(st, "ETOPOg");
    floor_height(st);
}

// ETOPOg: longitudes 0..360 become -180..180 by moving the second half, folded (lon_folded), in front.
int rearranged_column(int c, int ni) {
    // With ni = 4320: c = 2161 goes to 1, c = 4320 to 2160, c = 1 to 2161 and c = 2160 to 4320.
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
    // Bisection with A(LO) <= X < A(HI). For A = 0, 10, 20, 30 and X = 15: mid 2 gives LO = 2, mid
    // 3 gives HI = 3.
    while (HI - LO > 1) {
        const int mid = (LO + HI) / 2;
        if (A[static_cast<std::size_t>(mid - 1)] > X) {
            HI = mid;
        } else {
            LO = mid;
        }
    }
}

int band_first_row(int JLO, int JHI, int nj, int nb) {
    const int rows = std::min(nb, nj);
    // The band is centred on the middle of JLO .. JHI, then pushed inside the axis. With JLO =
    // 100, JHI = 200 and nb = 3500 the start is -1600, so it becomes 1. With nj = 10801 the start
    // is at most 7302.
    int j = JLO + (JHI - JLO) / 2 - nb / 2;
    if (j <= 0)
        j = 1;
    if (j + rows - 1 > nj)
        j = nj - rows + 1;
    return j;
}

Band band_of_domain(State& st, const Array1<float>& lat_axis, int nj, int nb) {
    // Starts from point (1, 1) and takes the southmost and northmost folded latitude over all
    // points.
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
    // The lower bracket row comes from the south bound and the upper one from the north bound, so
    // jlo .. jhi covers the domain.
    search(lat_axis.span(), nj, south, jlo, hi);
    search(lat_axis.span(), nj, north, lo, jhi);
    if (jhi - jlo >= nb - 1) {
        stop(st.out, {StopLine::cause({"Extent of the simulation domain in latitude"}),
                      StopLine::cause({"is too large. Please choose a larger value "}),
                      StopLine::cause({"for the elat parameter.             - STOP "})});
    }
    return {band_first_row(jlo, jhi, nj, nb), std::min(nb, nj)};
}

void check_band_axis(State& st, const std::string& path, std::string_view name, const std::vector<double>& v,
                     double limit) {
    const std::string fault = axis_fault(std::span<const double>(v), limit);
    if (!fault.empty())
        field_stop(st.out, path, field_variable(name), fault);
}

void check_band_latitudes(State& st, const std::string& path, std::string_view name,
                          const std::vector<double>& v) {
    check_band_axis(st, path, name, v, BAND_LAT_LIMIT);
    // The axis is already strictly monotonic here, so its first two values give its direction.
    if (v.size() >= 2 && v[1] < v[0])
        field_stop(st.out, path, field_variable(name),
                   "runs north to south (" + message_number(static_cast<float>(v.front())) + " to " +
                       message_number(static_cast<float>(v.back())) +
                       "); it must run south to north (cdo invertlat turns it)");
}

void axis_floats(const std::vector<double>& v, float shift, Array1<float>& a) {
    a.reshape({static_cast<int>(v.size())});
    for (std::size_t k = 0; k < v.size(); ++k)
        a(static_cast<int>(k) + 1) = static_cast<float>(v[k]) - shift;
}

void prepare_band(BandWork& w, int ni, Band band) {
    // TOPSH is reshaped only when its shape changes; TOPLON and TOPLAT are always reshaped and
    // refilled.
    if (w.TOPSH.extent(1) != ni || w.TOPSH.extent(2) != band.rows)
        w.TOPSH.reshape({ni, band.rows});
    w.TOPLON.reshape({ni});
    w.TOPLAT.reshape({band.rows});
    for (int i = 1; i <= ni; ++i)
        w.TOPLON(i) = w.lon_axis(i);
    // Band row k is axis row band.first + k - 1.
    for (int k = 1; k <= band.rows; ++k)
        w.TOPLAT(k) = w.lat_axis(band.first + k - 1);
}

void water_land_from_height(State& st, bool clear_ice) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKR_sh(i, j) < WATER_BELOW_M) {
                st.VKRsol(i, j) = SOL_WATER;
                // Ice is cleared only on water points and only when clear_ice is set.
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
    const std::vector<double> x = nc.read_doubles(g.x, "x"), y = nc.read_doubles(g.y, "y");
    check_band_axis(st, nc.path(), "x", x, ETO1_LON_LIMIT);
    check_band_latitudes(st, nc.path(), "y", y);
    axis_floats(x, 0.0f, w.lon_axis);
    axis_floats(y, 0.0f, w.lat_axis);

    // The axes must be checked and loaded before the band is chosen from the latitude axis.
    const Band band = band_of_domain(st, w.lat_axis, g.nj, ETO1_BAND);
    prepare_band(w, ni, band);
    read_int_band(nc, g.field, "z", ni, band, w.TOPSH);
    nc.close();
    // Land heights and ocean depths: the sea floor is part of the data set.
    check_field(st.out, nc.path(), "z", w.TOPSH.span(), ni, band.first, RELIEF_HEIGHTS_M);

    INTsimple(st, ni, band.rows, w.TOPLON, w.TOPLAT, w.TOPSH, true, mx, my, st.VKRlon, st.VKRlat, st.VKR_sh,
              w.TMP_IN);
    // ETOPO1 clears ice on water, while ETOPOg below does not.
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
    // The file's latitudes run north to south and are reversed here: k = 1 gets the file's last,
    // southmost value.
    axis_floats(nc.read_doubles(g.x, "lon"), 0.0f, lon);
    axis_floats(nc.read_doubles(g.y, "lat"), 0.0f, lat);
    // Ascending axes: longitudes from -180, latitudes from the south.
    w.lon_axis.reshape({ni});
    w.lat_axis.reshape({nj});
    for (int c = 1; c <= ni; ++c)
        w.lon_axis(rearranged_column(c, ni)) = lon_folded(lon(c));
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
    // Buffer row m = 0 is the band's northmost row and goes to band row band.rows. Columns are
    // moved as on the axis, so heights and longitudes stay paired.
    for (int m = 0; m < band.rows; ++m) {
        const float* row = &buf[static_cast<std::size_t>(m) * static_cast<std::size_t>(ni)];
        for (int c = 1; c <= ni; ++c)
            w.TOPSH(rearranged_column(c, ni), band.rows - m) = row[c - 1];
    }

    INTbil(st, ni, band.rows, w.TOPLON, w.TOPLAT, w.TOPSH, true, mx, my, st.VKRlon, st.VKRlat, st.VKR_sh,
           w.TMP_IN);
    // VKRice is kept because clear_ice is false.
    finish_relief(st, false);
}

} // namespace velkar
