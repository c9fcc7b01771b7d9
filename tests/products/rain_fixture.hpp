#pragma once
// Fixtures of the rain-disaggregation tests: ZEBgrd.ctr, LSCfil.dat, a regular forcing file (longitude and
// latitude axes, "SH") and forcing files of the nested model's own output ("ZEB": km axes, 2-D longitudes
// and latitudes, sigma levels, accumulated rain and snow), and a State run inside a scratch directory.

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "core/lon_difference.hpp"
#include "core/stop.hpp"
#include "support/expect_stop.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"
#include "support/velkar_run.hpp"

namespace velkar::test {

// Runs in a fresh scratch directory for its lifetime.
class InScratch {
public:
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    ScratchDir dir_;
    ScopedCwd cwd_{dir_.path()};
};

struct GridCtr {
    float lon0 = 5.0f, lat0 = 47.0f;
    int imez = 48, jmez = 82;
    float dx_km = 25.0f;
    float orient = 0.0f;
};

// The 28 lines of ZEBgrd.ctr; the vertical part builds 30 levels from heights.
inline void write_zebgrd(const GridCtr& g) {
    std::vector<std::string> l = test::zebgrd_lines();
    l[6] = std::to_string(g.lon0) + " : lon0";
    l[7] = std::to_string(g.imez) + " : imez";
    l[8] = std::to_string(g.lat0) + " : lat0";
    l[9] = std::to_string(g.jmez) + " : jmez";
    l[11] = std::to_string(g.dx_km) + " : dx (km)";
    l[13] = std::to_string(g.orient) + " : orientation";
    write_lines("ZEBgrd.ctr", l);
}

inline void write_lscfil(const std::vector<std::string>& paths) {
    write_lines("LSCfil.dat", paths);
}

// A regular forcing grid: axes lon(i) = lon1 + (i - 1) dlon, lat(j) = lat1 + (j - 1) dlat, surface height
// "SH" = sh(i, j) at one record.
struct RegularGrid {
    int ni = 60, nj = 70;
    float lon1 = -10.0f, dlon = 0.5f, lat1 = 30.0f, dlat = 0.5f;
    std::function<float(int, int)> sh = [](int i, int j) { return 10.0f * i + j; };
};

inline void write_regular(const std::string& path, const RegularGrid& g) {
    NcFixture(path)
        .axis("lon", ramp(g.lon1, g.dlon, g.ni), "degrees_east")
        .axis("lat", ramp(g.lat1, g.dlat, g.nj), "degrees_north")
        .record_axis("time", {0.0f}, "hours")
        .var("SH", {"lon", "lat", "time"},
             field({g.ni, g.nj, 1, 1}, [&](int i, int j, int, int) { return g.sh(i, j); }))
        .units("m")
        .write();
}

// Forcing of the nested model's own output, 30 sigma levels, record t = 1..nrec.
struct ZebForcing {
    int ni = 25, nj = 40, nlev = 30, nrec = 6;
    float dx_km = 25.0f;             // spacing of both km axes
    float lon1 = 2.0f, lat1 = 45.0f; // point (1, 1)
    float km_per_degree = 111.111f;
    bool folded = false; // "lon" stored folded into [-180, 180), else running on past 180
    std::function<float(int, int)> sh = [](int i, int j) { return 20.0f * i + 5.0f * j; };
    std::function<float(int, int, int)> ps = [](int i, int, int) { return 100.0f - 0.05f * i; }; // kPa
    std::function<float(int, int, int)> tsurf = [](int i, int j, int) {
        return 285.0f + 0.1f * i - 0.05f * j;
    };
    std::function<float(int, int, int)> hsen = [](int i, int, int) { return 0.5f * i; };
    std::function<float(int, int, int)> rain = [](int i, int j, int t) {
        return 1.0e-3f * t * (1.0f + 0.1f * i) + 1.0e-4f * j;
    };
    std::function<float(int, int, int)> snow = [](int i, int j, int t) {
        return 2.0e-4f * t * t * (1.0f + 0.02f * j) + 1.0e-5f * i;
    };
    // Where set, "rainHY" is stored packed in 16-bit integers: rain() then gives the stored values; a
    // fill that is a number becomes its _FillValue.
    struct Packing {
        double scale, offset;
        double fill = std::nan("");
    };
    std::optional<Packing> rain_packing;
    // Temperature and humidity default to profiles in sigma (see write_zeb) when left empty.
    std::function<float(int, int, int, int)> T;
    std::function<float(int, int, int, int)> u = [](int i, int, int k, int t) {
        return 5.0f + 0.2f * k + 0.1f * i + t;
    };
    std::function<float(int, int, int, int)> v = [](int, int j, int k, int) {
        return -2.0f + 0.1f * k + 0.05f * j;
    };
    std::function<float(int, int, int, int)> w = [](int i, int j, int k, int) {
        return 0.1f * (i - j) + 0.01f * k;
    }; // cm/s
    std::function<float(int, int, int, int)> q;

    float sigma(int k) const {
        const float s = static_cast<float>(k) / (static_cast<float>(nlev) + 0.5f);
        return s * s;
    }
    float lon(int i, int j) const {
        return lon1 + (i - 1) * dx_km / (km_per_degree * std::cos(lat(i, j) * 0.017453292f));
    }
    float lat(int, int j) const { return lat1 + (j - 1) * dx_km / km_per_degree; }
};

// ZEBgrd.ctr of a grid dx_km apart centred on forcing point (13, 20) of z.
inline GridCtr zeb_grid_ctr(const ZebForcing& z, float dx_km) {
    GridCtr g;
    g.lon0 = z.lon(13, 20);
    g.lat0 = z.lat(13, 20);
    g.dx_km = dx_km;
    return g;
}

inline void write_zeb(const std::string& path, const ZebForcing& z) {
    const int n = z.ni, m = z.nj, L = z.nlev, R = z.nrec;
    std::vector<float> sig(static_cast<std::size_t>(L));
    for (int k = 1; k <= L; ++k)
        sig[static_cast<std::size_t>(k - 1)] = z.sigma(k);
    std::vector<float> date, year;
    for (int t = 1; t <= R; ++t) {
        date.push_back(10100.0f + 6.0f * (t - 1)); // 1 January, hours 0, 6, 12, ... (MMDDHH)
        year.push_back(2000.0f);
    }
    const auto f2 = [&](const std::function<float(int, int)>& g) {
        return field({n, m, 1, 1}, [&](int i, int j, int, int) { return g(i, j); });
    };
    const auto f3 = [&](const std::function<float(int, int, int)>& g) {
        return field({n, m, R, 1}, [&](int i, int j, int t, int) { return g(i, j, t); });
    };
    const auto f4 = [&](const std::function<float(int, int, int, int)>& g) {
        return field({n, m, L, R}, [&](int i, int j, int k, int t) { return g(i, j, k, t); });
    };
    using Field4 = std::function<float(int, int, int, int)>;
    const Field4 T = z.T ? z.T : Field4([&](int, int, int k, int) {
        return std::max(216.0f, 288.0f * std::pow(z.sigma(k), 0.19f));
    });
    const Field4 q =
        z.q ? z.q : Field4([&](int, int, int k, int) { return 0.008f * z.sigma(k) * z.sigma(k); });
    NcFixture nc(path);
    nc.axis("x", ramp(0.0f, z.dx_km, n), "km")
        .axis("y", ramp(0.0f, z.dx_km, m), "km")
        .axis("level", sig, "-")
        .record_axis("time", ramp(0.0f, 6.0f, R), "hours")
        .var("date", {"time"}, date)
        .units("MMDDHH")
        .var("year", {"time"}, year)
        .units("year")
        .var("lon", {"x", "y"},
             f2([&](int i, int j) { return z.folded ? lon_near(z.lon(i, j), 0.0f) : z.lon(i, j); }))
        .units("degrees_east")
        .var("lat", {"x", "y"}, f2([&](int i, int j) { return z.lat(i, j); }))
        .units("degrees_north")
        .var("sh", {"x", "y"}, f2(z.sh))
        .units("m")
        .var("pstar", {"x", "y", "time"}, f3(z.ps))
        .units("kPa")
        .var("tairSL", {"x", "y", "time"}, f3(z.tsurf))
        .units("K")
        .var("hsenSL", {"x", "y", "time"}, f3(z.hsen))
        .units("W/m2")
        .var("rainHY", {"x", "y", "time"}, f3(z.rain), z.rain_packing ? NC_SHORT : NC_FLOAT)
        .units("m");
    if (z.rain_packing) {
        nc.packed(z.rain_packing->scale, z.rain_packing->offset);
        if (!std::isnan(z.rain_packing->fill))
            nc.fill_value(z.rain_packing->fill);
    }
    nc.var("snowHY", {"x", "y", "time"}, f3(z.snow))
        .units("m")
        .var("tairDY", {"x", "y", "level", "time"}, f4(T))
        .units("K")
        .var("uairDY", {"x", "y", "level", "time"}, f4(z.u))
        .units("m/s")
        .var("vairDY", {"x", "y", "level", "time"}, f4(z.v))
        .units("m/s")
        .var("wairDY", {"x", "y", "level", "time"}, f4(z.w))
        .units("cm/s")
        .var("qvDY", {"x", "y", "level", "time"}, f4(q))
        .units("kg/kg");
    nc.write();
}

// A run state of run mode 2 whose log is captured.
struct RainRun {
    std::unique_ptr<State> st = std::make_unique<State>();
    bool stopped = false;
    RainRun() { st->out.capture(); }
    RainRun(const char* lsc, bool regular) : RainRun() {
        st->RUNmod = 2;
        st->LSCcod = lsc;
        st->VKRmod = "ZEB";
        st->LSCreg = regular;
        st->VERint = 1;
        st->DATstp = 6;
    }
    std::string log() const { return st->out.captured(); }
    // Runs f on the state, which may stop the run or return.
    template <typename F> void run(F&& f) {
        stopped = run_catching_stop(st->out, [&] { f(*st); }).stopped;
    }
};

} // namespace velkar::test
