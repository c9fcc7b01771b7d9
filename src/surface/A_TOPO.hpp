#pragma once
// The Antarctic RAMP elevation path: surface height, surface type and orographic roughness of the nested
// grid from the RAMP 1-km digital elevation model, in Antarctic runs whose topography source is "NSID"
// (build from the point file, writing the cache) or "nsid" (read the cache). The main driver calls the
// hook twice, after the ice mask and after the land cover, so that the Antarctic values overwrite what
// the general readers set. All files are in the working directory.

#include <string>
#include <string_view>
#include <vector>

#include "blocks/state.hpp"

namespace velkar {

inline constexpr std::string_view RAMP_POINT_FILE = "ramp1kmdem_wgsosu_v2.bin";
inline constexpr std::string_view RAMP_CACHE_FILE = "rampxkmdem_wgsosu_v2.dat";
inline constexpr std::string_view RAMP_1KM_CHECK_FILE = "RAntMP_1_km_DEM.cdf";

// Radius (m) and scale (1 + sin 71 degrees: true scale at 71 S) of the RAMP polar stereographic plane.
constexpr double RAMP_EARTHR = 6396990.0;
constexpr double RAMP_SCALE = 1.945518572474132;

// The RAMP plane of the south pole: latitude, longitude (degrees) to x, y (m), in double precision.
void ramp_plane(double lat, double lon, double& x, double& y);

// Cell of the 1-km grid (1 .. 5501 columns, 1 .. 4501 rows when inside) of a plane point (m): cell i
// covers i - 2750 <= x / 1000 < i - 2749 (truncation of x / 1000 + 2750); NaN gives 0 (outside).
int ramp_cell_x(double x);
int ramp_cell_y(double y);

// The family's saved work arrays: the nested points on the RAMP plane (m), the roughness window and the
// smoothed roughness.
struct SaveRamp {
    Array2<float> X_RAMP{{mx, my}}, Y_RAMP{{mx, my}};
    std::vector<float> z_orog_window; // 100 x 100, rows of 100
    Array2<float> AUX_Z0{{mx, my}};
};

// Pieces shared with the older variant ANTOPO: the cache read (the colatitude checked), the point file
// put on the 1-km grid (returns the records read, at least one; `outside` counts those beyond the grid,
// which are left out; each record checked as A_TOPO says), and the cache written anew.
void ramp_read_cache(State& st, std::string_view routine); // its lines name the routine
long ramp_read_points(State& st, long& outside);
void ramp_write_cache(State& st);

// Name of the nested check file, "ZEBdom_NNkm_DEM.cdf" with NN = 2 K in (I2), a leading blank as "_".
std::string ramp_nested_check_name(int K);

// Code "NSIDC " runs A_TOPO; any other code does nothing.
void USRann(State& st, std::string_view code);

// Cache path (TOPsrc exactly "nsid"): VKR_sh, VKRsol, VKRzor read from the cache, whose relative
// colatitude must equal VKRrcl. Build path (any other source): the point file's records put on the
// 1-km grid (points outside the grid left out and counted), its check file, the window means of the
// heights south of 60 S (window 2K + 1 km, K = int(VKR_dx / 2000)), roughness, bays filled, roughness
// smoothed, the cache written anew (replacing one left by an earlier build), the nested check file and
// the weather-station labels. A spacing of 100 km or more (windows wider than 99 cells), a nested
// point at or north of the equator, a colatitude that differs from the run's, a missing, short or
// unreadable file, a point file without records, or a record whose latitude or longitude is not finite
// or beyond 90 or 360 degrees or whose height is not within -1000 .. 9000 m stops the run (status 1,
// naming the record); so does a cache line whose height is not within -1000 .. 9000 m, whose surface
// type is not 1 .. 4 or whose roughness is not finite (naming the line and the point).
void A_TOPO(State& st);

} // namespace velkar
