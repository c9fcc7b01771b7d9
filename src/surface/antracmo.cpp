/*
 * Sets the nested grid's height, ice fraction and surface type from the RACMO file by taking, for
 * every nested point, the single file cell its plane position falls in. The file is opened, its
 * "sh" and "msk" fields are each shape-checked and read whole into flat vectors, and the file is
 * closed before the point loop. Both fields share one index k, so both must be read before any
 * point is set.
 */
#include "surface/antracmo.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "fortio/field_checks.hpp"
#include "fortio/stop.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/ZNread.hpp"

namespace velkar {

namespace {

constexpr float RACMO_X0_KM = -2600.0f, RACMO_X1_KM = 2850.0f;
constexpr float RACMO_Y0_KM = -2200.0f, RACMO_Y1_KM = 2300.0f;
constexpr float RACMO_ICE_TYPE_FROM = 50.0f; // percent

// The shape test runs only when the look-up finds the variable; a missing one falls through to
// ZNsread, which stops the run. The vector holds 110 x 91 values with x fastest, so cell (a, b)
// sits at (b - 1) * 110 + (a - 1).
void racmo_field(State& st, int id, const std::string& path, const char* name, std::vector<float>& out) {
    if (const std::optional<std::vector<std::size_t>> len = zn_find_shape(st, id, name, "antracmo")) {
        const std::size_t nx = len->size() >= 2 ? (*len)[0] : 0, ny = len->size() >= 2 ? (*len)[1] : 0;
        if (nx != static_cast<std::size_t>(RACMO_NX) || ny != static_cast<std::size_t>(RACMO_NY)) {
            stop(st.out, {StopLine::cause({"antracmo - ERROR: the RACMO file " + path}),
                          StopLine::cause(
                              {"holds " + std::string(name) + " on another grid than its 110 x 91 points"}),
                          {"STOP in antracmo"}});
        }
    }
    out.assign(static_cast<std::size_t>(RACMO_NX * RACMO_NY), 0.0f);
    Text<31> units;
    ZNsread(st, id, name, 1, 1, 1, 1, RACMO_NX, RACMO_NY, 1, units, out);
    check_field(st.out, path, name, out, RACMO_NX, 1, ValueBounds{});
}

} // namespace

void antracmo(State& st) {
    const std::string path = std::string(st.INPdir.trimmed()) + std::string(RACMO_FILE);
    st.out.list({"Topography : RACMO-27 interpolated on 50km ZEB grid"});
    st.out.list({std::string(51, '~')});
    st.out.list({"> Read " + path});
    st.out.list({});
    zn_reset(st);
    NcFile f(zn_open(st, path, false, "ZNropen"));
    std::vector<float> sh, msk;
    racmo_field(st, f.id(), path, "sh", sh);
    racmo_field(st, f.id(), path, "msk", msk);
    f.close(st, "ZNclose");

    const float D = st.VKR_dx / 1000.0f;
    for (int j = 1; j <= my; ++j) {
        for (int i = 1; i <= mx; ++i) {
            const float X = st.VKR_xx(i) / 1000.0f, Y = st.VKR_yy(j) / 1000.0f;
            const bool inside = X >= RACMO_X0_KM && X <= RACMO_X1_KM && Y >= RACMO_Y0_KM && Y <= RACMO_Y1_KM;
            // Truncating after subtracting the origin gives the file cell from 1. With D = 50, X =
            // -2600 gives 1 and X = 2850 gives 5450 / 50 + 1 = 110. With D = 25, X = 2000 gives
            // 185, which the test below turns into a water point. D > 0 avoids a division by zero,
            // and index 0 then marks the point as outside.
            const int a = inside && D > 0.0f ? static_cast<int>((X - RACMO_X0_KM) / D) + 1 : 0;
            const int b = inside && D > 0.0f ? static_cast<int>((Y - RACMO_Y0_KM) / D) + 1 : 0;
            if (a < 1 || a > RACMO_NX || b < 1 || b > RACMO_NY) {
                st.VKR_sh(i, j) = 0.0f;
                st.VKRice(i, j) = 0.0f;
                st.VKRsol(i, j) = 1;
                continue;
            }
            const std::size_t k = static_cast<std::size_t>((b - 1) * RACMO_NX + (a - 1));
            st.VKRice(i, j) = 100.0f * msk[k];
            // Exactly 50 % (msk 0.5) stays type 1, while msk 0.6 gives 60 % and type 3. Negative
            // file heights become 0.
            st.VKRsol(i, j) = st.VKRice(i, j) > RACMO_ICE_TYPE_FROM ? 3 : 1;
            st.VKR_sh(i, j) = std::max(0.0f, sh[k]);
        }
    }
}

} // namespace velkar
