// The README's section on a real run from scratch, held to the program: every record of VKRing.ctr and
// every line of ZEBgrd.ctr it names is read into what the section says it sets (and a change of that
// line alone changes it), and the section's example values, written into a generated case, make a run
// that ends normally and shows each of them in what it writes. A record or line the section names with
// no check here fails, and so does a check whose record the section no longer names.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/VKRing.hpp"
#include "e2e_case.hpp"
#include "grids/ZEBhgd.hpp"
#include "grids/ZEBvgd.hpp"
#include "support/readme.hpp"

namespace velkar::e2e_readme {

using namespace test::e2e;
using test::read_lines;
using test::read_records;
using test::read_text_file;

constexpr const char* SECTION = "## A real run from scratch";

// A row of one of the section's tables: the record or line, what it sets, the example value.
struct Named {
    int number;
    std::string example;
};

std::vector<Named> readme_rows(const std::string& first_header) {
    const auto table = test::readme_table(test::readme_section(test::readme_text(), SECTION), first_header);
    std::vector<Named> rows;
    for (std::size_t r = 1; r < table.size(); ++r)
        rows.push_back({std::stoi(table[r].at(0)), test::code_spans(table[r].at(2)).at(0)});
    return rows;
}

std::string fortran_f(double v, int w, int d) {
    char s[40];
    std::snprintf(s, sizeof s, "%*.*f", w - (d == 0 ? 1 : 0), d, v);
    return std::string(s) + (d == 0 ? "." : "");
}

std::string logical_text(bool v) {
    return v ? "T" : "F";
}

// What the run shows of a record's value: the log (standard output) and the files of the case.
struct Seen {
    const SharedRun& run;
    const std::map<int, std::string>& record; // the example of each record
    std::string out_file(const std::string& name) const {
        return run.file(std::string(trimmed(record.at(13))) + name);
    }
    static std::string trimmed(std::string s) {
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    bool logged(const std::string& text) const { return run.run.out.find(text) != std::string::npos; }
};

// A record of VKRing.ctr: the value it sets, as the example writes it; another value the record may
// hold; what the run shows of the example.
struct RecordCheck {
    std::function<std::string(const State&)> value;
    std::string other;
    std::function<void(const Seen&, const std::string& example)> shows;
};

std::string start_text(const State& st) {
    char t[64];
    std::snprintf(t, sizeof t, "%04d %02d %02d %02d", st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT);
    return t;
}

// A switch whose log shows `marker` exactly when it is on.
RecordCheck switch_check(bool State::*member, const std::string& marker) {
    return {[member](const State& st) { return logical_text(st.*member); }, "",
            [marker](const Seen& s, const std::string& example) {
                EXPECT_EQ(s.logged(marker), example == "T") << marker;
            }};
}

// The dates of the run of the examples of records 21 to 23: from the start by the step, within the day.
std::vector<std::array<int, 4>> example_dates(const std::map<int, std::string>& record) {
    int y = 0, m = 0, d = 0, h = 0, days = 0, hours = 0;
    EXPECT_EQ(std::sscanf(record.at(21).c_str(), "%d %d %d %d", &y, &m, &d, &h), 4);
    EXPECT_EQ(std::sscanf(record.at(22).c_str(), "%d %d", &days, &hours), 2);
    const int step = std::stoi(record.at(23));
    std::vector<std::array<int, 4>> dates;
    for (int t = 0; t <= 24 * days + hours; t += step) {
        EXPECT_LT(h + t, 24) << "the example's dates leave its first day";
        dates.push_back({y, m, d, h + t});
    }
    return dates;
}

const std::map<int, RecordCheck>& record_checks() {
    static const std::map<int, RecordCheck> checks = {
        {7,
         {[](const State& st) {
              return std::string(4 - std::to_string(st.RUNmod).size(), ' ') + std::to_string(st.RUNmod);
          },
          "   2",
          [](const Seen& s, const std::string& example) {
              ASSERT_EQ(example, "   1"); // the only mode whose files the other checks read
              EXPECT_TRUE(fs::exists(s.out_file("ZEBlbc.DAT")));
          }}},
        {11,
         {[](const State& st) { return st.RUNlab.str(); }, "BLP",
          [](const Seen& s, const std::string& example) {
              EXPECT_EQ(read_lines(s.out_file("ZEBdom.dat")).at(0).substr(0, 3), example);
          }}},
        {13,
         {[](const State& st) { return std::string(st.VKRdir.trimmed()); }, "res/",
          [](const Seen& s, const std::string&) {
              EXPECT_TRUE(fs::exists(s.out_file("ZEBdom.dat")));
              EXPECT_FALSE(fs::exists(s.run.file("ZEBdom.dat")));
              EXPECT_TRUE(fs::exists(s.run.file("VKR.OK")));
          }}},
        {15,
         {[](const State& st) { return st.LSCcod.str(); }, "EIN",
          [](const Seen& s, const std::string& example) {
              EXPECT_TRUE(s.logged(" Forcing fields  (LSC) :  " + forcing_description(example) + "\n"));
          }}},
        {17,
         {[](const State& st) { return st.VKRmod.str(); }, "Z2D",
          [](const Seen& s, const std::string& example) {
              EXPECT_TRUE(s.logged(" Nested model    (VKR) :  " + nested_description(example) + "\n"));
          }}},
        {19,
         {[](const State& st) { return st.REGcod.str(); }, " NO",
          [](const Seen& s, const std::string& example) {
              EXPECT_TRUE(s.logged(" Region                :  " + region_description(example) + "\n"));
          }}},
        {21,
         {start_text, "2001 02 03 04",
          [](const Seen& s, const std::string&) {
              const auto first = example_dates(s.record).front();
              char name[40];
              std::snprintf(name, sizeof name, "VKR.%04d.%02d.%02d.%02d.", first[0], first[1], first[2],
                            first[3]);
              EXPECT_TRUE(fs::exists(s.out_file(name + s.record.at(11) + ".nc"))) << name;
          }}},
        {22,
         {[](const State& st) {
              char t[32];
              std::snprintf(t, sizeof t, "%10d %02d", st.RUNday, st.RUNhou);
              return std::string(t);
          },
          "         1 00",
          [](const Seen& s, const std::string&) {
              const std::vector<std::string> recs = read_records(s.out_file("ZEBlbc.DAT"));
              const auto dates = example_dates(s.record);
              ASSERT_EQ(recs.size(), LBC_GROUP.size() * dates.size());
              for (std::size_t n = 0; n < dates.size(); ++n) {
                  const DateRecord d = date_record(recs[n * LBC_GROUP.size()]);
                  EXPECT_EQ((std::array<int, 4>{d.year, d.month, d.day, d.hour}), dates[n]) << n;
              }
          }}},
        {23,
         {[](const State& st) {
              char t[32];
              std::snprintf(t, sizeof t, "%13d", st.DT_hou);
              return std::string(t);
          },
          "            6",
          [](const Seen& s, const std::string& example) {
              const DateRecord d = date_record(read_records(s.out_file("ZEBlbc.DAT")).at(0));
              EXPECT_EQ(d.jdh, std::stoi(example)); // hours to the next boundary date
          }}},
        {26, switch_check(&State::BNDfil, "Boundary forcing file ZEBlbc.DAT")},
        {28,
         {[](const State& st) { return logical_text(st.CHKout); }, "",
          [](const Seen& s, const std::string& example) {
              bool check_file = false;
              for (const auto& e : fs::directory_iterator(s.out_file(".")))
                  check_file = check_file || (e.path().filename().string().rfind("VKR.", 0) == 0 &&
                                              e.path().extension() == ".nc");
              EXPECT_EQ(check_file, example == "T");
          }}},
        {37, switch_check(&State::TOPet1, " Topography : ETOPO1 data set")},
        {45, switch_check(&State::TOPfil, " Topography filtering with a boundary of")},
        {48, switch_check(&State::CORzz6, " Note : 600hPa-based correction activated")},
        {55, switch_check(&State::VEGdat, " Global land cover (IGBP) over Europe")},
        {64, switch_check(&State::SVTini, " Initialisation of soil prognostic variables")},
        {66, switch_check(&State::SWLlsc, " 2-D fields : SWVL1 - SWVL2")},
        {69, switch_check(&State::SSTrey, " Sea surface temperature of Reynolds")},
    };
    return checks;
}

// A line of ZEBgrd.ctr: the value it sets; what the run shows of the example.
struct LineCheck {
    std::function<double(const ZebGrdCtr&)> value;
    std::function<void(const Seen&, const std::map<int, std::string>& line)> shows;
};

double number(const std::map<int, std::string>& line, int n) {
    return line.at(n) == "T" ? 1.0 : line.at(n) == "F" ? 0.0 : std::stod(line.at(n));
}

// The sigma levels that the level lines of the example give, against those of ZEBdom.dat.
void sigma_levels_shown(const Seen& s, const std::map<int, std::string>& line) {
    OutUnit quiet;
    quiet.capture();
    float zlev1 = static_cast<float>(number(line, 18)), aavu = static_cast<float>(number(line, 19)),
          bbvu = static_cast<float>(number(line, 20)), ccvu = static_cast<float>(number(line, 21));
    SETsig(quiet, mz, zlev1, aavu, bbvu, ccvu);
    std::array<float, mz> sigma{}, z{};
    grdsig(quiet, mz, zlev1, aavu, bbvu, ccvu, line.at(23) == "T", static_cast<float>(number(line, 25)),
           sigma, z);
    const std::vector<double> shown = dom_block(read_lines(s.out_file("ZEBdom.dat")), " SIGMA", mz);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(mz));
    for (int k = 0; k < mz; ++k)
        EXPECT_NEAR(shown[static_cast<std::size_t>(k)], sigma[static_cast<std::size_t>(k)], 2e-6) << k + 1;
}

const std::map<int, LineCheck>& line_checks() {
    static const std::map<int, LineCheck> checks = [] {
        const auto centre = [](const Seen& s, const std::map<int, std::string>& line) {
            const NestedGrid g = nested_grid(s.out_file("ZEBdom.dat"));
            const int i = static_cast<int>(number(line, 8)), j = static_cast<int>(number(line, 10));
            EXPECT_NEAR(g.lon_at(i, j), number(line, 7), 1e-3);
            EXPECT_NEAR(g.lat_at(i, j), number(line, 9), 1e-3);
        };
        const auto levels = [](const ZebGrdCtr& g, int n) -> double {
            switch (n) {
            case 18:
                return g.zlev1;
            case 19:
                return g.aavu;
            case 20:
                return g.bbvu;
            case 21:
                return g.ccvu;
            case 23:
                return g.heights ? 1.0 : 0.0;
            default:
                return g.T0;
            }
        };
        std::map<int, LineCheck> c = {
            {5,
             {[](const ZebGrdCtr& g) { return g.map; },
              [](const Seen& s, const std::map<int, std::string>& line) {
                  const char* names[] = {" Polar Stereographic Projection",
                                         " Stereographic Oblique Projection",
                                         " Lambert Conformal, 2 Std. Par. Projection"};
                  EXPECT_TRUE(s.logged(std::string(" Map projection        : ") +
                                       names[static_cast<int>(number(line, 5))] + "\n"));
              }}},
            {7, {[](const ZebGrdCtr& g) { return g.lon0; }, centre}},
            {8, {[](const ZebGrdCtr& g) { return g.imez; }, centre}},
            {9, {[](const ZebGrdCtr& g) { return g.lat0; }, centre}},
            {10, {[](const ZebGrdCtr& g) { return g.jmez; }, centre}},
            {12,
             {[](const ZebGrdCtr& g) { return g.dx_km; },
              [](const Seen& s, const std::map<int, std::string>& line) {
                  EXPECT_TRUE(
                      s.logged(" Horizontal resolution : " + fortran_f(number(line, 12), 7, 0) + " km."));
              }}},
            {14,
             {[](const ZebGrdCtr& g) { return g.orient; },
              [](const Seen& s, const std::map<int, std::string>& line) {
                  EXPECT_TRUE(
                      s.logged(" Domain orientation    : " + fortran_f(number(line, 14), 7, 0) + " deg."));
              }}},
            {16,
             {[](const ZebGrdCtr& g) { return g.ptop; },
              [](const Seen& s, const std::map<int, std::string>& line) {
                  EXPECT_TRUE(
                      s.logged(" Pressure at the top   : " + fortran_f(number(line, 16), 9, 4) + " kPa."));
              }}},
        };
        for (int n : {18, 19, 20, 21, 23, 25})
            c[n] = {[levels, n](const ZebGrdCtr& g) { return levels(g, n); }, sigma_levels_shown};
        return c;
    }();
    return checks;
}

std::map<int, std::string> examples(const std::vector<Named>& rows) {
    std::map<int, std::string> m;
    for (const Named& r : rows)
        m[r.number] = r.example;
    return m;
}

// The lines of a file with line n replaced by the text of each entry.
std::vector<std::string> replaced(std::vector<std::string> lines, const std::map<int, std::string>& by) {
    for (const auto& [n, text] : by)
        lines.at(static_cast<std::size_t>(n - 1)) = text;
    return lines;
}

// The section names exactly the records (or lines) that the checks cover.
template <typename Checks>
void expect_checked(const std::map<int, std::string>& named, const Checks& checks, const std::string& what) {
    std::set<int> in_readme, in_test;
    for (const auto& entry : named)
        in_readme.insert(entry.first);
    for (const auto& entry : checks)
        in_test.insert(entry.first);
    EXPECT_EQ(in_readme, in_test) << "the README names " << what
                                  << " the test does not check, or the reverse";
}

// Every record the section names is read into what it sets; the same record alone changed changes it.
TEST(ReadmeRun, EachRecordNamedSetsItsValue) {
    const std::map<int, std::string> record = examples(readme_rows("record"));
    expect_checked(record, record_checks(), "records");

    test::ScratchDir dir;
    const auto read = [&](const std::map<int, std::string>& by) {
        test::write_lines(dir.file("VKRing.ctr"), replaced(test::control_lines(), by));
        auto st = std::make_unique<State>();
        st->out.capture();
        read_vkring(*st, dir.file("VKRing.ctr"));
        return st;
    };
    const auto st = read(record);
    for (const auto& [n, example] : record) {
        if (!record_checks().count(n))
            continue;
        const RecordCheck& c = record_checks().at(n);
        EXPECT_EQ(c.value(*st), example) << "record " << n;
        std::map<int, std::string> other = record;
        other[n] = c.other.empty() ? logical_text(example != "T") : c.other;
        EXPECT_NE(c.value(*read(other)), example) << "record " << n << " alone does not set it";
    }
}

// Every line of ZEBgrd.ctr the section names is read into what it sets; the same line alone changed
// changes it.
TEST(ReadmeRun, EachGridLineNamedSetsItsValue) {
    const std::map<int, std::string> line = examples(readme_rows("line"));
    expect_checked(line, line_checks(), "lines");

    test::ScratchDir dir;
    const auto read = [&](const std::map<int, std::string>& by) {
        test::write_lines(dir.file("ZEBgrd.ctr"), replaced(test::zebgrd_lines(), by));
        return read_zebgrd(ZEBGRD_ALL_LINES, dir.file("ZEBgrd.ctr"));
    };
    const ZebGrdCtr g = read(line);
    for (const auto& [n, example] : line) {
        if (!line_checks().count(n))
            continue;
        const LineCheck& c = line_checks().at(n);
        EXPECT_FLOAT_EQ(static_cast<float>(c.value(g)), static_cast<float>(number(line, n))) << "line " << n;
        std::map<int, std::string> other = line;
        other[n] = example == "T"                           ? "F"
                   : example == "F"                         ? "T"
                   : example.find('.') == std::string::npos ? std::to_string(std::stoi(example) + 1)
                                                            : std::to_string(number(line, n) + 1.0);
        EXPECT_NE(c.value(read(other)), c.value(g)) << "line " << n << " alone does not set it";
    }
}

// The example run: the generated case with the section's values, its output directory made as the
// section's commands make it.
SharedRun example_run() {
    return shared_run("readme-example", "--days 1", [](const fs::path& dir) {
        const std::map<int, std::string> record = examples(readme_rows("record"));
        const std::map<int, std::string> line = examples(readme_rows("line"));
        test::write_lines((dir / "VKRing.ctr").string(),
                          replaced(read_lines((dir / "VKRing.ctr").string()), record));
        test::write_lines((dir / "ZEBgrd.ctr").string(),
                          replaced(read_lines((dir / "ZEBgrd.ctr").string()), line));
        fs::create_directories(dir / Seen::trimmed(record.at(13)));
    });
}

TEST(ReadmeRun, TheExampleRunsAndShowsEveryValue) {
    const SharedRun r = example_run();
    expect_normal_end(r);
    const std::map<int, std::string> record = examples(readme_rows("record"));
    const std::map<int, std::string> line = examples(readme_rows("line"));
    const Seen seen{r, record};
    for (const auto& [n, example] : record) {
        SCOPED_TRACE("record " + std::to_string(n));
        if (record_checks().count(n))
            record_checks().at(n).shows(seen, example);
    }
    for (const auto& [n, example] : line) {
        SCOPED_TRACE("line " + std::to_string(n));
        if (line_checks().count(n))
            line_checks().at(n).shows(seen, line);
    }
}

} // namespace velkar::e2e_readme
