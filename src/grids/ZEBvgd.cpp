#include "grids/ZEBvgd.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "blocks/state.hpp"
#include "core/constants.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/stop.hpp"
#include "grids/ZEBhgd.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"

namespace velkar {

namespace {

constexpr float LAPSE_RATE = 0.0065f; // K/m
constexpr float SEA_LEVEL_P = 101.3f; // kPa, reference of the polynomial levels
constexpr float SURFACE_P = 100.0f;   // kPa, reference surface pressure
constexpr float FORCING_PTOP = 0.01f; // kPa, top of a forcing that is the nested model

// Coordinate constants: reference pressure 105 kPa, terrain-following layer 20 kPa deep.
constexpr float COORD_P = 105.0f;
constexpr float COORD_LAYER = 20.0f;

struct SigmaDefaults {
    int mz1, mz2;
    float zlev1, aavu, bbvu, ccvu;
};

constexpr SigmaDefaults SIGMA_DEFAULTS[] = {
    {10, 10, 10.0f, 2.0f, 1.25f, 2000.0f}, {18, 19, 10.0f, 2.0f, 1.17f, 1200.0f},
    {20, 29, 3.0f, 1.8f, 1.13f, 1000.0f},  {30, 31, 5.0f, 2.0f, 1.11f, 900.0f},
    {40, 40, 5.0f, 2.0f, 1.06f, 2500.0f},  {60, 60, 2.0f, 2.0f, 1.1f, 70.0f},
};

// x^n for a whole exponent by repeated squaring, as a Fortran real ** integer is evaluated.
float power_int(float x, int n) {
    float y = (n % 2 != 0) ? x : 1.0f;
    while ((n >>= 1) != 0) {
        x = x * x;
        if (n % 2 != 0)
            y = y * x;
    }
    return y;
}

void levels_from_heights(int mz, float zlev1, float aavu, float bbvu, float ccvu, float T0,
                         std::span<float> sigma, std::span<float> z) {
    z[0] = zlev1;
    if (mz > 1)
        z[1] = 2.0f * zlev1;
    for (int k = 3; k <= mz; ++k) {
        const float a = zlev1 * power_int(aavu, k - 1);
        const float b = ccvu * power_int(bbvu, k - 1);
        z[k - 1] = a * b / (a + b);
    }
    // Every spacing above the second level is at least 2 zlev1.
    for (int k = 3; k <= mz; ++k)
        z[k - 1] = std::max(z[k - 1], z[k - 2] + z[1]);
    const float expo = G_EARTH / (R_AIR * LAPSE_RATE);
    for (int k = 1; k <= mz; ++k)
        sigma[mz - k] = std::pow(1.0f - LAPSE_RATE * z[k - 1] / T0, expo);
}

void levels_from_polynomial(int mz, float aavu, float bbvu, float ccvu, float T0, std::span<float> sigma,
                            std::span<float> z) {
    const float ds = 1.0f / static_cast<float>(mz + 1);
    const float expo = R_AIR * LAPSE_RATE / G_EARTH;
    float s = 0.0f;
    for (int k = 1; k <= mz; ++k) {
        s += ds;
        sigma[k - 1] = ((ccvu * s + bbvu) * s + aavu) * s;
        z[k - 1] = (T0 / LAPSE_RATE) *
                   (1.0f - std::pow(1.0f + (sigma[k - 1] - 1.0f) * SURFACE_P / SEA_LEVEL_P, expo));
    }
}

// The first fault of levels whose sigmas are all positive, or "": the heights (n counted from the
// ground: z from the lowest level up when built from heights, from the top down from the polynomial) must
// be positive and increase upward, and every sigma must be finite and at most 1.
std::string built_level_fault(int mz, std::span<const float> sigma, std::span<const float> z, bool heights) {
    auto height = [&](int n) { return heights ? z[n - 1] : z[mz - n]; };
    for (int n = 1; n <= mz; ++n) {
        const std::string at = "the height of level " + std::to_string(n) + " from the ground, " +
                               message_number(height(n)) + " m,";
        if (!(height(n) > 0.0f))
            return at + " is not positive";
        if (n > 1 && !(height(n) > height(n - 1)))
            return at + " is not above the " + message_number(height(n - 1)) + " m of the level below it";
    }
    for (int k = 1; k <= mz; ++k) {
        if (!(sigma[k - 1] <= 1.0f))
            return "sigma level " + std::to_string(k) + " (from the top) is " + message_number(sigma[k - 1]) +
                   "; a sigma level lies in (0, 1]";
    }
    return "";
}

// A level that is not a positive number (NaN included) cannot be a sigma level: the levels are listed
// (level, sigma from the bottom, height) and the run stops. So do levels that are not above one another
// or beyond the surface.
void check_levels(OutUnit& log, int mz, std::span<const float> sigma, std::span<const float> z,
                  bool heights) {
    const bool positive = std::all_of(sigma.begin(), sigma.begin() + mz, [](float s) { return s > 0.0f; });
    const std::string fault = positive ? built_level_fault(mz, sigma, z, heights) : "";
    if (positive && fault.empty())
        return;
    const std::string what = positive ? "ERROR in ZEBvgd: " + fault + "." : "ERROR in ZEBvgd: sigma < 0.";
    const StopLine error{what}; // holds a view of `what`
    error.print(log);
    for (int l = 1; l <= mz; ++l)
        log.list({l, sigma[mz - l], z[l - 1]});
    const StopLine change = positive ? StopLine{"Change zlev1,aavu,bbvu,ccvu in ZEBgrd.ctr or mz"}
                                     : StopLine{"Change aavu,bbvu,ccvu in ZEBgrd.ctr or mz"};
    const StopLine summary = StopLine::summary(cause_line({error}) + " " + cause_line({change}));
    if (positive)
        stop(log, {change, summary});
    stop(log, {change, {"For example: try to decrease ccvu in ZEBgrd.ctr"}, summary});
}

// The forcing's sigma levels (top first). Each level's pressure is ptop + sigma (ps - ptop): a sigma
// outside 0 to 1 lies above the top or below the ground, and the pressures must increase downward, as the
// vertical interpolation walks the column.
constexpr ValueBounds FORCING_SIGMA{0.0f, 1.0f};

// Reads the levels of a forcing that is the nested model itself from its open file.
void read_forcing_levels(State& st, VgdKept& kept, std::int32_t FILEid, int nlev) {
    Text<31> units;
    ZNsread(st, FILEid, "level", 0, 0, 1, 1, nlev, 1, 1, units, std::span<float>(kept.forcing_sig));
    const std::span<const float> sig =
        std::span<const float>(kept.forcing_sig).first(static_cast<std::size_t>(nlev));
    const std::string file = nc_file_path(FILEid);
    for (std::size_t k = 0; k < sig.size(); ++k)
        check_value(st.out, file, sig[k], FORCING_SIGMA,
                    [&] { return field_variable("level") + ", level " + std::to_string(k + 1); });
    const std::string fault = axis_fault(sig, FORCING_SIGMA.hi, AxisOrder::increasing);
    if (!fault.empty())
        field_stop(st.out, file, field_variable("level"),
                   fault + ": the sigma levels must increase downward");
}

// The nested levels of the run, from ZEBgrd.ctr.
void build_nested_levels(State& st, VgdKept& kept) {
    ZebGrdCtr g = read_zebgrd(ZEBGRD_ALL_LINES);
    st.FILsel = g.FILsel;
    SETsig(st.out, mz, g.zlev1, g.aavu, g.bbvu, g.ccvu);
    std::array<float, mz> z{};
    grdsig(st.out, mz, g.zlev1, g.aavu, g.bbvu, g.ccvu, g.heights, g.T0, kept.nested_sig, z);
    kept.nested_ptop = g.ptop;
    st.ZEBsig = kept.nested_sig;
    kept.nested_levels_built = true;
}

} // namespace

void SETsig(OutUnit& log, int mzo, float& zlev1, float& aavu, float& bbvu, float& ccvu) {
    for (const SigmaDefaults& d : SIGMA_DEFAULTS) {
        if (mzo != d.mz1 && mzo != d.mz2)
            continue;
        if (zlev1 == 0.0f)
            zlev1 = d.zlev1;
        if (aavu == 0.0f)
            aavu = d.aavu;
        if (bbvu == 0.0f)
            bbvu = d.bbvu;
        if (ccvu == 0.0f)
            ccvu = d.ccvu;
    }
    if (zlev1 == 0.0f || aavu == 0.0f || bbvu == 0.0f || ccvu == 0.0f)
        stop(log, {{"Chooses other parameters for z-grid Set-Up!"}, {"Program is stopped in SETsig!"}});
}

void SETsig(State& st, int mzo, float& zlev1, float& aavu, float& bbvu, float& ccvu) {
    SETsig(st.out, mzo, zlev1, aavu, bbvu, ccvu);
}

void grdsig(OutUnit& log, int mzo, float zlev1, float aavu, float bbvu, float ccvu, bool heights, float T0,
            std::span<float> sigma, std::span<float> z) {
    // The levels are placed in a standard atmosphere of surface temperature T0: it must be a temperature.
    if (!(T0 > 0.0f)) {
        stop(log,
             {StopLine::cause(
                  {"ERROR in ZEBvgd: the temperature T0 of the vertical grid (ZEBgrd.ctr line 25) must be"}),
              StopLine::cause({"positive, in K; T0 =", T0})});
    }
    if (heights) {
        levels_from_heights(mzo, zlev1, aavu, bbvu, ccvu, T0, sigma, z);
    } else {
        levels_from_polynomial(mzo, aavu, bbvu, ccvu, T0, sigma, z);
    }
    check_levels(log, mzo, sigma, z, heights);
    log.list({"ZEB vertical grid created"});
    log.list({"~~~~~~~~~~~~~~~~~~~~~~~~~"});
    log.list({});
}

void grdsig(State& st, int mzo, float zlev1, float aavu, float bbvu, float ccvu, bool heights, float T0,
            std::span<float> sigma, std::span<float> z) {
    grdsig(st.out, mzo, zlev1, aavu, bbvu, ccvu, heights, T0, sigma, z);
}

void check_top_below_surface(State& st, const Array2<float>& ps, const std::array<int, 4>& date,
                             const std::function<std::string(int i, int j)>& source) {
    const VgdKept& kept = st.saved.get<VgdKept>();
    if (!kept.nested_levels_built)
        return;
    for (int j = 1; j <= ps.extent(2); ++j) {
        for (int i = 1; i <= ps.extent(1); ++i) {
            if (ps(i, j) > kept.nested_ptop)
                continue;
            char when[48];
            std::snprintf(when, sizeof when, "%04d/%02d/%02d %02dh", date[0], date[1], date[2], date[3]);
            stop(st.out,
                 {StopLine::text("ERROR in ZEBvgd: the surface pressure " + message_number(ps(i, j)) +
                                 " kPa of nested point (" + std::to_string(i) + ", " + std::to_string(j) +
                                 ") on " + when + " is not above the pressure at the model top, " +
                                 message_number(kept.nested_ptop) + " kPa (ZEBgrd.ctr, line 16)."),
                  StopLine::text(source(i, j)),
                  {"STOP in ZEBvgd"}});
        }
    }
}

float vertical_coordinate(float p, float ps) {
    float c = 0.0f;
    if (p > ps - COORD_LAYER) {
        const float t = (p - ps + COORD_LAYER) / COORD_LAYER;
        c = (COORD_P - ps) / COORD_P * (t * t);
    }
    return std::log(p / COORD_P + c);
}

void ZEBvgd(State& st, bool lforc, int klev, int nlev, std::int32_t FILEid, float ps, std::span<float> x,
            std::span<float> sig, std::span<float> p) {
    if (nlev != mz)
        stop(st.out, {{"Wrong #levels in ZEBvgd ?"}});
    VgdKept& kept = st.saved.get<VgdKept>();
    float ptop = 0.0f;
    if (lforc) {
        if (st.VERnew[0]) {
            read_forcing_levels(st, kept, FILEid, nlev);
            st.VERnew[0] = false;
        }
        std::copy(kept.forcing_sig.begin(), kept.forcing_sig.end(), sig.begin());
        ptop = FORCING_PTOP;
    } else {
        if (!kept.nested_levels_built)
            build_nested_levels(st, kept);
        std::copy(kept.nested_sig.begin(), kept.nested_sig.end(), sig.begin());
        ptop = kept.nested_ptop;
    }
    st.VERnew[1] = false;

    // Noted once: the levels are those of every call of the run, tens of thousands a date.
    if (ptop < PTOP_SUSPICIOUS && !kept.top_noted) {
        kept.top_noted = true;
        st.out.list({"Something is probably going wrong in ZEBvgd"});
        st.out.list({"ptopDY=", ptop});
        st.out.list({});
    }

    const int K = (klev >= 1 && klev <= nlev) ? klev : nlev;
    for (int k = 1; k <= K + 1; ++k) {
        p[k - 1] = (k <= nlev) ? ptop + sig[k - 1] * (ps - ptop) : ps;
        x[k - 1] = vertical_coordinate(p[k - 1], ps);
    }
}

} // namespace velkar
