// A surface data set in a classic-format file cut short is refused at its opening, with the reader's
// one line on standard error (both sizes) and status 3, before the library reads zeros past its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "netcdf/dataset_nc.hpp"
#include "support/expect_stop.hpp"
#include "support/nc_fixture.hpp"
#include "support/tmpdir.hpp"

namespace velkar {
namespace {

std::string write_topography(const std::string& path) {
    test::NcFixture(path)
        .axis("lon", test::ramp(0, 1, 8))
        .axis("lat", test::ramp(40, 1, 6))
        .var("z", {"lon", "lat"}, std::vector<float>(48, 250.0f))
        .write();
    return path;
}

TEST(DatasetNcTruncated, CutFileStopsNamingItAndBothSizes) {
    test::ScratchDir dir;
    const std::string path = write_topography(dir.file("etopo.nc"));
    const auto whole = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, whole - 4 * 8); // the last row of z
    const test::StopSeen seen = test::run_expecting_stop([&] { DatasetNc f(path); });
    EXPECT_EQ(seen.status, STOP_NETCDF_READER);
    EXPECT_EQ(seen.err, "ncopen: " + path + ": the file holds " + std::to_string(whole - 32) +
                            " bytes but its netCDF header requires " + std::to_string(whole) +
                            " bytes (truncated)\n");
}

TEST(DatasetNcTruncated, WholeFileOpensAndReads) {
    test::ScratchDir dir;
    const std::string path = write_topography(dir.file("etopo.nc"));
    DatasetNc f(path);
    EXPECT_EQ(f.read_doubles(f.var("lat"), "lat").back(), 45.0);
}

} // namespace
} // namespace velkar
