// The forcing codes the README lists against the codes the control file takes: the codes of the forcing
// table's columns and the table of the codes that belong to no family, each with its calendar.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/DATcnv.hpp"
#include "control/VKRing.hpp"
#include "support/expect_stop.hpp"
#include "support/readme.hpp"
#include "support/velkar_run.hpp"

namespace velkar {
namespace {

using test::code_spans;
using test::readme_section;
using test::readme_table;

// The calendar as the README names it: "Gregorian", "360 days" or "365 days".
using Calendars = std::map<std::string, std::string>;

// The calendar cell of a family's column: one calendar for every code of the column, or parts
// "360 days: `CM3`; 365 days: `CAN`, ...", each naming its codes.
void add_calendars(const std::string& cell, const std::vector<std::string>& column_codes, Calendars& out) {
    if (cell.find(':') == std::string::npos) {
        for (const std::string& c : column_codes)
            out[c] = cell;
        return;
    }
    std::size_t from = 0;
    while (from < cell.size()) {
        const std::size_t end = std::min(cell.find(';', from), cell.size());
        const std::string part = cell.substr(from, end - from);
        const std::size_t colon = part.find(':');
        std::string kind = part.substr(0, colon);
        kind.erase(0, kind.find_first_not_of(' '));
        for (const std::string& c : code_spans(part.substr(colon + 1)))
            out[c] = kind;
        from = end + 1;
    }
}

// Every code of the README's forcing tables with its calendar.
Calendars readme_codes() {
    const std::vector<std::string> section = readme_section(test::readme_text(), "## Forcing files");
    Calendars codes;
    const auto families = readme_table(section, "read");
    const std::vector<std::string>& header = families.front();
    const auto calendar = std::find_if(families.begin(), families.end(),
                                       [](const std::vector<std::string>& r) { return r[0] == "calendar"; });
    if (calendar == families.end())
        throw std::runtime_error("the forcing table has no calendar row");
    for (std::size_t col = 1; col < header.size(); ++col) {
        const std::vector<std::string> column = code_spans(header[col]);
        add_calendars(calendar->at(col), column, codes);
        for (const std::string& c : column)
            EXPECT_TRUE(codes.count(c)) << "no calendar for " << c;
    }
    const auto others = readme_table(section, "code");
    for (std::size_t r = 1; r < others.size(); ++r)
        codes[code_spans(others[r][0]).at(0)] = others[r][1];
    return codes;
}

struct Checked {
    test::StopSeen seen;
    std::unique_ptr<State> st = std::make_unique<State>();
};

// The control file of the default lines with forcing code `code`, read, summarised and checked.
Checked check_code(const std::string& code) {
    auto lines = test::control_lines();
    lines[14] = code;
    test::ScratchDir dir;
    test::write_lines(dir.file("VKRing.ctr"), lines);
    Checked c;
    c.st->out.capture();
    c.seen = test::run_catching_stop(c.st->out, [&] {
        read_vkring(*c.st, dir.file("VKRing.ctr"));
        print_summary(*c.st);
        check_settings(*c.st);
    });
    return c;
}

std::string calendar_of(const State& st) {
    return st.LSC360 ? "360 days" : st.LSC365 ? "365 days" : "Gregorian";
}

// Each code the README lists passes the control file's check and runs in the calendar the README gives it;
// the check takes no code the README leaves out, and names the codes it takes when it refuses one.
TEST(ReadmeCodes, TheReadmeListsTheCodesTheControlFileTakes) {
    const Calendars listed = readme_codes();
    for (const auto& [code, calendar] : listed) {
        ASSERT_EQ(code.size(), 3u) << code;
        const Checked c = check_code(code);
        EXPECT_FALSE(c.seen.stopped) << code << ": " << c.seen.log;
        EXPECT_EQ(calendar_of(*c.st), calendar) << code;
    }

    const Checked refused = check_code("XYZ");
    ASSERT_TRUE(refused.seen.stopped);
    const std::string lead = "(the known codes:";
    const std::size_t at = refused.seen.log.find(lead);
    ASSERT_NE(at, std::string::npos) << refused.seen.log;
    std::istringstream named(
        refused.seen.log.substr(at + lead.size(), refused.seen.log.find(')', at) - at - lead.size()));
    std::set<std::string> in_message;
    for (std::string c; named >> c;)
        in_message.insert(c);
    std::set<std::string> in_readme;
    for (const auto& entry : listed)
        in_readme.insert(entry.first);
    EXPECT_EQ(in_message, in_readme);

    // Every code of letters, digits and blanks: the ones the check takes are all in the README.
    const std::string chars = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string code(3, ' ');
    int taken = 0;
    for (char a : chars)
        for (char b : chars)
            for (char c : chars) {
                code = {a, b, c};
                if (known_forcing_code(code)) {
                    ++taken;
                    EXPECT_TRUE(in_readme.count(code)) << "\"" << code << "\" is taken but not in the README";
                }
            }
    EXPECT_EQ(taken, static_cast<int>(in_readme.size()));
}

// "GCM", the family code of the climate models, is a code of its own: no description, the Gregorian
// calendar.
TEST(ReadmeCodes, ClimateFamilyCodeRunsWithoutDescription) {
    const Checked c = check_code("GCM");
    EXPECT_FALSE(c.seen.stopped) << c.seen.log;
    EXPECT_NE(c.st->out.captured().find(" Forcing fields  (LSC) : \n"), std::string::npos);
    EXPECT_EQ(calendar_of(*c.st), "Gregorian");
}

} // namespace
} // namespace velkar
