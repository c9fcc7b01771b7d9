/*
 * Keeps ZEBsst.dat open across dates: it opens the file on the first call, appends mx one-value
 * records per date, and closes it after the last date.
 */
#include "output/ZEBsst.hpp"

#include "blocks/state.hpp"

namespace velkar {

void ZEBsst_series(State& st, const ZebDate& z) {
    NestedFile& f = st.saved.get<SaveSstSeries>().sst;
    const SaveOutput& o = st.saved.get<SaveOutput>();
    if (!f.is_open()) {
        f.open(z.prefix + "ZEBsst.dat", true);
        st.out.list({"Sea surface temp file ZEBsst.dat created"});
    }
    for (int i = 1; i <= mx; ++i) {
        f.add(o.sst1D(i), "sst1D");
        f.end_record();
    }
    st.out.list({"Sea surface temp file ZEBsst.dat appended"});
    if (z.last)
        f.close();
}

} // namespace velkar
