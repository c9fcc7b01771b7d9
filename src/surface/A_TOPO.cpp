/*
 * Sets the nested grid's surface height, surface type and roughness from the RAMP 1-km elevation,
 * either by reading the cache file or by building it anew. The build reads the point file record
 * by record into the 1-km arrays ANTlon, ANTlat and ANT1km, and projects every nested point onto
 * the same polar stereographic plane. It then averages a square window of 1-km cells around each
 * point south of 60 S, derives roughness and type, fills bays and smooths roughness. Last it
 * writes the cache, the two check files and the station labels. The steps share State fields and
 * the SaveRamp arrays, so each one relies on the output of the step before it.
 */
#include "surface/A_TOPO.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fortio/field_checks.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/input_file.hpp"
#include "fortio/stop.hpp"
#include "netcdf/for2nc.hpp"
#include "surface/AWSgeo.hpp"
#include "surface/GTOP30.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

// The 1-km grid's size comes from the NetCDF writer's variable dimensions, so the arrays here and
// the check file agree.
constexpr int RAMP_NX = for2cdf_var::ANTnx; // 1-km cells
constexpr int RAMP_NY = for2cdf_var::ANTny;
constexpr int RAMP_X0 = 2750; // km: cell i covers i - 2750 .. i - 2749
constexpr int RAMP_Y0 = 2250;
// Degrees to radians, pi / 180.
constexpr double RAMP_DEG = 0.017453292519943295;
constexpr float RAMP_SOUTH_OF = -60.0f;  // points at or north of 60 S keep their values
constexpr float RAMP_LAND_ICE_M = 0.01f; // height from which a point is land ice
constexpr int RAMP_MAX_HALF = GTOPO_MAX_HALF;
constexpr int RAMP_LAND_ICE = 3;
constexpr int RAMP_WATER = 1;
constexpr std::string_view RAMP_REFERENCE = "Liu et al. (2001)";
constexpr std::string_view RAMP_CACHE_FORMAT = "(E15.6,I15,E15.6)";
constexpr ValueBounds RAMP_LATITUDES{-90.0f, 90.0f};
constexpr ValueBounds RAMP_LONGITUDES{-360.0f, 360.0f};     // 0 .. 360 and -180 .. 180 alike
constexpr ValueBounds RAMP_CACHE_TYPE{SOL_WATER, SOL_LAND}; // the surface types a grid point can have
constexpr ValueBounds RAMP_CACHE_ROUGHNESS{};               // any finite length

// Builds the stop text: the file in quotes, then the fault.
std::string ramp_file_error(std::string_view file, const std::string& what) {
    return std::string("Error: file \"") + std::string(file) + "\": " + what;
}

// Flushes the listing first, so the lines already written come before the stop message.
[[noreturn]] void ramp_stop_text(State& st, std::string_view text) {
    st.out.flush();
    stop(error_unit(), {StopLine::text("STOP " + std::string(text))});
}

// ---- Cache path ----

void ramp_cache_in(State& st, std::string_view routine) {
    // Reads the cache in the order ramp_cache_out writes it, rows j outer and columns i inner, one
    // line per point; a different loop order would load values into the wrong points.
    st.out.list({std::string(routine) + ": INPUT File rampxkmdem_wgsosu_v2.dat OPENING"});
    LineReader in{std::string(RAMP_CACHE_FILE), "Antarctic elevation cache"};
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const std::vector<FIn> v = in.read_values(RAMP_CACHE_FORMAT, "height, surface type, roughness");
            const std::string at = " at " + field_point(i, j);
            st.VKR_sh(i, j) = require_within(in, "height" + at, v[0].r, SURFACE_HEIGHTS_M);
            st.VKRsol(i, j) = require_within(in, "surface type" + at, v[1].i, RAMP_CACHE_TYPE);
            st.VKRzor(i, j) = require_within(in, "roughness" + at, v[2].r, RAMP_CACHE_ROUGHNESS);
        }
    }
    // The line after the grid holds the relative colatitude the cache was built for; it is
    // compared exactly with the run's VKRrcl.
    const float rcl = in.read_values("(E15.6)", "relative colatitude")[0].r;
    if (rcl != st.VKRrcl) {
        st.out.fmt(
            "(' The relative colatitude',F6.1,' of this TOPO is NOT that (',F6.1,') what is requested')",
            {rcl, st.VKRrcl});
        ramp_stop_text(st, "#\xB9@#&!! Relative Colatitude is inconsistent");
    }
    st.out.list({std::string(routine) + ": INPUT File rampxkmdem_wgsosu_v2.dat IN"});
}

// ---- Build path ----

// The point file: sequential unformatted records of three 4-byte floats (latitude, longitude, height),
// each framed by its 4-byte little-endian length.
class RampPointFile {
public:
    // Refuses an irregular path before opening it. Either fault stops the run through fail, so a
    // constructed object always holds an open file, which the destructor closes.
    explicit RampPointFile(State& st) : st_(st) {
        const std::string path(RAMP_POINT_FILE);
        const std::string irregular = irregular_file_fault(path);
        if (!irregular.empty())
            fail(irregular);
        f_ = std::fopen(path.c_str(), "rb");
        if (f_ == nullptr) {
            const int err = errno;
            fail(std::string("cannot be opened (") + std::strerror(err) + ")");
        }
    }
    ~RampPointFile() { std::fclose(f_); }
    RampPointFile(const RampPointFile&) = delete;
    RampPointFile& operator=(const RampPointFile&) = delete;

    // The next record; false at the end of the file.
    bool next(float rec[3]) {
        std::uint32_t head = 0, tail = 0;
        const std::size_t got = std::fread(&head, 1, 4, f_);
        // Zero bytes at the end of the file is the only clean end; a header cut short, a length
        // other than 12, a short body or a wrong trailing length stops the run.
        if (got == 0 && std::feof(f_))
            return false;
        // n_ counts from 1, so the stop message names the record being read.
        ++n_;
        if (got != 4 || head != 12 || std::fread(rec, 4, 3, f_) != 3 || std::fread(&tail, 4, 1, f_) != 1 ||
            tail != 12)
            bad_record();
        return true;
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        st_.out.flush();
        stop(error_unit(), {StopLine::text(ramp_file_error(RAMP_POINT_FILE, what))});
    }
    [[noreturn]] void bad_record() {
        fail("record " + std::to_string(n_) + ": not a record of three 4-byte reals");
    }
    State& st_;
    std::FILE* f_ = nullptr;
    long n_ = 0;
};

// A record's latitude and longitude must be coordinates and its height one of the Earth's surface: a
// NaN coordinate has no cell, and a height of 1e30 would spread through every window mean that takes
// its cell.
void ramp_check_record(State& st, long record, const float rec[3]) {
    struct Item {
        const char* name;
        float v;
        const ValueBounds& b;
    };
    // Each value is checked against its bounds, with a label naming the record and the field.
    const Item items[3] = {{"latitude", rec[0], RAMP_LATITUDES},
                           {"longitude", rec[1], RAMP_LONGITUDES},
                           {"height", rec[2], SURFACE_HEIGHTS_M}};
    for (const Item& it : items)
        check_value(st.out, RAMP_POINT_FILE, it.v, it.b,
                    [&] { return field_record(record) + ", " + it.name; });
}

// Bounds (m) on the plane of every record read, including records outside the 1-km grid; the build
// path prints them in km.
struct RampExtent {
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
};

// Points on the 1-km grid: longitude, latitude and height of the last point of each cell.
long ramp_points_in(State& st, RampExtent& ext, long& outside) {
    // The 1-km arrays are allocated only on the first call; later calls overwrite cells in the
    // existing arrays.
    if (st.ANT1km.empty()) {
        st.ANTlon = Array2<float>({RAMP_NX, RAMP_NY});
        st.ANTlat = Array2<float>({RAMP_NX, RAMP_NY});
        st.ANT1km = Array2<float>({RAMP_NX, RAMP_NY});
    }
    RampPointFile file(st);
    long n = 0;
    float rec[3];
    while (file.next(rec)) {
        ramp_check_record(st, n + 1, rec);
        double x = 0.0, y = 0.0;
        ramp_plane(rec[0], rec[1], x, y);
        // The first record sets all four bounds, so the extent needs no sentinel values.
        if (n == 0) {
            ext = {x, x, y, y};
        } else {
            ext.xmin = std::min(ext.xmin, x);
            ext.xmax = std::max(ext.xmax, x);
            ext.ymin = std::min(ext.ymin, y);
            ext.ymax = std::max(ext.ymax, y);
        }
        ++n;
        // The cell functions clamp far or NaN coordinates to 0 or N + 1, so the range test below
        // catches them. Example: x = -1500 m gives 2748.5, cell 2748.
        const int ix = ramp_cell_x(static_cast<float>(x));
        const int iy = ramp_cell_y(static_cast<float>(y));
        if (ix < 1 || ix > RAMP_NX || iy < 1 || iy > RAMP_NY) {
            // The caller's counter is only incremented here, so it must start at zero.
            ++outside;
            continue;
        }
        // A later record in the same cell overwrites the earlier one.
        st.ANTlon(ix, iy) = rec[1];
        st.ANTlat(ix, iy) = rec[0];
        st.ANT1km(ix, iy) = rec[2];
    }
    // Without a point every cell would be open sea at 0 m.
    if (n == 0) {
        st.out.flush();
        stop(error_unit(), {StopLine::text(ramp_file_error(RAMP_POINT_FILE, "holds no point records"))});
    }
    return n;
}

void ramp_write_1km_check(State& st) {
    // Axis values are each cell's left edge in km, matching the cell rule: i = 1 gives -2749.
    for (int i = 1; i <= RAMP_NX; ++i)
        st.ANT__x(i) = static_cast<float>(i - RAMP_X0);
    for (int j = 1; j <= RAMP_NY; ++j)
        st.ANT__y(j) = static_cast<float>(j - RAMP_Y0);
    int id = -1;
    const std::string title =
        "Radarsat Antarctic Mapping Project 1 km DEM, version 2, NSIDC, " + std::string(RAMP_REFERENCE);
    for2cdf(st, 1, 1, id, 2001, 12, 31, 0, 0, 0, "km", "km", "m", "-", RAMP_1KM_CHECK_FILE, title,
            "ANToro.dat");
}

// Every nested point must lie in the southern hemisphere, where the plane is defined.
void ramp_place_points(State& st, SaveRamp& sv) {
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKRlat(i, j) >= 0.0f) {
                st.out.fmt("(/,' *** LON, LAT =',2F12.4,' ***',/,1X)", {st.VKRlon(i, j), st.VKRlat(i, j)});
                ramp_stop_text(st, "Latitude: empty data");
            }
            double x = 0.0, y = 0.0;
            ramp_plane(st.VKRlat(i, j), st.VKRlon(i, j), x, y);
            // The plane positions are kept as floats in SaveRamp, where the window means and
            // AWSgeo read them.
            sv.X_RAMP(i, j) = static_cast<float>(x);
            sv.Y_RAMP(i, j) = static_cast<float>(y);
        }
    }
}

// Window means, roughness and surface type of the points south of 60 S. Window cells outside the 1-km
// grid and cells without data count as 0 m; the divisor is always the window's cell count.
void ramp_window_means(State& st, SaveRamp& sv, int K) {
    // K = 10 gives a side of 21 and a divisor of 441 cells. The window buffer is written with a
    // row stride of GTOPO_WINDOW, whatever the side.
    const int side = 2 * K + 1;
    const float cells = static_cast<float>(side * side);
    sv.z_orog_window.assign(static_cast<std::size_t>(GTOPO_WINDOW * GTOPO_WINDOW), 0.0f);
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            // The negated test also skips points whose latitude is NaN; like points north of 60 S,
            // they keep their earlier height, roughness and type.
            if (!(st.VKRlat(i, j) < RAMP_SOUTH_OF))
                continue;
            const int IX = ramp_cell_x(sv.X_RAMP(i, j));
            const int IY = ramp_cell_y(sv.Y_RAMP(i, j));
            float sum = 0.0f;
            for (int m = 1; m <= side; ++m) {
                for (int k = 1; k <= side; ++k) {
                    // Window cell (k, m) maps to 1-km cell (IX - K + k - 1, IY - K + m - 1), so k
                    // = m = K + 1 is the point's own cell.
                    const int cx = IX - K + k - 1, cy = IY - K + m - 1;
                    const bool inside = cx >= 1 && cx <= RAMP_NX && cy >= 1 && cy <= RAMP_NY;
                    const float h = inside ? st.ANT1km(cx, cy) : 0.0f;
                    sv.z_orog_window[static_cast<std::size_t>((m - 1) * GTOPO_WINDOW + (k - 1))] = h;
                    sum += h;
                }
            }
            // Negative means become 0. Example: K = 1 with heights summing to 0.05 m gives 0.0056
            // m, below 0.01 m, so the point is water.
            st.VKR_sh(i, j) = std::max(0.0f, sum / cells);
            st.VKRzor(i, j) = z_orog(side, side, sv.z_orog_window, st.VKR_dx, st.VKR_sh(i, j));
            st.VKRsol(i, j) = st.VKR_sh(i, j) >= RAMP_LAND_ICE_M ? RAMP_LAND_ICE : RAMP_WATER;
        }
    }
}

// A point that is not land ice with at least three land-ice side neighbours becomes land ice; its
// height stays. Two passes, in place.
void ramp_fill_bays(State& st) {
    // Filling works in place, so a point filled earlier in a pass counts as land ice for its later
    // neighbours. The second pass can fill points that only gained land-ice neighbours in the
    // first.
    for (int pass = 1; pass <= 2; ++pass) {
        // The outermost ring is never tested, because it lacks four side neighbours.
        for (int j = 2; j <= my - 1; ++j) {
            for (int i = 2; i <= mx - 1; ++i) {
                if (st.VKRsol(i, j) == RAMP_LAND_ICE)
                    continue;
                const int sides =
                    st.VKRsol(i - 1, j) + st.VKRsol(i + 1, j) + st.VKRsol(i, j - 1) + st.VKRsol(i, j + 1);
                // With types 3 and 1, three land-ice sides and one water side sum to 10 and are
                // filled; two of each sum to 8 and are not.
                if (sides > 8) {
                    st.VKRsol(i, j) = RAMP_LAND_ICE;
                    st.out.list({i, j, ":this bay is filled in-----------------"});
                }
            }
        }
    }
}

// 1-2-1 smoothing of the roughness in both directions; the outermost ring becomes 0.
void ramp_smooth_roughness(State& st, SaveRamp& sv) {
    // The weights 4, 2 and 1 sum to 16, so a uniform roughness z stays z.
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (i == 1 || i == mx || j == 1 || j == my) {
                sv.AUX_Z0(i, j) = 0.0f;
                continue;
            }
            const auto& z = st.VKRzor;
            sv.AUX_Z0(i, j) =
                (4.0f * z(i, j) + 2.0f * (z(i - 1, j) + z(i + 1, j) + z(i, j - 1) + z(i, j + 1)) +
                 (z(i - 1, j - 1) + z(i + 1, j - 1) + z(i - 1, j + 1) + z(i + 1, j + 1))) /
                16.0f;
        }
    }
    // Results go through AUX_Z0 and are copied back after the sweep, so every point is smoothed
    // from unsmoothed neighbours.
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            st.VKRzor(i, j) = sv.AUX_Z0(i, j);
}

void ramp_cache_out(State& st) {
    // Written in the order ramp_cache_in reads it, with the colatitude line last.
    OutUnit cache{std::string(RAMP_CACHE_FILE)};
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i)
            cache.fmt(RAMP_CACHE_FORMAT, {st.VKR_sh(i, j), st.VKRsol(i, j), st.VKRzor(i, j)});
    cache.fmt(
        "(E15.6,' is the relative colatitude',' where the distances on the projection plane',' are true')",
        {st.VKRrcl});
    cache.close();
}

void ramp_write_nested_check(State& st, int K) {
    // The check file's axes are in km, converted from the nested coordinates in m.
    for (int i = 1; i <= mx; ++i)
        st.ORO__x(i) = st.VKR_xx(i) / 1000.0f;
    for (int j = 1; j <= my; ++j)
        st.ORO__y(j) = st.VKR_yy(j) / 1000.0f;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            st.OROlon(i, j) = st.VKRlon(i, j);
            st.OROlat(i, j) = st.VKRlat(i, j);
            st.ANTxkm(i, j) = st.VKR_sh(i, j);
            st.z0_oro(i, j) = st.VKRzor(i, j);
            st.OROsol(i, j) = static_cast<float>(st.VKRsol(i, j));
        }
    }
    int id = -1;
    const std::string title =
        "ZEB Antarctic Topography from RAMP 1 km DEM, version 2, NSIDC, " + std::string(RAMP_REFERENCE);
    for2nc(st, 1, 1, id, 2001, 12, 31, 0, 0, 0, "km", "km", "m", "-", ramp_nested_check_name(K), title,
           "ZEBoro.dat");
}

void ramp_build_path(State& st) {
    SaveRamp& sv = st.saved.get<SaveRamp>();
    // K is the half-width of the window in 1-km cells. VKR_dx = 20000 m gives K = 10 and a window
    // of 21 cells; 100 km gives K = 50 and 101 cells, which stops the run.
    const int K = static_cast<int>(0.0005f * st.VKR_dx);
    // The roughness window holds at most 99 x 99 cells.
    if (K > RAMP_MAX_HALF) {
        stop(st.out, {{"A_TOPO: the grid spacing VKR_dx =", st.VKR_dx, "m needs a window of", 2 * K + 1,
                       "km, wider than the 99 km the RAMP path takes"},
                      {"Use a grid spacing below 100 km for the RAMP elevation"},
                      {"STOP in A_TOPO"}});
    }
    st.out.list({"A_TOPO: INPUT File ramp1kmdem_wgsosu_v2.bin OPENING"});
    st.out.fmt("(A)", {std::string(17, ' ')});
    st.out.list({"        VKR_dx = ", st.VKR_dx});
    st.out.fmt("(A)", {std::string(17, ' ')});

    RampExtent ext;
    long outside = 0;
    // The points must be on the 1-km grid before the check file is written and before the window
    // means read ANT1km.
    const long n = ramp_points_in(st, ext, outside);
    ramp_write_1km_check(st);
    st.out.fmt("(' xx_min = ',F15.3)", {ext.xmin * 0.001});
    st.out.fmt("(' yy_min = ',F15.3)", {ext.ymin * 0.001});
    st.out.fmt("(' xx_max = ',F15.3)", {ext.xmax * 0.001});
    st.out.fmt("(' yy_max = ',F15.3)", {ext.ymax * 0.001});
    st.out.list({"A_TOPO: INPUT File ramp1kmdem_wgsosu_v2.bin IN"});
    st.out.list({"        Nb DATA: ", static_cast<int>(n)});
    st.out.fmt("(A)", {std::string(17, ' ')});
    if (outside > 0)
        st.out.list({"Note : A_TOPO:", static_cast<int>(outside),
                     "points of " + std::string(RAMP_POINT_FILE) + " outside the 1-km grid left out"});

    // X_RAMP and Y_RAMP must be set before the window means and AWSgeo use them.
    ramp_place_points(st, sv);
    ramp_window_means(st, sv, K);
    st.out.list({"A_TOPO: OUTPUT File rampxkmdem_wgsosu_v2.dat OPENING"});
    // Bays are filled after the window means set the types, and roughness is smoothed before the
    // cache takes it, so the cache holds the final fields.
    ramp_fill_bays(st);
    ramp_smooth_roughness(st, sv);
    ramp_cache_out(st);
    st.out.list({"A_TOPO: OUTPUT File rampxkmdem_wgsosu_v2.dat OUT"});
    st.out.fmt("(A)", {" "});
    st.out.fmt("(A)", {" "});
    ramp_write_nested_check(st, K);
    AWSgeo(st, sv.X_RAMP, sv.Y_RAMP);
}

} // namespace

void ramp_plane(double lat, double lon, double& x, double& y) {
    // rho is 0 at the pole, where tan(0) = 0, and grows toward the equator. Longitude 0 lies along
    // +y and 90 E along +x.
    const double rho = RAMP_EARTHR * RAMP_SCALE * std::tan((45.0 + lat * 0.5) * RAMP_DEG);
    x = rho * std::sin(lon * RAMP_DEG);
    y = rho * std::cos(lon * RAMP_DEG);
}

int ramp_cell_x(double x) {
    const double c = 0.001 * x + RAMP_X0;
    // A negative or NaN cell coordinate gives 0 and one past the grid gives N + 1, so the int
    // conversion stays in range; inside the grid, truncation picks the cell.
    return !(c >= 0.0) ? 0 : c >= RAMP_NX + 1 ? RAMP_NX + 1 : static_cast<int>(c);
}

int ramp_cell_y(double y) {
    const double c = 0.001 * y + RAMP_Y0;
    return !(c >= 0.0) ? 0 : c >= RAMP_NY + 1 ? RAMP_NY + 1 : static_cast<int>(c);
}

std::string ramp_nested_check_name(int K) {
    char nn[16];
    // I2 edit: 2K = 10 gives "10", 2K = 4 gives "_4", and a three-digit 2K gives "**".
    std::snprintf(nn, sizeof nn, "%2d", 2 * K);
    std::string s(nn);
    if (s.size() > 2)
        s = "**";
    if (s[0] == ' ')
        s[0] = '_';
    return "ZEBdom_" + s + "km_DEM.cdf";
}

void ramp_read_cache(State& st, std::string_view routine) {
    ramp_cache_in(st, routine);
}

long ramp_read_points(State& st, long& outside) {
    RampExtent ext;
    return ramp_points_in(st, ext, outside);
}

void ramp_write_cache(State& st) {
    ramp_cache_out(st);
}

void USRann(State& st, std::string_view code) {
    // The code is matched with its trailing blank, six characters.
    if (code == "NSIDC ")
        A_TOPO(st);
}

void A_TOPO(State& st) {
    // Only lowercase "nsid" reads the cache; any other source, including "NSID", builds.
    if (st.TOPsrc == "nsid")
        ramp_cache_in(st, "A_TOPO");
    else
        ramp_build_path(st);
}

} // namespace velkar
