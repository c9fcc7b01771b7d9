// Reads made ahead by helper processes: what the caller takes is what ZNread gives in its turn, bit for
// bit, with its notes; what a helper declines, or cannot give because it is gone or the file under the
// path is no longer the run's, is made in its turn; stopping them leaves none behind (that a run ends
// them however it ends is tested on the program, tests/e2e). Each test forks its helpers first, as the
// program does, so it must run in a process of its own (ctest runs every test so).

#include <gtest/gtest.h>

#include <dirent.h>
#include <netcdf.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "netcdf/ZNread.hpp"
#include "netcdf/read_ahead.hpp"
#include "netcdf/read_helpers.hpp"
#include "netcdf/save_netcdf.hpp"
#include "zn_test.hpp"

namespace velkar::test::read_helpers {
namespace {

constexpr int NX = 9, NY = 7, NZ = 5, NT = 2;
constexpr int HELPERS = 2;

float f4(int i, int j, int k, int t) {
    return 0.37f * static_cast<float>(i) - 1.9f * static_cast<float>(j) + 13.0f * static_cast<float>(k) +
           0.01f * static_cast<float>(t * t);
}

// The children of this process, from /proc (every thread's list).
std::vector<pid_t> children() {
    std::vector<pid_t> c;
    DIR* d = opendir("/proc/self/task");
    if (d == nullptr)
        return c;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/children");
        for (pid_t p; f >> p;)
            c.push_back(p);
    }
    closedir(d);
    return c;
}

bool is_zombie_or_gone(pid_t p) {
    std::ifstream f("/proc/" + std::to_string(p) + "/stat");
    std::string pid, comm, state;
    if (!(f >> pid >> comm >> state))
        return true;
    return state == "Z";
}

class ReadHelpersTest : public ZnTest {
protected:
    void SetUp() override {
        // Before anything of netCDF in this process: the helpers are copies of it as it is now.
        ASSERT_EQ(start_read_helpers(HELPERS), HELPERS) << "each test needs a process of its own";
        ASSERT_EQ(children().size(), static_cast<std::size_t>(HELPERS));
        path = file("deflated.nc");
        write_fixture(path, 0.0f);
        Text<80> title;
        ZNropen(st, path, file_id, title);
    }
    void TearDown() override {
        nc_close(file_id);
        stop_read_helpers();
        EXPECT_TRUE(children().empty()) << "a helper left behind";
    }
    static void write_fixture(const std::string& p, float shift) {
        NcFixture(p, NcFixture::Format::netcdf4_deflate)
            .axis("lon", ramp(-10.5f, 0.25f, NX), "degrees_east")
            .axis("lat", ramp(40.0f, 0.5f, NY), "degrees_north")
            .axis("lev", ramp(1, 1, NZ))
            .record_axis("time", {0, 6})
            .var("T", {"lon", "lat", "lev", "time"},
                 field({NX, NY, NZ, NT}, [&](int i, int j, int k, int t) { return f4(i, j, k, t) + shift; }))
            .units("K")
            .var("nounits", {"lon", "lat", "time"}, std::vector<float>(NX * NY * NT, 1.5f))
            .write();
    }

    struct Got {
        std::vector<float> var, x, y;
        bool operator==(const Got&) const = default;
    };
    static PlannedRead planned(const char* name, int itime, int level) {
        return {name, itime, level, 1, 1, NX, NY};
    }
    // Every level of both records of T, with the field without units among them.
    static std::vector<PlannedRead> levels_plan() {
        std::vector<PlannedRead> plan;
        for (int t = 1; t <= NT; ++t) {
            for (int k = 1; k <= NZ; ++k)
                plan.push_back(planned("T", t, k));
            plan.push_back(planned("nounits", t, 0));
        }
        return plan;
    }
    Got in_turn(const PlannedRead& r) {
        Got g{std::vector<float>(NX * NY, -7.0f), std::vector<float>(NX, -7.0f),
              std::vector<float>(NY, -7.0f)};
        float z = 0.0f;
        Text<40> units;
        ZNread(st, file_id, r.name, r.itime, r.level, r.Bi, r.Bj, r.Ni, r.Nj, 1, g.x, g.y, {&z, 1}, units,
               g.var);
        return g;
    }
    // The read as the level loop makes it: taken from the read-ahead, or else in its turn.
    Got read(ReadAhead& ahead, const PlannedRead& r, bool& taken) {
        Array2<float> window({NX, NY});
        Got g{{}, std::vector<float>(NX, -7.0f), std::vector<float>(NY, -7.0f)};
        ZnNotes notes;
        taken = ahead.take(window, g.x, g.y, notes);
        if (!taken)
            return in_turn(r);
        zn_print_notes(st, file_id, r.name, notes);
        g.var.assign(window.begin(), window.end());
        return g;
    }
    static void expect_same_bits(const Got& a, const Got& b) {
        ASSERT_EQ(a.var.size(), b.var.size());
        for (std::size_t k = 0; k < a.var.size(); ++k)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.var[k]), std::bit_cast<std::uint32_t>(b.var[k]))
                << "value " << k;
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
    // What ZNread gives for each read of the plan, and the log it prints, in a State of its own.
    std::vector<Got> reference(const std::vector<PlannedRead>& plan, std::string& printed) {
        std::vector<Got> want;
        for (const PlannedRead& r : plan)
            want.push_back(in_turn(r));
        printed = log();
        forget_notes(); // printed again, once, by the reads under test
        return want;
    }

    void forget_notes() { st.saved.get<SaveNetcdf>().units_noted.clear(); }

    std::string path;
    int file_id = -1;
};

TEST_F(ReadHelpersTest, EveryReadIsTakenAsZNreadGivesItWithItsNote) {
    const std::vector<PlannedRead> plan = levels_plan();
    std::string printed;
    const std::vector<Got> want = reference(plan, printed);
    ASSERT_NE(printed.find("units not found"), std::string::npos);
    ReadAhead ahead(zn_read_settings(st), file_id, plan, 3);
    for (std::size_t n = 0; n < plan.size(); ++n) {
        bool taken = false;
        const Got g = read(ahead, plan[n], taken);
        EXPECT_TRUE(taken) << "read " << n;
        expect_same_bits(g, want[n]);
    }
    EXPECT_EQ(log(), printed) << "the notes printed in their turn, once";
    EXPECT_EQ(ahead.taken(), plan.size());
    EXPECT_EQ(read_helpers_alive(), HELPERS);
}

// A read the helper declines (a variable the file lacks, filled with a warning; a window running past
// the file's end) ends the reading ahead there: it and every read after it are made in their turn and
// report as they always do. A later plan is read ahead again, the answers left over from the first
// thrown away.
TEST_F(ReadHelpersTest, ADeclinedReadAndTheReadsAfterItAreMadeInTheirTurn) {
    st.NOVAR_WARNING = 1;
    st.NOVAR_REPLACE = -1.0f;
    for (const PlannedRead declined : {planned("nothere", 1, 1), PlannedRead{"T", 1, 2, 3, 1, NX, NY}}) {
        std::vector<PlannedRead> plan = levels_plan();
        plan.insert(plan.begin() + 2, declined);
        std::string printed;
        const std::vector<Got> want = reference(plan, printed);
        ASSERT_NE(printed, "");
        {
            ReadAhead ahead(zn_read_settings(st), file_id, plan, 3);
            for (std::size_t n = 0; n < plan.size(); ++n) {
                bool taken = false;
                const Got g = read(ahead, plan[n], taken);
                EXPECT_EQ(taken, n < 2) << "read " << n;
                expect_same_bits(g, want[n]);
            }
            EXPECT_EQ(log(), printed);
        }
        const std::vector<PlannedRead> again = levels_plan();
        ReadAhead ahead(zn_read_settings(st), file_id, again, 3);
        for (const PlannedRead& r : again) {
            bool taken = false;
            const Got g = read(ahead, r, taken);
            EXPECT_TRUE(taken);
            expect_same_bits(g, in_turn(r));
        }
        log();
        forget_notes();
    }
}

// A helper that dies in the middle of a plan: the reads it held are made in their turn, the others'
// reads go on, the dead one is waited for (no zombie), and the next plans use the helpers left.
TEST_F(ReadHelpersTest, AHelperKilledMidPlanLeavesTheReadsAsZNreadGivesThem) {
    const std::vector<PlannedRead> plan = levels_plan();
    std::string printed;
    const std::vector<Got> want = reference(plan, printed);
    const pid_t victim = read_helper_pids().front();
    {
        ReadAhead ahead(zn_read_settings(st), file_id, plan, 3);
        for (std::size_t n = 0; n < plan.size(); ++n) {
            if (n == 3) {
                ASSERT_EQ(kill(victim, SIGKILL), 0);
                while (!is_zombie_or_gone(victim))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            bool taken = false;
            expect_same_bits(read(ahead, plan[n], taken), want[n]);
        }
        EXPECT_LT(ahead.taken(), plan.size());
    }
    EXPECT_EQ(log(), printed);
    EXPECT_EQ(read_helpers_alive(), HELPERS - 1);
    EXPECT_EQ(children(), read_helper_pids()) << "the dead helper is waited for";
    forget_notes();
    ReadAhead ahead(zn_read_settings(st), file_id, plan, 3);
    for (std::size_t n = 0; n < plan.size(); ++n) {
        bool taken = false;
        expect_same_bits(read(ahead, plan[n], taken), want[n]);
        EXPECT_TRUE(taken) << "read " << n;
    }
}

// The path names another file once the run has opened its own (a forcing file replaced in the middle
// of a run): the helpers, which open by path, read nothing of it, and the run reads its own file.
TEST_F(ReadHelpersTest, AFilePutInThePlaceOfTheRunsIsNotRead) {
    const std::vector<PlannedRead> plan = levels_plan();
    std::string printed;
    const std::vector<Got> want = reference(plan, printed);
    const std::string other = file("other.nc");
    write_fixture(other, 1000.0f);
    std::filesystem::rename(other, path);
    ReadAhead ahead(zn_read_settings(st), file_id, plan, 3);
    for (std::size_t n = 0; n < plan.size(); ++n) {
        bool taken = false;
        expect_same_bits(read(ahead, plan[n], taken), want[n]);
        EXPECT_FALSE(taken) << "read " << n;
    }
}

} // namespace
} // namespace velkar::test::read_helpers
