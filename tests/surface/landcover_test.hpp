#pragma once
// Fixtures of the land-cover and region-hook tests: the Greenland surface file and small IGBP maps,
// written through the netCDF library into the test's directory.

#include <netcdf.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/sizes.hpp"
#include "support/nc_fixture.hpp"
#include "tools/nc_writer.hpp"
#include "topo_test.hpp"

namespace velkar::test {

// A field of the nested grid's points, value f(i, j) (from 1), i fastest.
inline std::vector<float> grid_field(int ni, int nj, const std::function<float(int, int)>& f) {
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj));
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
            v.push_back(f(i, j));
    return v;
}

// The Greenland surface file, input/TOPO/GRD-20km-96x165.cdf, with MSK, ICE and SRF as (x, y, time)
// fields of ni x nj points and one record.
struct GreenlandFields {
    std::function<float(int, int)> msk = [](int, int) { return 1.0f; };
    std::function<float(int, int)> ice = [](int, int) { return 0.0f; };
    std::function<float(int, int)> srf = [](int, int) { return 0.0f; };
    int ni = mx, nj = my;
    std::vector<std::string> leave_out; // fields not written
};

inline void write_greenland_file(const GreenlandFields& g) {
    std::filesystem::create_directories("input/TOPO");
    NcFixture f("input/TOPO/GRD-20km-96x165.cdf");
    f.axis("x", ramp(1, 1, g.ni)).axis("y", ramp(1, 1, g.nj)).record_axis("time", {0});
    const std::pair<const char*, const std::function<float(int, int)>*> fields[] = {
        {"MSK", &g.msk}, {"ICE", &g.ice}, {"SRF", &g.srf}};
    for (const auto& [name, value] : fields) {
        bool skip = false;
        for (const std::string& l : g.leave_out)
            skip = skip || l == name;
        if (!skip)
            f.var(name, {"x", "y", "time"}, grid_field(g.ni, g.nj, *value)).units("1");
    }
    f.write();
}

// An IGBP map of size_x x size_y pixels in ./input/VEGE/, netCDF-4 in deflated chunks, of which only
// the block of nx x ny pixels from pixel (x0, y0) (from 1) is written, with class cls(x, y); the other
// pixels hold the fill value.
inline void write_igbp_map(const std::string& file, int size_x, int size_y, int x0, int y0, int nx, int ny,
                           const std::function<int(int, int)>& cls) {
    std::filesystem::create_directories("input/VEGE");
    const std::string path = "input/VEGE/" + file;
    NcWriter nc(path, NC_NETCDF4);
    const int dx = nc.dim("x", static_cast<std::size_t>(size_x));
    const int dy = nc.dim("y", static_cast<std::size_t>(size_y));
    const int v = nc.var("IGBP", NC_SHORT, {dy, dx});
    nc.chunking(v, {std::min<std::size_t>(128, static_cast<std::size_t>(size_y)),
                    std::min<std::size_t>(128, static_cast<std::size_t>(size_x))});
    nc.deflate(v, false, 1);
    nc.end_definitions();
    if (nx > 0 && ny > 0) {
        std::vector<short> block;
        block.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
        for (int y = y0; y < y0 + ny; ++y)
            for (int x = x0; x < x0 + nx; ++x)
                block.push_back(static_cast<short>(cls(x, y)));
        nc.put_raw(v, {static_cast<std::size_t>(y0 - 1), static_cast<std::size_t>(x0 - 1)},
                   {static_cast<std::size_t>(ny), static_cast<std::size_t>(nx)}, block.data());
    }
    nc.close();
}

} // namespace velkar::test
