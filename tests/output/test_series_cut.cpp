// A series file whose write fails in the middle of a date (a full disk; here a file-size limit, in a
// forked child that carries it) ends with its last whole date: the date record of the unfinished date
// goes too, so the nested model never reads a date without its fields.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "output/save_output.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

constexpr std::size_t SERIES_FIELD = 300000;                                     // floats, past the buffer
constexpr std::size_t SERIES_GROUP_BYTES = (3 * 4 + 8) + (4 * SERIES_FIELD + 8); // date record, field

// Five dates, each a date record (three integers) and one field record.
void write_series(const std::string& path, bool text = false) {
    NestedFile f(path, text);
    std::vector<float> v(SERIES_FIELD, 2.5f);
    for (std::int32_t d = 1; d <= 5; ++d) {
        f.begin_group();
        const std::int32_t date[3] = {2000, 1, d};
        f.add(std::span<const std::int32_t>(date)).end_record();
        f.add(std::span<const float>(v), "field").end_record();
        f.end_group();
    }
    f.close();
}

TEST(SeriesCut, DiskFullWithinADateKeepsTheWholeDatesBefore) {
    test::ScratchDir dir;
    const std::string path = dir.file("ZEBlbc.DAT");
    const std::string log = dir.file("log");
    // The third date's record is written whole, its field only in part.
    const rlim_t limit = 2 * SERIES_GROUP_BYTES + (3 * 4 + 8) + 1000;
    EXPECT_EQ(test::exit_status_under_file_limit(log, limit, [&] { write_series(path); }), 10 + STOP_FATAL);
    const std::string bytes = test::read_text_file(path);
    EXPECT_EQ(bytes.size(), 2 * SERIES_GROUP_BYTES);
    EXPECT_EQ(test::read_text_file(log),
              "Error: file \"" + path + "\": cannot be written (File too large)\n" + "Note : file \"" + path +
                  "\" cut back to its last whole group of records (4 records, " +
                  std::to_string(2 * SERIES_GROUP_BYTES) + " bytes)\n");
}

// The text form: a date is two lines, and a limit inside the third date's field leaves the first two.
TEST(SeriesCut, DiskFullWithinADateOfTheTextFormKeepsTheWholeDatesBefore) {
    test::ScratchDir dir;
    const std::string whole = dir.file("whole.DAT");
    const std::string path = dir.file("ZEBlbc.DAT");
    const std::string log = dir.file("log");
    ASSERT_EQ(test::exit_status_under_file_limit(dir.file("whole.log"), RLIM_INFINITY,
                                                 [&] { write_series(whole, true); }),
              0);
    const std::string all = test::read_text_file(whole);
    std::size_t two_dates = 0;
    for (int line = 0; line < 4; ++line)
        two_dates = all.find('\n', two_dates) + 1;
    const std::size_t third_date_line = all.find('\n', two_dates) + 1;

    EXPECT_EQ(
        test::exit_status_under_file_limit(log, third_date_line + 1000, [&] { write_series(path, true); }),
        10 + STOP_FATAL);
    EXPECT_EQ(test::read_text_file(path), all.substr(0, two_dates));
    EXPECT_EQ(test::read_text_file(log),
              "Error: file \"" + path + "\": cannot be written (File too large)\n" + "Note : file \"" + path +
                  "\" cut back to its last whole group of lines (4 lines, " + std::to_string(two_dates) +
                  " bytes)\n");
}

} // namespace
} // namespace velkar
