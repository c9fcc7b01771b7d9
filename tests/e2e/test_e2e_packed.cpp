// Reanalysis downloads store their fields packed: 16-bit integers with "scale_factor" and "add_offset",
// and -32767 as "_FillValue" and "missing_value" at the land points of the SST and the sea ice. A packed
// copy of a generated NCEP forcing must give the nested files of the float forcing to the packing's
// precision: its marked values are missing data, filled from the sea as the float file's are, not
// unpacked into a plausible SST or ice cover.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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

// --- A whole forcing packed by the tools users run ---------------------------------------------------
// A climate-model forcing (hybrid levels) packed whole as `ncpdq -P all_new` packs it: every float
// variable but the coordinates and "date", so the hybrid coefficients and the date words too. With its
// missing marks first set to -32767 (`cdo setmissval,-32767`), it must give the nested files of the
// float forcing (marks 1e21) within the packing's precision; left at 1e21, which no short holds, it must
// stop naming the mark; with its "date" packed too, it must give the float forcing's run exactly.

constexpr const char* CM3_FORCING = "input/LSC/CM3_200002.nc";

const SharedRun& cm3_float_run() {
    static const SharedRun base = shared_run("packed-CM3", "--forcing CM3 --days 1", [](const fs::path& dir) {
        set_record(dir, 22, "         0 06");
    });
    return base;
}

// The run of the case with its forcing copied as `how` gives.
test::ProgramRun run_with_forcing(const SharedRun& base, const ScratchDir& dir, const PackedCopy& how) {
    copy_inputs(base.dir, dir.path());
    fs::remove(dir.file(CM3_FORCING));
    test::copy_netcdf(base.file(CM3_FORCING), dir.file(CM3_FORCING), how);
    return run_velkar(dir.path());
}

// The log with every number replaced by "#": the check-point values of a packed run differ in their
// last digits.
std::string without_numbers(const std::string& log) {
    static const std::regex number("[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?");
    return std::regex_replace(log, number, "#");
}

// The pieces of a record that hold one field each, in bytes: the boundary strips five variables on each
// of the four sides, the upper boundary three fields, any other record one.
std::vector<std::pair<std::size_t, std::size_t>> fields_of(const std::string& rec) {
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    if (rec.size() == STRIPS || rec.size() == UPPER) {
        const std::size_t side_we = 7 * NY * NZ * 4, side_sn = NX * 7 * NZ * 4;
        const std::vector<std::size_t> sides =
            rec.size() == STRIPS ? std::vector<std::size_t>{side_we, side_we, side_sn, side_sn}
                                 : std::vector<std::size_t>{UPPER / 3};
        const std::size_t per_side = rec.size() == STRIPS ? 5 : 3;
        std::size_t at = 0;
        for (const std::size_t bytes : sides)
            for (std::size_t v = 0; v < per_side; ++v, at += bytes)
                pieces.emplace_back(at, bytes);
        return pieces;
    }
    return {{0, rec.size()}};
}

// Words of two records that differ by more than the packing's precision: where either side is a float
// (not an integer word), 5e-4 of the largest magnitude of its field, some 16 packing steps (a step is
// 1/65532 of the field's range), which vertical interpolation across packed level pressures may
// amplify; integer words must be equal.
std::size_t beyond_packing(const std::string& want, const std::string& got, double& largest_rel) {
    std::size_t beyond = 0;
    for (const auto& [from, bytes] : fields_of(want)) {
        double top = 0.0;
        for (std::size_t k = from; k + 4 <= from + bytes; k += 4)
            top = std::max(top, std::fabs(static_cast<double>(word_at_byte<float>(want, k))));
        for (std::size_t k = from; k + 4 <= from + bytes; k += 4) {
            if (std::memcmp(want.data() + k, got.data() + k, 4) == 0)
                continue;
            const float x = word_at_byte<float>(want, k), y = word_at_byte<float>(got, k);
            const double d = std::fabs(static_cast<double>(x) - y);
            if ((!std::isnormal(x) && !std::isnormal(y)) || !(d <= 5e-4 * top)) {
                ++beyond;
                continue;
            }
            largest_rel = std::max(largest_rel, d / top);
        }
    }
    return beyond;
}

// The numbers of a line, or nothing when it holds a word (a title).
std::optional<std::vector<double>> numbers_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (std::string t; in >> t;) {
        char* end = nullptr;
        v.push_back(std::strtod(t.c_str(), &end));
        if (*end != '\0')
            return std::nullopt;
    }
    return v;
}

// Numbers of two text files that differ by more than the packing's precision (as for the records, in
// each block of numbers under a title); every other line must be equal.
std::size_t text_beyond_packing(const std::string& want_path, const std::string& got_path) {
    const std::vector<std::string> want = test::read_lines(want_path), got = test::read_lines(got_path);
    if (want.size() != got.size())
        return std::max(want.size(), got.size());
    std::size_t beyond = 0;
    std::vector<double> a, b;
    const auto end_block = [&] {
        double top = 0.0;
        for (const double x : a)
            top = std::max(top, std::fabs(x));
        for (std::size_t k = 0; k < a.size(); ++k)
            beyond += std::fabs(a[k] - b[k]) <= 5e-4 * top ? 0 : 1;
        a.clear();
        b.clear();
    };
    for (std::size_t l = 0; l < want.size(); ++l) {
        const std::optional<std::vector<double>> x = numbers_of(want[l]), y = numbers_of(got[l]);
        if (!x || !y || x->size() != y->size()) {
            end_block();
            beyond += want[l] == got[l] ? 0 : 1;
            continue;
        }
        a.insert(a.end(), x->begin(), x->end());
        b.insert(b.end(), y->begin(), y->end());
    }
    end_block();
    return beyond;
}

// The nested files of the run in dir equal those of the float forcing's run within the packing's
// precision.
void expect_files_within_packing(const SharedRun& base, const ScratchDir& dir) {
    const std::vector<std::string> names = nested_files(base.dir);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(nested_files(dir.path()), names);
    for (const std::string& n : names) {
        if (n.size() < 4 || n.substr(n.size() - 4) != ".DAT") {
            EXPECT_EQ(text_beyond_packing(base.file(n), dir.file(n)), 0u) << n;
            continue;
        }
        const std::vector<std::string> want = test::read_records(base.file(n));
        const std::vector<std::string> got = test::read_records(dir.file(n));
        ASSERT_EQ(test::lengths(got), test::lengths(want)) << n;
        for (std::size_t r = 0; r < want.size(); ++r) {
            double largest_rel = 0.0;
            EXPECT_EQ(beyond_packing(want[r], got[r], largest_rel), 0u)
                << n << " record " << r + 1 << ", largest difference within the field's precision "
                << largest_rel << " of its largest magnitude";
        }
    }
}

TEST(PackedForcing, WholeForcingPackedAsNcpdqGivesTheFloatForcingsFiles) {
    const SharedRun& base = cm3_float_run();
    expect_normal_end(base);
    ScratchDir dir;
    const test::ProgramRun run =
        run_with_forcing(base, dir, {.form = PackForm::ncpdq, .all_floats = true, .setmissval = -32767.0f});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(without_numbers(run.out), without_numbers(base.run.out));
    // The packed file is what ncpdq writes: the coefficients and the date words packed, "date" not.
    const std::string packed = dir.file(CM3_FORCING);
    EXPECT_TRUE(test::nc_has_att(packed, "SIGp", "scale_factor"));
    EXPECT_TRUE(test::nc_has_att(packed, "HOUR", "scale_factor"));
    EXPECT_FALSE(test::nc_has_att(packed, "YEAR", "scale_factor")); // a constant: add_offset alone
    EXPECT_FALSE(test::nc_has_att(packed, "date", "add_offset"));
    expect_files_within_packing(base, dir);
}

// `cdo pack` packs "date" too and stores its smallest value, 22900, at -32767, a short's default fill,
// without a "_FillValue"; the smallest value of any field may land there as well. No date and no point
// is missing for that: the run gives the float forcing's files within the packing's precision.
TEST(PackedForcing, WholeForcingPackedAsCdoPacksGivesTheFloatForcingsFiles) {
    const SharedRun& base = cm3_float_run();
    ScratchDir dir;
    const test::ProgramRun run =
        run_with_forcing(base, dir, {.form = PackForm::cdo, .all_floats = true, .pack_date = true});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(without_numbers(run.out), without_numbers(base.run.out));
    const std::string packed = dir.file(CM3_FORCING);
    for (const char* v : {"date", "T"}) {
        ASSERT_TRUE(test::nc_has_att(packed, v, "scale_factor")) << v;
        EXPECT_FALSE(test::nc_has_att(packed, v, "_FillValue")) << v;
    }
    const std::vector<float> dates = test::nc_values(packed, "date");
    EXPECT_EQ(*std::min_element(dates.begin(), dates.end()), -32767.0f);
    EXPECT_TRUE(test::nc_has_att(packed, "CI", "_FillValue")); // CI holds marks over land
    expect_files_within_packing(base, dir);
}

TEST(PackedForcing, MarksNoShortHoldsStopNamingTheMark) {
    const SharedRun& base = cm3_float_run();
    ScratchDir dir;
    const test::ProgramRun run = run_with_forcing(base, dir, {.form = PackForm::ncpdq, .all_floats = true});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(" ZNread - ERROR   : the missing-value mark 1e+21 (missing_value) of variable CI\n"
                           "   in file " +
                           std::string(CM3_FORCING) + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("cdo setmissval,-32767"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("VKR.OK")));
}

TEST(PackedForcing, PackedDateGivesTheRunOfTheFloatDate) {
    const SharedRun& base = cm3_float_run();
    ScratchDir dir;
    const test::ProgramRun run = run_with_forcing(base, dir, {.form = PackForm::ncpdq, .packed = {"date"}});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(test::nc_has_att(dir.file(CM3_FORCING), "date", "scale_factor"));
    EXPECT_EQ(run.out, base.run.out);
    for (const std::string& n : nested_files(base.dir))
        EXPECT_EQ(test::read_text_file(dir.file(n)), test::read_text_file(base.file(n))) << n;
}

// --- Quantized doubles --------------------------------------------------------------------------------
// A forcing whose sea ice and SST are doubles quantized by BitRound with the mark 1e21: netCDF-C 4.9
// reads them as float with the mark bit-rounded too (1.00001529e21 at 12 bits), beyond the program's
// 1e21. Its marks are compared as the library reads them, so the run is that of its float copy.
TEST(ConvertedForcing, QuantizedDoublesRunAsTheirFloatCopy) {
    const SharedRun& base = cm3_float_run();
    ScratchDir quantized, floats;
    copy_inputs(base.dir, quantized.path());
    copy_inputs(base.dir, floats.path());
    for (const ScratchDir* d : {&quantized, &floats})
        fs::remove(d->file(CM3_FORCING));
    test::copy_netcdf(base.file(CM3_FORCING), quantized.file(CM3_FORCING),
                      {.quantized_doubles = {"CI", "SST2"}, .quantize_bits = 12});
    test::copy_netcdf(quantized.file(CM3_FORCING), floats.file(CM3_FORCING), {.doubles_as_floats = true});
    const std::string header = test::ncdump(quantized.file(CM3_FORCING));
    EXPECT_NE(header.find("double CI("), std::string::npos);
    EXPECT_NE(header.find("CI:_QuantizeBitRoundNumberOfSignificantBits = 12"), std::string::npos);

    const test::ProgramRun as_floats = run_velkar(floats.path());
    ASSERT_EQ(as_floats.status, 0) << as_floats.out << as_floats.err;
    const test::ProgramRun run = run_velkar(quantized.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, as_floats.out);
    const std::vector<std::string> names = nested_files(floats.path());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(nested_files(quantized.path()), names);
    for (const std::string& n : names)
        EXPECT_EQ(test::read_text_file(quantized.file(n)), test::read_text_file(floats.file(n))) << n;
}

// --- Windows cut from the forcing -----------------------------------------------------------------------
// The generated forcing: longitudes -40 .. 59 and latitudes 75 .. 20 (north first) in steps of 1 degree,
// around a nested domain of -14.72 .. 35.21 E, 28.63 .. 66.53 N. A window of one step more than the
// margin (7 steps on every side) gives the files of the whole forcing, without a note; a window of about
// one step prints the note once, naming its narrowest side.
test::ProgramRun run_in_window(const SharedRun& base, const ScratchDir& dir,
                               std::vector<PackedCopy::Cut> cuts) {
    copy_inputs(base.dir, dir.path());
    fs::remove(dir.file(CM3_FORCING));
    test::copy_netcdf(base.file(CM3_FORCING), dir.file(CM3_FORCING), {.cuts = std::move(cuts)});
    return run_velkar(dir.path());
}

constexpr const char* MARGIN_NOTE = "Note : VKRint: the forcing window reaches";

TEST(ForcingWindow, OneStepBeyondTheMarginGivesTheFilesOfAWiderWindow) {
    const SharedRun& base = cm3_float_run();
    expect_normal_end(base);
    EXPECT_EQ(base.run.out.find(MARGIN_NOTE), std::string::npos);
    ScratchDir dir;
    // -22 .. 43 E, 74 .. 21 N
    const test::ProgramRun run = run_in_window(base, dir, {{"lon", 18, 66}, {"lat", 1, 54}});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find(MARGIN_NOTE), std::string::npos) << run.out;
    const std::vector<std::string> names = nested_files(base.dir);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(nested_files(dir.path()), names);
    for (const std::string& n : names)
        EXPECT_EQ(test::read_text_file(dir.file(n)), test::read_text_file(base.file(n))) << n;
}

TEST(ForcingWindow, NarrowerThanTheMarginNotesItOnce) {
    const SharedRun& base = cm3_float_run();
    ScratchDir dir;
    // -16 .. 37 E, 68 .. 27 N
    const test::ProgramRun run = run_in_window(base, dir, {{"lon", 24, 54}, {"lat", 7, 42}});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string note = " Note : VKRint: the forcing window reaches 1.28 grid steps beyond the nested "
                             "domain on its west side; 6 are needed on every side for results that do not "
                             "depend on the window.\n";
    const std::size_t at = run.out.find(note);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(MARGIN_NOTE, at + note.size()), std::string::npos);
}

} // namespace
} // namespace velkar
