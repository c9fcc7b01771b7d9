#pragma once
// Fixtures of the product-file tests: a run state with its clock and grid set as the run sets them, in a
// scratch directory (the header of a file as ncdump prints it, without the lines that change from run
// to run, is test::stable_header of support/nc_fixture.hpp).

#include <memory>
#include <string>

#include "blocks/state.hpp"
#include "control/DATcnv.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"

namespace velkar::test {

struct ProductRun {
    ScratchDir dir;
    ScopedCwd cwd{dir.path()};
    std::unique_ptr<State> st = std::make_unique<State>();

    // A run of `dates` dates `step` hours apart from the given start, on a grid of spacing dx (m).
    ProductRun(int year, int month, int day, int hour, int step, int dates, float dx = 25000.0f) {
        st->out.capture();
        st->VKRmod = "ZEB";
        st->VKRdir = "";
        int y = year, m = month, d = day, h = hour;
        DATcnv(*st, y, m, d, h, st->DATini, true);
        st->DATstp = step;
        st->ITEmax = dates;
        st->DAT_H = st->DATini;
        st->VKR_dx = dx;
        for (int i = 1; i <= mx; ++i)
            st->VKR_xx(i) = (static_cast<float>(i) - 0.5f) * dx;
        for (int j = 1; j <= my; ++j)
            st->VKR_yy(j) = (static_cast<float>(j) - 0.5f) * dx;
        for (int k = 1; k <= mz; ++k)
            st->VKRsig(k) = static_cast<float>(k) / mz;
        for (int j = 1; j <= my; ++j) {
            for (int i = 1; i <= mx; ++i) {
                st->VKRlon(i, j) = 10.0f + 0.3f * (i - 48);
                st->VKRlat(i, j) = 48.0f + 0.2f * (j - 82);
                st->VKR_sh(i, j) = 10.0f * i + j;
                st->VKRsol(i, j) = i < 30 ? 1 : 4;
            }
        }
    }
    std::string file(const std::string& name) const { return dir.file(name); }
};

} // namespace velkar::test
