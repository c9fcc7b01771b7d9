// Runs in copies of a finished case made with hard links (cp -al), as batch scripts start many cases
// side by side from one template: every file a run writes is a new file of its copy, so the template
// keeps every file byte for byte, and each copy holds what a lone run of its settings writes (the
// nested model's files, the include files, the check file, the end marker).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "e2e_case.hpp"

namespace velkar::test::e2e {
namespace {

// Five dates with the check file: binary series files kept open, the check file reopened at each date.
constexpr const char* CASE_ARGS = "--forcing NCP --days 1 --check";

using Files = std::map<std::string, std::string>; // path below the directory -> bytes

// Records 21 and 22 of VKRing.ctr: start date "yyyy mm dd hh" and run length in days and hours.
struct Period {
    std::string start, length;
};

// The period set in dir's control file, which becomes a file of dir's own first (an editor that
// writes into the file would change the template's too).
void set_period(const fs::path& dir, const Period& p) {
    const fs::path ctr = dir / "VKRing.ctr", own = dir / "VKRing.ctr.own";
    fs::copy_file(ctr, own);
    fs::rename(own, ctr);
    set_record(dir, 21, p.start + "                                                | start date");
    set_record(dir, 22, p.length + "                                                | run length");
}

fs::path hard_linked_copy(const fs::path& from, const fs::path& to) {
    const std::string cmd = "cp -al '" + from.string() + "' '" + to.string() + "'";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error(cmd + " failed");
    return to;
}

// A finished case of CASE_ARGS (the shared run copied whole, its outputs with it).
fs::path finished_template(const fs::path& to) {
    const SharedRun r = shared_run("copies-template", CASE_ARGS);
    EXPECT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    fs::copy(r.dir, to, fs::copy_options::recursive);
    return to;
}

// The files that a lone run of the period writes in a fresh case.
Files lone_run(const Period& p) {
    ScratchDir dir;
    make_case(dir.path(), CASE_ARGS, [&](const fs::path& d) { set_period(d, p); });
    const Files before = files_below(dir.path());
    const ProgramRun run = run_velkar(dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    Files written;
    for (auto& [name, bytes] : files_below(dir.path()))
        if (!before.contains(name))
            written[name] = without_creation_time(bytes);
    return written;
}

void expect_as_lone_run(const fs::path& copy, const Period& p) {
    SCOPED_TRACE("copy " + copy.filename().string() + " started " + p.start);
    const Files lone = lone_run(p);
    EXPECT_TRUE(lone.contains("VKR.OK"));
    EXPECT_TRUE(lone.contains("ZEBlbc.DAT"));
    const Files in_copy = files_below(copy);
    for (const auto& [name, bytes] : lone) {
        const auto it = in_copy.find(name);
        ASSERT_NE(it, in_copy.end()) << name;
        EXPECT_TRUE(without_creation_time(it->second) == bytes) << name << " differs from the lone run's";
    }
}

void expect_unchanged(const fs::path& dir, const Files& before) {
    const Files now = files_below(dir);
    EXPECT_EQ(now.size(), before.size());
    for (const auto& [name, bytes] : before) {
        const auto it = now.find(name);
        EXPECT_TRUE(it != now.end() && it->second == bytes) << "the template's " << name << " changed";
    }
}

// Both copies run another period than the template's: one from the same start, shorter (its files have
// the template's names, the check file among them, and were cut back or overwritten in place before),
// one from a later start.
TEST(HardLinkedCopies, RerunsSideBySideLeaveTheTemplateAsItWasAndEachWriteWhatALoneRunWrites) {
    ScratchDir work;
    const fs::path tmpl = finished_template(work.path() / "template");
    const Files before = files_below(tmpl);
    const Period periods[] = {{"2000 01 01 00", "         0 12"}, {"2000 01 01 06", "         0 12"}};
    const fs::path copies[] = {hard_linked_copy(tmpl, work.path() / "copy-00"),
                               hard_linked_copy(tmpl, work.path() / "copy-06")};
    for (int k = 0; k < 2; ++k)
        set_period(copies[k], periods[k]);
    {
        BackgroundRun a("velkar", copies[0].string()), b("velkar", copies[1].string());
        for (BackgroundRun* r : {&a, &b}) {
            const int status = r->wait(600);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r->out() << r->err();
        }
    }
    expect_unchanged(tmpl, before);
    for (int k = 0; k < 2; ++k)
        expect_as_lone_run(copies[k], periods[k]);
}

} // namespace
} // namespace velkar::test::e2e
