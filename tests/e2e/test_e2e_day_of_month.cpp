// A date's atmosphere does not depend on its day of the month: the generated case with its forcing
// dated 10 and 11 January (its date words moved by 9 days, the run starting on the 10th) writes the
// nested model's files of the case dated 1 and 2 January, the dates aside.

#include <gtest/gtest.h>
#include <netcdf.h>

#include <string>
#include <vector>

#include "e2e_case.hpp"

namespace velkar {
namespace {

using namespace test::e2e;
using test::read_records;
using test::read_text_file;

constexpr int DAYS_LATER = 9;
const char* const MOVED_FORCING = "input/LSC/NCP_200001.nc";

// Adds `by` to every value of the 1-D variable `name` of an open file.
void add_to_series(int id, const std::string& name, double by) {
    int v = -1, dim = -1;
    std::size_t n = 0;
    nc_check(nc_inq_varid(id, name.c_str(), &v), name);
    nc_check(nc_inq_vardimid(id, v, &dim), name);
    nc_check(nc_inq_dimlen(id, dim, &n), name);
    std::vector<double> values(n);
    nc_check(nc_get_var_double(id, v, values.data()), name);
    for (double& x : values)
        x += by;
    nc_check(nc_put_var_double(id, v, values.data()), name);
}

// The forcing's dates moved by DAYS_LATER days within January: "date" (MMDDHH), "DAY", "time" (hours).
void move_forcing_dates(const fs::path& dir) {
    const std::string path = (dir / MOVED_FORCING).string();
    int id = -1;
    nc_check(nc_open(path.c_str(), NC_WRITE, &id), path);
    add_to_series(id, "date", 100.0 * DAYS_LATER);
    add_to_series(id, "DAY", DAYS_LATER);
    add_to_series(id, "time", 24.0 * DAYS_LATER);
    nc_check(nc_close(id), path);
}

SharedRun first_days() {
    return shared_run("day-of-month-01", "--forcing NCP --days 1");
}

SharedRun tenth_day() {
    return shared_run("day-of-month-10", "--forcing NCP --days 1", [](const fs::path& dir) {
        set_record(dir, 21, "2000 01 10 00");
        move_forcing_dates(dir);
    });
}

TEST(DayOfMonth, TenthOfJanuaryGivesTheFilesOfTheFirstButForTheirDates) {
    const SharedRun a = first_days(), b = tenth_day();
    expect_normal_end(a);
    expect_normal_end(b);
    EXPECT_EQ(count_of(b.run.out, "tt -2"), 0u);
    EXPECT_EQ(b.run.out.find("colder"), std::string::npos);
    for (const char* name : {"ZEBdyn.DAT", "ZEBsol.DAT", "ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT"}) {
        const std::vector<std::string> ra = read_records(a.file(name)), rb = read_records(b.file(name));
        ASSERT_EQ(ra.size(), rb.size()) << name;
        int dates = 0;
        for (std::size_t r = 0; r < ra.size(); ++r) {
            if (ra[r] == rb[r])
                continue;
            // Only a date record may differ, and only in its day.
            ASSERT_EQ(ra[r].size(), rb[r].size()) << name << " record " << r + 1;
            ASSERT_LE(ra[r].size(), 20u) << name << " record " << r + 1 << " holds more than a date";
            const DateRecord da = date_record(ra[r]), db = date_record(rb[r]);
            EXPECT_EQ(db.day, da.day + DAYS_LATER) << name << " record " << r + 1;
            EXPECT_EQ(std::vector<int>({db.year, db.month, db.hour, db.jdh}),
                      std::vector<int>({da.year, da.month, da.hour, da.jdh}))
                << name << " record " << r + 1;
            ++dates;
        }
        EXPECT_GT(dates, 0) << name;
    }
}

} // namespace
} // namespace velkar
