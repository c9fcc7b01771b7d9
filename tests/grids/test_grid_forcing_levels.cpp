// The sigma levels of a forcing that is the nested model itself: one bad value stops the read naming
// the file and the variable, before any column is built on them.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <array>
#include <limits>
#include <memory>
#include <string>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "grids/ZEBvgd.hpp"
#include "netcdf/ZNread.hpp"
#include "support/expect_stop.hpp"
#include "support/tmpdir.hpp"

namespace velkar {
namespace {

// 30 sigma levels k / 30 (top first), level n (from 1) replaced by `bad` when n > 0.
void write_forcing_levels(const std::string& path, int n, float bad) {
    // Writes a netCDF file with one dimension and one float variable, both named level, holding 30
    // values; NC_CLOBBER overwrites the file left by an earlier case. ASSERT_EQ inside a void
    // helper returns only from the helper on failure, so the caller carries on.
    int nc = 0, dim = 0, var = 0;
    ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &nc), NC_NOERR);
    ASSERT_EQ(nc_def_dim(nc, "level", 30, &dim), NC_NOERR);
    ASSERT_EQ(nc_def_var(nc, "level", NC_FLOAT, 1, &dim, &var), NC_NOERR);
    ASSERT_EQ(nc_enddef(nc), NC_NOERR);
    std::array<float, 30> lev{};
    for (int k = 0; k < 30; ++k)
        lev[static_cast<std::size_t>(k)] = static_cast<float>(k + 1) / 30.0f;
    if (n > 0)
        lev[static_cast<std::size_t>(n - 1)] = bad;
    ASSERT_EQ(nc_put_var_float(nc, var, lev.data()), NC_NOERR);
    ASSERT_EQ(nc_close(nc), NC_NOERR);
}

struct LevelFault {
    int n;
    float value;
    const char* fault;
};

TEST(ZEBvgdForcingLevels, ABadLevelStopsNamingFileAndVariable) {
    // The cases cover NaN, infinity, a value below 0 and a value above 1. They also cover a repeat
    // of the neighbour (level 10 set to 0.3, equal to level 9's 9/30) and a drop (level 2 at 0.02,
    // under level 1's 1/30).
    const LevelFault cases[] = {
        {4, std::numeric_limits<float>::quiet_NaN(),
         "variable \"level\", level 4: NaN is not a finite value"},
        {30, std::numeric_limits<float>::infinity(),
         "variable \"level\", level 30: Infinity is not a finite value"},
        {1, -0.1f, "variable \"level\", level 1: -0.1 lies outside 0 to 1"},
        {30, 1.5f, "variable \"level\", level 30: 1.5 lies outside 0 to 1"},
        {10, 0.3f,
         "variable \"level\": values 9 and 10 (0.3 and 0.3) are not strictly increasing: the sigma levels "
         "must increase downward"},
        {2, 0.02f,
         "variable \"level\": values 1 and 2 (0.0333333 and 0.02) are not strictly increasing: the sigma "
         "levels must increase downward"},
    };
    for (const LevelFault& c : cases) {
        // Each case gets a fresh directory and a fresh State, so no file or open id from an
        // earlier case is left over.
        test::ScratchDir dir;
        test::ScopedCwd cwd{dir.path()};
        write_forcing_levels("forcing.nc", c.n, c.value);
        auto st = std::make_unique<State>();
        st->out.capture();
        int id = 0;
        Text<80> title;
        ZNropen(*st, "forcing.nc", id, title);
        // Both VERnew flags are set, because the levels are rebuilt only when asked, and here they
        // must be read from the open forcing.
        st->VERnew = {true, true};
        std::array<float, 31> x{}, p{};
        std::array<float, 30> sig{};
        const test::StopSeen seen =
            test::run_expecting_stop(st->out, [&] { ZEBvgd(*st, true, 0, 30, id, 100.0f, x, sig, p); });
        EXPECT_EQ(seen.status, STOP_FATAL) << c.fault;
        EXPECT_EQ(seen.err, std::string("Error: file \"forcing.nc\", ") + c.fault + "\n");
        // p still being all zeros shows that the check runs before any pressure is written.
        EXPECT_EQ(p, (std::array<float, 31>{})) << c.fault; // no column built
        ZNclose(*st, id);
    }
}

TEST(ZEBvgdForcingLevels, LevelsFromZeroToOneAreAccepted) {
    test::ScratchDir dir;
    test::ScopedCwd cwd{dir.path()};
    // Setting level 1 to 0 keeps the values increasing and probes the lower bound, which must be
    // inclusive.
    write_forcing_levels("forcing.nc", 1, 0.0f);
    auto st = std::make_unique<State>();
    st->out.capture();
    int id = 0;
    Text<80> title;
    ZNropen(*st, "forcing.nc", id, title);
    st->VERnew = {true, true};
    std::array<float, 31> x{}, p{};
    std::array<float, 30> sig{};
    ZEBvgd(*st, true, 0, 30, id, 100.0f, x, sig, p);
    EXPECT_EQ(sig[0], 0.0f);
    EXPECT_EQ(sig[29], 1.0f);
    // With a top sigma of 0, p[0] is ptop + 0 * (100 - ptop), which equals ptop, here 0.01.
    EXPECT_EQ(p[0], 0.01f);
    ZNclose(*st, id);
}

} // namespace
} // namespace velkar
