#include "surface/ICEmsk.hpp"

#include <string>
#include <vector>

#include "fortio/field_checks.hpp"
#include "interp/INTsimple.hpp"
#include "netcdf/dataset_nc.hpp"
#include "surface/ETOPO1.hpp"
#include "surface/USRgrd.hpp"
#include "surface/save_surface.hpp"
#include "surface/surface_types.hpp"

namespace velkar {

namespace {

constexpr const char* ICE_FILE = "input/ICEmask/ICEmask.nc"; // relative to the working directory
constexpr int ICE_NX = 1440;
constexpr int ICE_NY = 720;
constexpr int ICE_BAND = 360;
constexpr float LON_SHIFT_DEG = 360.0f; // the file's longitudes are 360 degrees too large
// Degrees either way for the file's own longitudes, which lie a turn east of -180 .. 180; whether they
// fit after the shift is the regridding's check.
constexpr double ICE_LON_LIMIT = 720.0;
constexpr int ICEMSK_TITLE_TILDES = 40;

} // namespace

void ICEmsk(State& st) {
    print_surface_title(st, "Topography : ICEmask data set (4 minutes)", ICEMSK_TITLE_TILDES);

    DatasetNc nc(ICE_FILE);
    const DatasetNc::Grid g = nc.grid("LON", "LAT", "ICE", ICE_NX, ICE_NY);
    const int ni = g.ni;
    BandWork& w = st.saved.get<SaveSurface>().icemsk;
    const std::vector<double> lon = nc.read_doubles(g.x, "LON"), lat = nc.read_doubles(g.y, "LAT");
    check_band_axis(st, nc.path(), "LON", lon, ICE_LON_LIMIT);
    check_band_latitudes(st, nc.path(), "LAT", lat);
    axis_floats(lon, LON_SHIFT_DEG, w.lon_axis);
    axis_floats(lat, 0.0f, w.lat_axis);

    const Band band = band_of_domain(st, w.lat_axis, g.nj, ICE_BAND);
    prepare_band(w, ni, band);
    nc.read_rows(g.field, "ICE", static_cast<std::size_t>(band.first - 1),
                 static_cast<std::size_t>(band.rows), static_cast<std::size_t>(ni), w.TOPSH.span());
    nc.close();
    check_field(st.out, nc.path(), "ICE", w.TOPSH.span(), ni, band.first, PERCENTS);

    INTsimple(st, ni, band.rows, w.TOPLON, w.TOPLAT, w.TOPSH, true, mx, my, st.VKRlon, st.VKRlat, st.VKRice,
              w.TMP_IN);
    // Open water and sea ice carry no permanent ice, whatever the coastal cells of the mask hold.
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            if (st.VKRsol(i, j) <= SOL_SEA_ICE)
                st.VKRice(i, j) = 0.0f;
        }
    }
    if (st.REGpol == "GRD")
        USRgrd(st, "ETOPOg");
}

} // namespace velkar
