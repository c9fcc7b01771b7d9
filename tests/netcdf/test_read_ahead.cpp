// Reads made ahead on a thread of their own: what the caller takes is what ZNread gives in its turn,
// bit for bit, with the notes it prints there; a read with anything else to print or stop on is never
// taken, so it reports in its turn.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "netcdf/ZNread.hpp"
#include "netcdf/read_ahead.hpp"
#include "zn_test.hpp"

// A namespace of its own: the folder's tests are compiled together, and the zn tests have an NX too.
namespace velkar::test::read_ahead {
namespace {

constexpr int NX = 6, NY = 5, NZ = 4, NT = 3;

float f4(int i, int j, int k, int t) {
    return 0.37f * static_cast<float>(i) - 1.9f * static_cast<float>(j) + 13.0f * static_cast<float>(k) +
           0.01f * static_cast<float>(t * t);
}

class ReadAheadTest : public ZnTest {
protected:
    void SetUp() override {
        path = file("ahead.nc");
        NcFixture(path)
            .axis("lon", ramp(-10.5f, 0.25f, NX), "degrees_east")
            .axis("lat", ramp(40.0f, 0.5f, NY), "degrees_north")
            .axis("lev", ramp(1, 1, NZ))
            .record_axis("time", {0, 6, 12})
            .dim("n", 7)
            .var("T", {"lon", "lat", "lev", "time"}, field({NX, NY, NZ, NT}, f4))
            .units("K")
            .var("SP", {"lon", "lat", "time"},
                 field({NX, NY, 1, NT}, [](int i, int j, int, int t) { return f4(i, j, 0, t) * 3.0f; }),
                 NC_SHORT)
            .units("Pa")
            .packed(0.5, 100000.0)
            .var("nounits", {"lon", "lat", "time"}, std::vector<float>(NX * NY * NT, 1.0f))
            .var("series", {"n"}, ramp(1, 1, 7))
            .units("s")
            .write();
        int id = -1;
        ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR);
        file_id = id;
    }
    void TearDown() override { nc_close(file_id); }

    struct Got {
        std::vector<float> var, x, y;
    };
    static PlannedRead planned(const char* name, int itime, int level, int Ni = NX, int Nj = NY) {
        return {name, itime, level, 1, 1, Ni, Nj};
    }
    // The read in its turn.
    Got in_turn(const PlannedRead& r) {
        Got g{std::vector<float>(static_cast<std::size_t>(r.Ni * r.Nj), -7.0f),
              std::vector<float>(static_cast<std::size_t>(r.Ni), -7.0f),
              std::vector<float>(static_cast<std::size_t>(r.Nj), -7.0f)};
        float z = 0.0f;
        Text<40> units;
        ZNread(st, file_id, r.name, r.itime, r.level, r.Bi, r.Bj, r.Ni, r.Nj, 1, g.x, g.y, {&z, 1}, units,
               g.var);
        return g;
    }
    // The next read taken from the read-ahead, planned as r; false when it is not handed over, g then
    // as it was given.
    static bool taken(ReadAhead& ahead, const PlannedRead& r, Got& g) {
        ZnNotes notes;
        return taken(ahead, r, g, notes);
    }
    static bool taken(ReadAhead& ahead, const PlannedRead& r, Got& g, ZnNotes& notes) {
        Array2<float> window({r.Ni, r.Nj});
        window.fill(-7.0f);
        g = {std::vector<float>(window.begin(), window.end()),
             std::vector<float>(static_cast<std::size_t>(r.Ni), -7.0f),
             std::vector<float>(static_cast<std::size_t>(r.Nj), -7.0f)};
        if (!ahead.take(window, g.x, g.y, notes))
            return false;
        EXPECT_EQ(window.extent(1), r.Ni);
        EXPECT_EQ(window.extent(2), r.Nj);
        g.var.assign(window.begin(), window.end());
        return true;
    }
    static void expect_same_bits(const std::vector<float>& a, const std::vector<float>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a[k]), std::bit_cast<std::uint32_t>(b[k]))
                << "value " << k;
    }

    std::string path;
    int file_id = -1;
};

TEST_F(ReadAheadTest, EveryPlannedReadIsTakenAsZNreadGivesIt) {
    std::vector<PlannedRead> plan;
    for (int t = 1; t <= NT; ++t) {
        for (int k = NZ; k >= 1; --k)
            plan.push_back(planned("T", t, k));
        plan.push_back(planned("SP", t, 1)); // packed shorts, unpacked as in its turn
    }
    plan.push_back(planned("T", 2, 3, NX - 2, NY - 1)); // a window smaller than the variable
    ReadAhead ahead(zn_read_settings(st), file_id, plan, 2);
    for (const PlannedRead& r : plan) {
        Got g;
        ASSERT_TRUE(taken(ahead, r, g)) << r.name << " record " << r.itime << " level " << r.level;
        const Got want = in_turn(r);
        expect_same_bits(g.var, want.var);
        expect_same_bits(g.x, want.x);
        expect_same_bits(g.y, want.y);
    }
    EXPECT_EQ(ahead.taken(), plan.size());
    EXPECT_EQ(log(), "");
}

// Whatever the caller's array was, it comes back as the read, Ni x Nj points from 1; storage of that
// shape goes round without a copy: given at one read, it comes back with the read `depth` later.
TEST_F(ReadAheadTest, TheCallersArrayComesBackAsTheRead) {
    constexpr int DEPTH = 2;
    std::vector<PlannedRead> plan;
    for (int n = 0; n < 9; ++n)
        plan.push_back(planned("T", 1 + n % NT, 1 + n % NZ));
    ReadAhead ahead(zn_read_settings(st), file_id, plan, DEPTH);
    const std::vector<Array2<float>> given{Array2<float>({NX, NY}), Array2<float>({NX, NY + 2}),
                                           Array2<float>({NX + 1, NY}), Array2<float>({NX, NY}, {0, 1}),
                                           Array2<float>()};
    std::vector<const float*> storage; // the storage given at each read
    std::vector<Array2<float>> kept;   // what came back, kept so that no storage is freed and reused
    std::vector<float> x(NX), y(NY);
    for (std::size_t n = 0; n < plan.size(); ++n) {
        Array2<float> v = given[n % given.size()];
        v.fill(-7.0f);
        storage.push_back(v.data());
        ZnNotes notes;
        ASSERT_TRUE(ahead.take(v, x, y, notes));
        EXPECT_EQ(v.lower(1), 1);
        EXPECT_EQ(v.lower(2), 1);
        ASSERT_EQ(v.extent(1), NX);
        ASSERT_EQ(v.extent(2), NY);
        const Got want = in_turn(plan[n]);
        expect_same_bits(std::vector<float>(v.begin(), v.end()), want.var);
        expect_same_bits(x, want.x);
        expect_same_bits(y, want.y);
        if (n >= DEPTH && (n - DEPTH) % given.size() == 0) {
            // Storage of the window's shape was given `depth` reads before, and used as it was.
            EXPECT_EQ(v.data(), storage[n - DEPTH]) << "read " << n;
        }
        kept.push_back(std::move(v));
    }
}

// ZNread_ahead gives up, silently, wherever ZNread prints or stops, its notes aside, which it hands
// back; a read made ahead is made as ZNread makes it.
struct AheadCase {
    const char* what;
    PlannedRead read;
    ZnReadSettings settings;
    bool made;          // made ahead
    bool reports;       // prints or stops in its turn
    bool noted = false; // made ahead with the note of missing units
};

class ReadAheadMade : public ReadAheadTest, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(ReadAheadMade, GivesUpWhereZNreadWouldReportMoreThanANote) {
    const AheadCase& c = GetParam();
    const PlannedRead& r = c.read;
    std::vector<float> var(static_cast<std::size_t>(r.Ni * r.Nj)), x(static_cast<std::size_t>(r.Ni)),
        y(static_cast<std::size_t>(r.Nj));
    float z = 0.0f;
    Text<40> units;
    ZnNotes notes;
    notes.units_missing = !c.noted; // every note is set by the read
    EXPECT_EQ(ZNread_ahead(c.settings, file_id, r.name, r.itime, r.level, r.Bi, r.Bj, r.Ni, r.Nj, 1, x, y,
                           {&z, 1}, units, var, notes),
              c.made);
    EXPECT_EQ(log(), "") << "a read made ahead prints nothing";
    if (c.made) {
        EXPECT_EQ(notes.units_missing, c.noted);
    }
    const std::vector<float> ahead_var = var, ahead_x = x, ahead_y = y;
    // In its turn the same read prints or stops exactly when the read made ahead gave up.
    st.NOVAR_WARNING = c.settings.NOVAR_WARNING;
    st.NOVAR_REPLACE = c.settings.NOVAR_REPLACE;
    st.READ_WARN_ON = c.settings.READ_WARN_ON;
    st.READ_MIN_WARN = c.settings.READ_MIN_WARN;
    st.READ_MAX_WARN = c.settings.READ_MAX_WARN;
    bool stopped = false;
    try {
        ZNread(st, file_id, r.name, r.itime, r.level, r.Bi, r.Bj, r.Ni, r.Nj, 1, x, y, {&z, 1}, units, var);
    } catch (const Stop&) {
        stopped = true;
    }
    const bool reported = stopped || !log().empty();
    EXPECT_EQ(reported, c.reports);
    if (c.made) {
        expect_same_bits(ahead_var, var);
        expect_same_bits(ahead_x, x);
        expect_same_bits(ahead_y, y);
    }
}

ZnReadSettings warn_outside(float lo, float hi) {
    ZnReadSettings s;
    s.READ_WARN_ON = 1;
    s.READ_MIN_WARN = lo;
    s.READ_MAX_WARN = hi;
    return s;
}

ZnReadSettings missing_filled(int warning) {
    ZnReadSettings s;
    s.NOVAR_WARNING = warning;
    s.NOVAR_REPLACE = -1.0f;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAheadMade,
    ::testing::Values(
        AheadCase{"plain level", {"T", 2, 3, 1, 1, NX, NY}, {}, true, false},
        AheadCase{"packed", {"SP", 3, 1, 1, 1, NX, NY}, {}, true, false},
        AheadCase{"bounds kept", {"T", 1, 1, 1, 1, NX, NY}, warn_outside(-1e6f, 1e6f), true, false},
        AheadCase{"bounds warning", {"T", 1, 1, 1, 1, NX, NY}, warn_outside(0.0f, 1.0f), false, true},
        AheadCase{"missing, stops", {"nothere", 1, 1, 1, 1, NX, NY}, missing_filled(2), false, true},
        AheadCase{"missing, warned", {"nothere", 1, 1, 1, 1, NX, NY}, missing_filled(1), false, true},
        // Filled silently in its turn, but the caller's coordinates keep what they held.
        AheadCase{"missing, filled", {"nothere", 1, 1, 1, 1, NX, NY}, missing_filled(0), false, false},
        AheadCase{"no units", {"nounits", 1, 1, 1, 1, NX, NY}, {}, true, true, true},
        AheadCase{"window cut", {"T", 1, 1, 3, 1, NX, NY}, {}, false, true},
        AheadCase{"record outside", {"T", NT + 1, 1, 1, 1, NX, NY}, {}, false, true},
        // A series has no coordinates to hand over.
        AheadCase{"a series", {"series", 1, 1, 1, 1, 7, 1}, {}, false, false}),
    [](const ::testing::TestParamInfo<AheadCase>& p) {
        std::string n = p.param.what;
        for (char& ch : n)
            if (ch == ' ' || ch == ',')
                ch = '_';
        return n;
    });

TEST_F(ReadAheadTest, AReadWithSomethingToSayIsMadeInItsTurnAndEndsTheReadingAhead) {
    st.NOVAR_WARNING = 1; // a variable the file lacks is filled with a warning
    st.NOVAR_REPLACE = -1.0f;
    const std::vector<PlannedRead> plan{planned("T", 1, 4), planned("nothere", 1, 1), planned("T", 1, 3)};
    ReadAhead ahead(zn_read_settings(st), file_id, plan, 3);
    Got g;
    EXPECT_TRUE(taken(ahead, plan[0], g));
    EXPECT_FALSE(taken(ahead, plan[1], g));
    EXPECT_EQ(log(), "") << "nothing printed ahead of its turn";
    in_turn(plan[1]);
    EXPECT_NE(log(), "");
    EXPECT_FALSE(taken(ahead, plan[2], g)) << "reads after it are made in their turn";
    EXPECT_EQ(g.var, std::vector<float>(NX * NY, -7.0f)) << "nothing written";
}

// A variable without units is read ahead all the same: the read hands its note over, which the run's
// thread prints as ZNread prints it in its turn, once per file and variable, and reading ahead goes on.
TEST_F(ReadAheadTest, AReadWithANoteIsTakenAndItsNotePrintedInItsTurn) {
    const std::vector<PlannedRead> plan{planned("T", 1, 4), planned("nounits", 1, 1), planned("T", 1, 3),
                                        planned("nounits", 2, 1)};
    ReadAhead ahead(zn_read_settings(st), file_id, plan, 2);
    const std::string note = " Note (ZNread): units not found for\n      nounits\n";
    for (std::size_t n = 0; n < plan.size(); ++n) {
        Got g;
        ZnNotes notes;
        ASSERT_TRUE(taken(ahead, plan[n], g, notes)) << "read " << n;
        EXPECT_EQ(notes.units_missing, plan[n].name == "nounits") << "read " << n;
        EXPECT_EQ(log(), "") << "nothing printed ahead of its turn";
        zn_print_notes(st, file_id, plan[n].name, notes);
        EXPECT_EQ(log(), n == 1 ? note : "") << "read " << n;
        expect_same_bits(g.var, in_turn(plan[n]).var);
        EXPECT_EQ(log(), "") << "noted once";
    }
    EXPECT_EQ(ahead.taken(), plan.size());
}

TEST_F(ReadAheadTest, ReadsAreTakenInThePlansOrderUpToItsEnd) {
    const std::vector<PlannedRead> plan{planned("T", 1, 4), planned("SP", 1, 1), planned("T", 1, 3)};
    ReadAhead ahead(zn_read_settings(st), file_id, plan, 1);
    for (const PlannedRead& r : plan) {
        Got g;
        ASSERT_TRUE(taken(ahead, r, g));
        expect_same_bits(g.var, in_turn(r).var);
    }
    Got g;
    EXPECT_FALSE(taken(ahead, plan[0], g)) << "past the end of the plan";
    EXPECT_EQ(g.var, std::vector<float>(NX * NY, -7.0f)) << "nothing written";
    EXPECT_EQ(ahead.taken(), plan.size());
    const ReadAhead none(zn_read_settings(st), file_id, {}, 1);
    EXPECT_EQ(none.taken(), 0u);
}

TEST_F(ReadAheadTest, LeftWithReadsUntakenItEndsCleanly) {
    std::vector<PlannedRead> plan;
    for (int n = 0; n < 50; ++n)
        plan.push_back(planned("T", 1 + n % NT, 1 + n % NZ));
    {
        ReadAhead ahead(zn_read_settings(st), file_id, plan, 4);
        Got g;
        EXPECT_TRUE(taken(ahead, plan[0], g));
    } // the thread waits for room; the destructor ends it
    { const ReadAhead never_taken(zn_read_settings(st), file_id, plan, 4); }
    EXPECT_EQ(log(), "");
}

} // namespace
} // namespace velkar::test::read_ahead
