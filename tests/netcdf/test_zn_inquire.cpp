// Inquiries of an open file for the readers that check a variable before they read it (shapes, the name
// of a dimension, a whole series), and the one netCDF lock that every routine of the library holds.

#include <gtest/gtest.h>

#include <netcdf.h>

#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "netcdf/ZNgindx.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/dataset_nc.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

using Shape = std::vector<std::size_t>;

class ZnInquire : public ZnTest {
protected:
    // x 4, y 3, a record axis of 2 times; a field on (x, y, time), a map on (x, y), a 2-D "series".
    void SetUp() override {
        path = file("inquire.nc");
        NcFixture(path)
            .axis("x", ramp(0, 1, 4))
            .axis("y", ramp(0, 1, 3))
            .record_axis("time", {10, 20})
            .var("t", {"x", "y", "time"}, std::vector<float>(24, 1.0f))
            .var("map", {"x", "y"}, std::vector<float>(12, 2.0f))
            .write();
        Text<10> title;
        ZNropen(st, path, id, title);
    }
    void TearDown() override { nc_close(id); }

    std::string path;
    int id = -1;
};

TEST_F(ZnInquire, ShapesFastestFirstAndMissingVariables) {
    EXPECT_TRUE(zn_has_variable(id, "map"));
    EXPECT_FALSE(zn_has_variable(id, "nothing"));
    EXPECT_EQ(zn_find_shape(st, id, "t", "label"), Shape({4, 3, 2}));
    EXPECT_EQ(zn_find_shape(st, id, "map", "label"), Shape({4, 3}));
    EXPECT_EQ(zn_find_shape(st, id, "nothing", "label"), std::nullopt);
    EXPECT_EQ(zn_shape(st, id, "y", "label"), Shape({3}));
    EXPECT_EQ(log(), "");

    // A variable that must be there: the fatal report with the caller's label.
    const std::string err = expect_stop([&] { zn_shape(st, id, "nothing", "anttopo"); });
    EXPECT_EQ(err, "IN ROUTINE anttopo: NetCDF: Variable not found\n");
    EXPECT_EQ(log(), " IN ROUTINE anttopo\n" + report_line(NC_ENOTVAR));
}

TEST_F(ZnInquire, DimensionNamesFastestFirst) {
    EXPECT_EQ(zn_dim_name(id, "t", 0), "x");
    EXPECT_EQ(zn_dim_name(id, "t", 1), "y");
    EXPECT_EQ(zn_dim_name(id, "t", 2), "time");
    EXPECT_EQ(zn_dim_name(id, "map", 2), std::nullopt); // no third dimension
    EXPECT_EQ(zn_dim_name(id, "nothing", 0), std::nullopt);
}

TEST_F(ZnInquire, SeriesOfOneDimensionalVariablesOnly) {
    EXPECT_EQ(zn_series(st, id, "time", "ZNgindex"), std::vector<float>({10, 20}));
    EXPECT_EQ(zn_series(st, id, "map", "ZNgindex"), std::nullopt);
    EXPECT_EQ(zn_series(st, id, "nothing", "ZNgindex"), std::nullopt);
    EXPECT_EQ(log(), "");
}

// While another thread holds the lock (a read made ahead, say), a routine of the library called from
// the run's thread waits for it: none reaches netCDF beside it.
TEST_F(ZnInquire, EveryEntryPointWaitsForTheLock) {
    DatasetNc nc(path);
    const std::function<void()> calls[] = {
        [&] { zn_has_variable(id, "map"); },
        [&] { zn_find_shape(st, id, "map", "label"); },
        [&] { zn_dim_name(id, "t", 0); },
        [&] { zn_series(st, id, "time", "label"); },
        [&] { nc_file_path(id); },
        [&] {
            float b = 0, a = 0;
            int i = 0;
            ZNgindx(st, id, "time", 15.0f, b, a, i);
        },
        [&] { nc.shape(nc.var("map"), "map"); },
    };
    for (std::size_t k = 0; k < std::size(calls); ++k) {
        std::unique_lock<std::recursive_mutex> held(netcdf_mutex());
        std::future<void> call = std::async(std::launch::async, calls[k]);
        EXPECT_EQ(call.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "call " << k;
        held.unlock();
        call.get();
    }
}

} // namespace
} // namespace velkar::test
