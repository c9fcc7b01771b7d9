/*
 * Writes the sounding file once as fixed-format text through OutUnit::fmt. Three descriptive
 * header lines and a column heading come first, then one line of six values per level from level
 * 40 down to 0, then the vorticity and next-sounding lines, both 0.
 */
#include "output/ZEBsnd.hpp"

#include <vector>

#include "blocks/state.hpp"
#include "fortio/fortio.hpp"
#include "output/save_output.hpp"

namespace velkar {

namespace {

constexpr int SND_FILE_TOP = 40; // the sounding file holds levels 40 down to 0
constexpr float HPA_PER_KPA_SND = 10.0f;

} // namespace

void write_ZEBsnd(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    OutUnit f(z.prefix + "ZEBsnd.dat");
    f.fmt("(4I4,37X,' Month:Day:Hour of Sounding')",
          {st.SNDdat[0], st.SNDdat[1], st.SNDdat[2], st.SNDdat[3]});
    f.fmt("(3E13.6,14X,' Phi,Lam / x-Axis Direction')", {z.grid.lat0, z.grid.lon0, st.zeb_ge2});
    f.fmt("(2I4,45X,' Sounding Coordinate in ZEB')", {1, 1});
    f.fmt(
        "(' SOUNDING',/,'  Temperature Spec. Humid.     Altitude     Pressure','  Large Scale Wind (ff,dd)')",
        {});
    std::vector<FValue> levels;
    // Level 40 down to level 0 makes 41 levels of 6 values each, 246 values in all.
    levels.reserve(6 * (SND_FILE_TOP + 1));
    for (int k = SND_FILE_TOP; k >= 0; --k) {
        levels.emplace_back(st.SND_tt(k));
        levels.emplace_back(st.SND_qv(k));
        levels.emplace_back(st.SND_zz(k));
        // The sounding pressure is in kPa and the file wants hPa: 101.3 kPa becomes 1013 hPa.
        levels.emplace_back(HPA_PER_KPA_SND * st.SND_pp(k));
        levels.emplace_back(st.SND_ff(k));
        levels.emplace_back(o.tmp_dd(k));
    }
    // The format's six items are reused for each level, so the list comes out as 41 lines.
    f.fmt("(1P,6E13.6)", levels);
    f.fmt("(E13.6,40X,' Large Scale Vorticity (2D)')", {0.0f});
    f.fmt("(I4,49X,' 1  =>  Next Sounding Exist')", {0});
    f.close();
}

} // namespace velkar
