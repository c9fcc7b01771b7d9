// Reanalysis downloads store their fields packed: 16-bit integers with "scale_factor" and "add_offset",
// and -32767 as "_FillValue" and "missing_value" at the land points of the SST and the sea ice. A packed
// copy of a generated NCEP forcing must give the nested files of the float forcing to the packing's
// precision: its marked values are missing data, filled from the sea as the float file's are, not
// unpacked into a plausible SST or ice cover.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_case.hpp"
#include "support/nc_fixture.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using namespace test::e2e;
using test::ScratchDir;

constexpr const char* PACKED_FORCING = "input/LSC/NCP_200001.nc";

// The nested files that a run of the case writes, by name: records of binary files, or lines of text.
std::vector<std::string> nested_files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file() && n.rfind("ZEB", 0) == 0 && n != "ZEBgrd.ctr")
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The largest difference of two records taken as 4-byte words: words that are not normal floats on
// either side (integers, zeros) must be equal, the others may differ by tol.
struct WordDiff {
    std::size_t unequal_words = 0, beyond = 0;
    double largest = 0.0;
};
WordDiff record_diff(const std::string& a, const std::string& b, double tol) {
    WordDiff d;
    for (std::size_t k = 0; k + 4 <= a.size() && k + 4 <= b.size(); k += 4) {
        if (std::memcmp(a.data() + k, b.data() + k, 4) == 0)
            continue;
        ++d.unequal_words;
        const float x = word_at_byte<float>(a, k), y = word_at_byte<float>(b, k);
        if (!std::isnormal(x) || !std::isnormal(y)) {
            ++d.beyond;
            continue;
        }
        const double diff = std::fabs(static_cast<double>(x) - y);
        d.largest = std::max(d.largest, diff);
        if (diff > tol)
            ++d.beyond;
    }
    return d;
}

TEST(PackedForcing, GivesTheNestedFilesOfTheFloatForcing) {
    static const SharedRun base = shared_run("packed-NCP", "--forcing NCP --days 1", [](const fs::path& dir) {
        set_record(dir, 22, "         0 06");
    });
    expect_normal_end(base);
    ScratchDir dir;
    copy_inputs(base.dir, dir.path());
    fs::remove(dir.file(PACKED_FORCING));
    copy_forcing(base.file(PACKED_FORCING), dir.file(PACKED_FORCING), 1000, {"SST2", "CI"});
    const test::ProgramRun run = run_velkar(dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, base.run.out);
    // The coarsest step of the packing, the SST's (about 3.6e-4 K): twice what unpacking may be off by.
    const double sst_step =
        ShortPacking(test::nc_values(base.file(PACKED_FORCING), "SST2"), {}, PackForm::reanalysis).scale;

    const std::vector<std::string> names = nested_files(base.dir);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(nested_files(dir.path()), names);
    for (const std::string& n : names) {
        if (n.size() < 4 || n.substr(n.size() - 4) != ".DAT") {
            EXPECT_EQ(test::read_text_file(dir.file(n)), test::read_text_file(base.file(n))) << n;
            continue;
        }
        const std::vector<std::string> want = test::read_records(base.file(n));
        const std::vector<std::string> got = test::read_records(dir.file(n));
        ASSERT_EQ(test::lengths(got), test::lengths(want)) << n;
        for (std::size_t r = 0; r < want.size(); ++r) {
            const WordDiff d = record_diff(want[r], got[r], sst_step);
            EXPECT_EQ(d.beyond, 0u) << n << " record " << r + 1 << ": " << d.unequal_words
                                    << " words differ, largest " << d.largest;
        }
    }
}

} // namespace
} // namespace velkar
