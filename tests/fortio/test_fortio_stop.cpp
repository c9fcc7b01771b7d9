// The stop's line on standard error and its place in the log: the cause as a message names it (its first
// line with text, the lines marked as its cause, or a summary for standard error alone), blank runs one
// blank; a message on standard error itself gets no second line; a progress line left open by $ on
// the log ends before the message, whichever unit on standard output the message goes to.

#include <gtest/gtest.h>

#include <string>

#include "core/stop.hpp"
#include "fortio/stop.hpp"
#include "support/expect_stop.hpp"

namespace velkar {
namespace {

using test::run_expecting_stop;
using test::StopSeen;

TEST(StopCause, NamedByTheFirstLineTheMarkedLinesOrASummary) {
    struct Case {
        const char* name;
        std::initializer_list<StopLine> lines;
        std::string cause;
    };
    const Case cases[] = {
        {"first line with text", {{}, {"Wrong #levels in ZEBvgd ?"}, {"STOP"}}, "Wrong #levels in ZEBvgd ?"},
        {"list-directed numbers",
         {{"Start month =", 13, " must lie between 1 and 12"}},
         "Start month = 13 must lie between 1 and 12"},
        {"marked lines joined",
         {StopLine::cause({"Forcing file  in.nc"}),
          {"not this"},
          StopLine::cause({"record", 3, "is not a number."})},
         "Forcing file in.nc record 3 is not a number."},
        {"summary before marks",
         {StopLine::cause({"marked"}), StopLine::summary("Error: the summary"), {"last"}},
         "Error: the summary"},
        {"text as it stands",
         {StopLine::text("Error: file \"a  b\": cannot be written")},
         "Error: file \"a b\": cannot be written"},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cause_line(c.lines), c.cause) << c.name;
}

TEST(StopCause, LogKeepsItsLinesAndStandardErrorGetsOne) {
    OutUnit log;
    log.capture();
    const StopSeen seen = run_expecting_stop(log, [&] {
        stop(log, {{},
                   StopLine::cause({"The centre of the VKR grid is not included"}),
                   StopLine::cause({"in the LSC grid."}),
                   {"STOP in GRAhgd"},
                   StopLine::summary("not printed on the log")});
    });
    EXPECT_EQ(seen.status, STOP_FATAL);
    EXPECT_EQ(seen.log,
              "\n The centre of the VKR grid is not included\n in the LSC grid.\n STOP in GRAhgd\n");
    EXPECT_EQ(seen.err, "not printed on the log\n");

    // A message of standard error's own (the data-set readers') stays its one line.
    const StopSeen reader = run_expecting_stop(log, [&] {
        stop(error_unit(), {StopLine::text("ncopen: x.nc: NetCDF: HDF error")}, STOP_NETCDF_READER);
    });
    EXPECT_EQ(reader.status, STOP_NETCDF_READER);
    EXPECT_EQ(reader.err, "ncopen: x.nc: NetCDF: HDF error\n");
}

// " 3-D fields : 30" is left open by $ while the levels are read: a stop there starts a line of its own,
// on the run's log unit as on the text layer's own unit on standard output.
TEST(StopCause, MessageDuringAProgressLineStartsALineOfItsOwn) {
    for (const bool text_layer : {false, true}) {
        SCOPED_TRACE(text_layer ? "text layer's unit" : "the log unit");
        OutUnit log; // standard output
        const StopSeen seen = run_expecting_stop([&] {
            log.fmt("(A,I3,$)", {" 3-D fields :", 30});
            stop(text_layer ? output_unit() : log, {StopLine::text("Error: forcing file \"f.nc\": levels")});
        });
        EXPECT_EQ(seen.log, " 3-D fields : 30\nError: forcing file \"f.nc\": levels\n");
        EXPECT_EQ(seen.err, "Error: forcing file \"f.nc\": levels\n");
        // The record is ended once: what follows starts at the beginning of a line.
        const StopSeen next = run_expecting_stop([&] { stop(log, {StopLine::text("again")}); });
        EXPECT_EQ(next.log, "again\n");
    }
}

} // namespace
} // namespace velkar
