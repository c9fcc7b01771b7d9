// The run with one thread and with several: every file written and the log the same byte for byte,
// for a normal run and for a run that stops in the middle of a date's levels. The program takes no
// arguments, so the run goes through the library here, with the thread count set through it.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "blocks/state.hpp"
#include "core/parallel.hpp"
#include "core/stop.hpp"
#include "driver/VELKAR.hpp"
#include "e2e_case.hpp"
#include "support/test_threads.hpp"
#include "support/tmpdir.hpp"

namespace velkar::test::e2e {
namespace {

struct LibraryRun {
    int status = 0; // 0 for a normal end, the stop's status otherwise
    std::string log;
};

// The whole run in dir on `threads` threads, its log captured.
LibraryRun run_in(const fs::path& dir, int threads) {
    set_flush_to_zero();
    set_thread_count(threads);
    LibraryRun r;
    {
        ScopedCwd here(dir);
        auto st = std::make_unique<State>();
        st->out.capture();
        try {
            VELKAR(*st);
        } catch (const Stop& s) {
            r.status = s.status;
        }
        r.log = st->out.captured();
    } // the State closes its files before they are compared
    set_thread_count(test::TEST_THREADS);
    return r;
}

// The case run on one thread and on four, each in a copy of its own; the log of the first.
std::string expect_same_whatever_the_threads(const fs::path& made, int want_status) {
    ScratchDir one, four;
    fs::copy(made, one.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(made, four.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const LibraryRun a = run_in(one.path(), 1);
    const LibraryRun b = run_in(four.path(), 4);
    EXPECT_EQ(a.status, want_status) << a.log.substr(a.log.size() > 2000 ? a.log.size() - 2000 : 0);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.log, a.log);
    const auto fa = files_below(one.path());
    const auto fb = files_below(four.path());
    EXPECT_EQ(fa.size(), fb.size());
    for (const auto& [name, bytes] : fa) {
        const auto it = fb.find(name);
        EXPECT_TRUE(it != fb.end() && it->second == bytes) << name << " differs";
    }
    return a.log;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(ThreadsRun, OneThreadAndFourWriteTheSameFilesAndLog) {
    ScratchDir made;
    make_case(made.path(), "--days 1");
    expect_same_whatever_the_threads(made.path(), 0);
}

// A wind of 9999 m/s at one point of level 20 of every record: the first date stops in
// its level loop, after levels interpolated on several threads, with the range report and nothing after.
TEST(ThreadsRun, AStopInTheLevelsIsReportedAsOnOneThread) {
    ScratchDir made;
    make_case(made.path(), "--days 1", [](const fs::path& dir) {
        const std::string file = (dir / "input/LSC/ER5_200001.nc").string();
        int id = -1, var = -1;
        ASSERT_EQ(nc_open(file.c_str(), NC_WRITE, &id), NC_NOERR);
        ASSERT_EQ(nc_inq_varid(id, "U", &var), NC_NOERR);
        std::size_t nt = 0;
        int tdim = -1;
        ASSERT_EQ(nc_inq_unlimdim(id, &tdim), NC_NOERR);
        ASSERT_EQ(nc_inq_dimlen(id, tdim, &nt), NC_NOERR);
        const float bad = 9999.0f; // far beyond any wind
        for (std::size_t t = 0; t < nt; ++t) {
            const std::size_t start[] = {t, 19, 80, 600}, count[] = {1, 1, 1, 1};
            ASSERT_EQ(nc_put_vara_float(id, var, start, count, &bad), NC_NOERR);
        }
        ASSERT_EQ(nc_close(id), NC_NOERR);
    });
    expect_same_whatever_the_threads(made.path(), STOP_FATAL);
}

// Changes one attribute of a variable of the case's forcing file.
void edit_forcing(const fs::path& dir, const char* var_name, const std::function<void(int, int)>& edit) {
    const std::string file = (dir / "input/LSC/ER5_200001.nc").string();
    int id = -1, var = -1;
    ASSERT_EQ(nc_open(file.c_str(), NC_WRITE, &id), NC_NOERR);
    ASSERT_EQ(nc_redef(id), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(id, var_name, &var), NC_NOERR);
    edit(id, var);
    ASSERT_EQ(nc_close(id), NC_NOERR);
}

// A note of a read is printed in its turn, whatever the threads: a wind component without units gives
// its note once, at its first read, though it is read at every level of both reads of the file.
TEST(ThreadsRun, ANoteOfALevelReadIsPrintedInItsTurn) {
    ScratchDir made;
    make_case(made.path(), "--days 1", [](const fs::path& dir) {
        edit_forcing(dir, "V", [](int id, int var) { ASSERT_EQ(nc_del_att(id, var, "units"), NC_NOERR); });
        set_record(dir, 22, "         0 00"); // one date, read twice (the boundary filter's first)
    });
    const std::string log = expect_same_whatever_the_threads(made.path(), 0);
    EXPECT_EQ(occurrences(log, "units not found"), 1u) << "once for the file and the variable";
    EXPECT_NE(log.find("\n Note (ZNread): units not found for\n      V      \n"), std::string::npos) << log;
}

// A read that stops in the level loop: humidity whose scale factor is a text.
TEST(ThreadsRun, AReadThatStopsInTheLevelsIsReportedAsOnOneThread) {
    ScratchDir made;
    make_case(made.path(), "--days 1", [](const fs::path& dir) {
        edit_forcing(dir, "Q", [](int id, int var) {
            ASSERT_EQ(nc_put_att_text(id, var, "scale_factor", 4, "0.01"), NC_NOERR);
        });
    });
    const std::string log = expect_same_whatever_the_threads(made.path(), STOP_FATAL);
    EXPECT_NE(log.find(" 3-D fields :"), std::string::npos);
    EXPECT_NE(log.find("the attribute scale_factor of variable Q"), std::string::npos);
}

} // namespace
} // namespace velkar::test::e2e
