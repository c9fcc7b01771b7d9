// The direct netCDF reader of the surface data sets: a file whose variables have the wrong shape for
// the call, or a caller's buffer too small, stops with one line on standard error and status 3.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "netcdf/dataset_nc.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"

namespace velkar {
namespace {

using test::NcFixture;
using test::ramp;

// One call on an open DatasetNc that must stop, and the whole line it must print on standard
// error.
struct ShapeFault {
    const char* what;
    std::function<void(DatasetNc&)> call;
    std::string err; // after "<operation>: <file>: "
};

TEST(DatasetNc, ShapeFaultsPrintOneLineAndStopWithStatus3) {
    test::ScratchDir dir;
    const std::string path = dir.file("set.nc");
    // x 4, y 3, z (x, y), and a field on y only.
    NcFixture(path)
        .axis("x", ramp(0, 1, 4))
        .axis("y", ramp(0, 1, 3))
        .var("z", {"x", "y"}, std::vector<float>(12, 1.0f))
        .var("row", {"y"}, ramp(1, 1, 3))
        .write();
    // read_rows with 2 rows of 4 wants 8 values, and with 3 rows of 4 wants 12: one more than each
    // buffer holds.
    std::vector<std::int32_t> ints(7);
    std::vector<float> floats(11);
    const ShapeFault cases[] = {
        {"a 2-D axis", [](DatasetNc& f) { f.axis_length(f.var("z"), "z", 10); },
         "ncvarinq: " + path + ": variable \"z\": not a one-dimensional axis\n"},
        {"axes swapped", [](DatasetNc& f) { f.expect_grid(f.var("z"), "z", 3, 4); },
         "ncvarinq: " + path + ": variable \"z\": not dimensioned (3, 4) along its axes\n"},
        {"a 1-D field", [](DatasetNc& f) { f.expect_grid(f.var("row"), "row", 4, 3); },
         "ncvarinq: " + path + ": variable \"row\": not dimensioned (4, 3) along its axes\n"},
        {"short integer buffer", [&](DatasetNc& f) { f.read_rows(f.var("z"), "z", 1, 2, 4, ints); },
         "ncvarget: " + path + ": variable \"z\": buffer too small\n"},
        {"short real buffer", [&](DatasetNc& f) { f.read_rows(f.var("z"), "z", 0, 3, 4, floats); },
         "ncvarget: " + path + ": variable \"z\": buffer too small\n"},
    };
    // Each case opens the file anew and captures both streams. A Stop thrown by the reader carries
    // its status; if nothing stops, -1 remains, so a call that returns fails the check.
    for (const ShapeFault& c : cases) {
        DatasetNc f(path);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = -1;
        try {
            c.call(f);
        } catch (const Stop& s) {
            status = s.status;
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, STOP_NETCDF_READER) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        // Nothing may reach standard output: the whole fault is the one line on standard error.
        EXPECT_EQ(out, "") << c.what;
    }
}

TEST(DatasetNc, FittingCallsReadTheFile) {
    test::ScratchDir dir;
    const std::string path = dir.file("set.nc");
    NcFixture(path)
        .axis("x", ramp(0, 1, 4))
        .axis("y", ramp(0, 1, 3))
        .var("z", {"x", "y"}, ramp(1, 1, 12))
        .write();
    DatasetNc f(path);
    // grid checks the named axes and field against 4 x 3 and returns their sizes with the field
    // that read_rows takes.
    const DatasetNc::Grid g = f.grid("x", "y", "z", 4, 3);
    EXPECT_EQ(g.ni, 4);
    EXPECT_EQ(g.nj, 3);
    std::vector<float> rows(8);
    // Starting at row 1, counted from 0, two rows of 4 skip the first 4 values and give 5 to 12.
    f.read_rows(g.field, "z", 1, 2, 4, rows);
    EXPECT_EQ(rows, ramp(5, 1, 8));
    f.close();
}

} // namespace
} // namespace velkar
