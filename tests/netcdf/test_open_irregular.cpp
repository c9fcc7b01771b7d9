// Input paths that are no regular files (a FIFO, a directory, a link to one of them) stop every opener
// of a netCDF file before the library opens it: the open of a FIFO would wait for a writer for ever.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/stop.hpp"
#include "netcdf/ZNread.hpp"
#include "netcdf/ZNwrite.hpp"
#include "netcdf/dataset_nc.hpp"
#include "support/deadline.hpp"
#include "support/expect_stop.hpp"
#include "zn_test.hpp"

namespace velkar::test {
namespace {

class OpenIrregular : public ZnTest {
protected:
    OpenIrregular() {
        make_fifo(file("forcing.nc"));
        std::filesystem::create_directory(file("etopo1.nc"));
        std::filesystem::create_symlink(file("forcing.nc"), file("link.nc"));
    }
    struct Path {
        std::string name, what;
    };
    const Path paths_[3] = {{"forcing.nc", "a FIFO"}, {"etopo1.nc", "a directory"}, {"link.nc", "a FIFO"}};
};

// libZN's openers: the line naming the file and the problem on the log and on standard error, status 1.
TEST_F(OpenIrregular, LibznOpenersStopNamingThePathAndWhatItIs) {
    for (const Path& p : paths_) {
        const std::string path = file(p.name);
        for (const bool write : {false, true}) {
            SCOPED_TRACE(p.name + (write ? " for writing" : " for reading"));
            const Deadline deadline;
            int id = -1;
            Text<40> title;
            const std::string err = expect_stop([&] {
                if (write)
                    ZNwopen(st, path, id);
                else
                    ZNropen(st, path, id, title);
            });
            const std::string line = "Error: file \"" + path + "\": is " + p.what + ", not a regular file\n";
            EXPECT_EQ(err, line);
            EXPECT_EQ(log(), list_directed({"Error opening file: \"" + path + "\""}) + line);
        }
    }
}

// The data-set readers' opener: its one failure line and status 3, also where the reader only asks
// whether the data set is there.
TEST_F(OpenIrregular, DataSetOpenersStopWithTheReadersLine) {
    for (const Path& p : paths_) {
        const std::string path = file(p.name);
        for (const bool ask : {false, true}) {
            SCOPED_TRACE(p.name + (ask ? " asked for" : " opened"));
            const Deadline deadline;
            const StopSeen seen = run_expecting_stop([&] {
                if (ask)
                    (void)DatasetNc::open_failure(path);
                else
                    DatasetNc f(path);
            });
            EXPECT_EQ(seen.status, STOP_NETCDF_READER);
            EXPECT_EQ(seen.err, "ncopen: " + path + ": is " + p.what + ", not a regular file\n");
        }
    }
}

} // namespace
} // namespace velkar::test
