// The README's sections on the outputs and on the log, held to a run of the demo's case: the Fortran
// reader of ZEBlbc.DAT that the README gives, compiled with gfortran and run on the case's file, prints
// the first date and the value that the test reads from the same records itself; every line of warning
// or note that the run's log prints is one the README's table of messages names.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_case.hpp"
#include "support/readme.hpp"

namespace velkar::e2e_readme_outputs {

using namespace test::e2e;
using test::read_records;
using test::read_text_file;

// The demo's case (velkar.sh demo writes it with the same options), run once per build.
SharedRun demo_run() {
    return shared_run("complete", "--all");
}

constexpr int STRIP_WIDTH = 7; // columns of the west strip

TEST(ReadmeOutputs, TheFortranReaderPrintsTheFirstDateAndValue) {
    const SharedRun r = demo_run();
    expect_normal_end(r);
    const std::vector<std::string> program =
        test::readme_block(test::readme_text(), "program ", "end program");
    ASSERT_FALSE(program.empty()) << "README.md has no indented block from \"program\" to \"end program\"";

    test::ScratchDir dir;
    test::write_lines(dir.file("readlbc.f90"), program);
    fs::create_symlink(r.file("ZEBlbc.DAT"), dir.path() / "ZEBlbc.DAT");
    const std::string cmd =
        "cd '" + dir.path().string() +
        "' && gfortran -o readlbc readlbc.f90 > build.txt 2>&1 && ./readlbc > out.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0)
        << read_text_file(dir.file("build.txt")) << read_text_file(dir.file("out.txt"));
    const std::string out = read_text_file(dir.file("out.txt"));

    const std::vector<std::string> recs = read_records(r.file("ZEBlbc.DAT"));
    ASSERT_GE(recs.size(), LBC_GROUP.size());
    const DateRecord d = date_record(recs[0]);
    int year = 0, month = 0, day = 0, hour = 0, next = 0;
    ASSERT_EQ(
        std::sscanf(out.c_str(), " date %d %d %d %dh, next date in %d h", &year, &month, &day, &hour, &next),
        5)
        << out;
    EXPECT_EQ((std::vector<int>{year, month, day, hour, next}),
              (std::vector<int>{d.year, d.month, d.day, d.hour, d.jdh}));

    // u of the west strip's point (1, 1) at the lowest level: variable 1 of (7, 165, 30, 5).
    const std::size_t colon = out.find(':', out.find("u at point"));
    ASSERT_NE(colon, std::string::npos) << out;
    const float printed = std::stof(out.substr(colon + 1));
    const float u = at(recs[1], 1, 1, NZ, STRIP_WIDTH, NY);
    EXPECT_NE(u, 0.0f);
    EXPECT_NEAR(printed, u, 0.5e-4 + 1e-6 * std::fabs(u)) << out; // printed with four decimals
}

// What marks a line of warning or note, or a line that belongs to one.
constexpr std::string_view MARKS[] = {"WARNING", "Warning", "Note", "NOTE",
                                      "CAUTION", "Caution", "!!",   "should not"};

bool marked(const std::string& line) {
    for (std::string_view m : MARKS)
        if (line.find(m) != std::string::npos)
            return true;
    return false;
}

// The code spans of the first column of the README's table of messages.
std::vector<std::string> named_messages() {
    const auto table = test::readme_table(
        test::readme_section(test::readme_text(), "## What a normal run prints"), "message");
    std::vector<std::string> named;
    for (std::size_t row = 1; row < table.size(); ++row)
        for (const std::string& span : test::code_spans(table[row].at(0)))
            named.push_back(span);
    return named;
}

TEST(ReadmeLog, EveryWarningAndNoteOfTheDemoIsNamed) {
    const SharedRun r = demo_run();
    expect_normal_end(r);
    const std::vector<std::string> named = named_messages();
    ASSERT_FALSE(named.empty());

    std::istringstream log(r.run.out);
    int warnings = 0;
    std::set<std::string> unnamed;
    for (std::string line; std::getline(log, line);) {
        if (!marked(line))
            continue;
        ++warnings;
        bool found = false;
        for (const std::string& n : named)
            found = found || line.find(n) != std::string::npos;
        if (!found)
            unnamed.insert(line);
    }
    EXPECT_GT(warnings, 0) << "the demo's log prints no warning: the marks no longer find them";
    std::string lines;
    for (const std::string& l : unnamed)
        lines += "\n" + l;
    EXPECT_TRUE(unnamed.empty()) << "lines of the log the README's table of messages does not name:" << lines;
}

} // namespace velkar::e2e_readme_outputs
