/*
 * Reads the coupling grid's control file and builds its vertical levels. CPLhgd only checks that
 * the build is 3 x 3. CPLvgd hands the forcing path to ZEBvgd. Otherwise it keeps the sigma levels
 * in the CplKept of st.saved and rebuilds them through build_levels (read_cplgrd, a T0 check,
 * SETsig, then grdsig) when VERnew[1] is set or nothing is built yet. It then derives pressures
 * and the vertical coordinate from those levels and ps.
 */
#include "grids/CPLhgd.hpp"

#include <algorithm>

#include "blocks/state.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "grids/ZEBvgd.hpp"

namespace velkar {

namespace {

constexpr int COUPLING_SIZE = 3; // points in x and in y

// grdsig's own check names ZEBgrd.ctr; the coupling grid's temperature comes from another file and line.
void check_temperature(State& st, float T0) {
    // The test is negated so that a NaN T0 stops the run too, not only zero or a negative value.
    if (!(T0 > 0.0f)) {
        stop(st.out,
             {StopLine::cause(
                  {"ERROR in CPLvgd: the temperature T0 of the vertical grid (CPLgrd.ctr line 23) must be"}),
              StopLine::cause({"positive, in K; T0 =", T0})});
    }
}

void build_levels(State& st, CplKept& kept) {
    CplGrdCtr g = read_cplgrd();
    check_temperature(st, g.T0);
    SETsig(st, mz, g.zlev1, g.aavu, g.bbvu, g.ccvu);
    std::array<float, mz> z{};
    grdsig(st, mz, g.zlev1, g.aavu, g.bbvu, g.ccvu, g.heights, g.T0, kept.sig, z);
    kept.ptop = g.ptop;
    kept.built = true;
}

} // namespace

CplGrdCtr read_cplgrd(const std::string& path) {
    CplGrdCtr g;
    LineReader in(path, "coupling grid control file");
    for (int line = 1; line <= 23; ++line) {
        if (line >= 5 && line <= 12) {
            g.corners[static_cast<std::size_t>(line - 5)] = in.read_list_real("corner coordinate");
            continue;
        }
        switch (line) {
        case 14:
            g.ptop = in.read_list_real("pressure at the model top (kPa)");
            break;
        case 16:
            g.zlev1 = in.read_list_real("height of the first level (zlev1)");
            break;
        case 17:
            g.aavu = in.read_list_real("vertical grid parameter aavu");
            break;
        case 18:
            g.bbvu = in.read_list_real("vertical grid parameter bbvu");
            break;
        case 19:
            g.ccvu = in.read_list_real("vertical grid parameter ccvu");
            break;
        case 21:
            g.heights = in.read_logical(4, "vertical grid type (L4)");
            break;
        case 23:
            g.T0 = in.read_list_real("temperature T0 of the vertical grid");
            break;
        default:
            in.skip("label line");
            break;
        }
    }
    return g;
}

void CPLhgd(State& st) {
    if (mx != COUPLING_SIZE || my != COUPLING_SIZE) {
        stop(st.out, {StopLine::cause({"CPL (SVAT coupling) is valid only when mx = 3 and"}),
                      StopLine::cause({"my = 3 in VKRdim.inc."}),
                      {"Please modify these parameters and rerun VELKAR."},
                      {},
                      {"STOP in CPLhgd"},
                      {}});
    }
}

void CPLvgd(State& st, bool lforc, int klev, int nlev, std::int32_t FILEid, float ps, std::span<float> x,
            std::span<float> sig, std::span<float> p) {
    // sig receives the mz kept values below, so any other level count is refused.
    if (nlev != mz)
        stop(st.out, {{"Wrong #levels in CPLvgd ?"}});
    if (lforc) {
        ZEBvgd(st, true, klev, nlev, FILEid, ps, x, sig, p);
        return;
    }
    CplKept& kept = st.saved.get<CplKept>();
    // VERnew[1] is the header's VERnew(2). It is cleared below, so later calls copy the kept
    // levels without reading the file again.
    if (st.VERnew[1] || !kept.built)
        build_levels(st, kept);
    st.VERnew[1] = false;
    std::copy(kept.sig.begin(), kept.sig.end(), sig.begin());
    // klev = 0 or klev > nlev both give K = nlev.
    const int K = (klev >= 1 && klev <= nlev) ? klev : nlev;
    // Fills K + 1 entries of p and x. Only k = nlev + 1, reached when K = nlev, takes ps. With
    // ptop = 10, ps = 100 and sig = 0.5, p = 10 + 0.5 * 90 = 55.
    for (int k = 1; k <= K + 1; ++k) {
        p[k - 1] = (k <= nlev) ? kept.ptop + sig[k - 1] * (ps - kept.ptop) : ps;
        x[k - 1] = vertical_coordinate(p[k - 1], ps);
    }
}

} // namespace velkar
