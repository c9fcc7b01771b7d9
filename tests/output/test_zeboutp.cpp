// ZEBoutp over two dates beside ZEBout on the same state: the seven formatted files carry, to the
// precision of F16.9, the values of the binary files for the items both hold, in lines of at most eight
// fields of 16 columns, and the log announces each file.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "grids/ZEBvgd.hpp"
#include "output/ZEBout.hpp"
#include "output/ZEBoutp.hpp"
#include "output/output_fixture.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using test::read_records;
using test::words;

constexpr std::size_t HEADER = 6; // year, month, day, hour, 0 and 0.0
// Number of values in one horizontal field of 96 by 165 points, 15840; every 2-D item in the text
// files takes this many numbers.
constexpr std::size_t N2 = 96 * 165;
// Number of values of the strips record in one ZEBlbc group; in the text file they come right
// after the header and before the VKR_st field.
constexpr std::size_t STRIP_VALUES = 548100;

// Every number of a formatted file, in order, and a check of its layout: lines of one to eight fields
// of 16 columns.
std::vector<double> numbers(const std::string& path) {
    std::vector<double> v;
    for (const std::string& line : test::read_lines(path)) {
        // A line must hold one to eight whole fields, so its length is a non-zero multiple of 16
        // up to 128. A bad line is reported with its path but is still parsed.
        EXPECT_TRUE(!line.empty() && line.size() % 16 == 0 && line.size() <= 128)
            << path << ": [" << line << "]";
        for (std::size_t at = 0; at < line.size(); at += 16)
            v.push_back(std::strtod(line.substr(at, 16).c_str(), nullptr));
    }
    return v;
}

// Values from `at` on agree with the binary record's floats to the 9 decimals of F16.9.
void expect_floats(const std::vector<double>& text, std::size_t at, const std::vector<float>& bin,
                   const std::string& what) {
    // Keeps the indexing below in range; on failure only this helper returns, and the calling test
    // goes on.
    ASSERT_GE(text.size(), at + bin.size()) << what;
    std::size_t bad = 0;
    for (std::size_t n = 0; n < bin.size(); ++n)
        if (!(std::fabs(text[at + n] - static_cast<double>(bin[n])) <= 6e-10))
            ++bad;
    // Mismatches are counted rather than checked one by one, so a wrong field gives one failure
    // and not thousands.
    EXPECT_EQ(bad, 0u) << what;
}

// The date is taken by value so that the two trailing zeros of the header can be appended before
// the HEADER numbers from `at` are compared.
void expect_header(const std::vector<double>& text, std::size_t at, std::vector<double> date) {
    date.push_back(0.0);
    date.push_back(0.0);
    EXPECT_EQ(std::vector<double>(text.begin() + static_cast<std::ptrdiff_t>(at),
                                  text.begin() + static_cast<std::ptrdiff_t>(at + HEADER)),
              date);
}

// Both states write the same two dates, each into its own directory, so the binary and the
// formatted files of the same names stay apart.
class ZEBoutpRun : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
        fs::create_directories("bin");
        fs::create_directories("text");
        binary->VKRdir = "bin/";
        formatted->VKRdir = "text/";
        // For each date a state writes first and then moves on, and both states move together, so
        // that both write the same dates.
        for (int n = 1; n <= 2; ++n) {
            test::zebout_date(*binary);
            ZEBoutp(*formatted);
            test::next_date(*binary);
            test::next_date(*formatted);
        }
    }
    // Declared before the states, so it is built before them and destroyed after them.
    test::InRunDir here;
    std::unique_ptr<State> binary = test::nesting_state(2);
    std::unique_ptr<State> formatted = test::nesting_state(2);
};

TEST_F(ZEBoutpRun, SeriesFilesCarryTheBinaryValuesDateByDate) {
    const auto lbc = read_records("bin/ZEBlbc.DAT");
    const auto ubc = read_records("bin/ZEBubc.DAT");
    const auto sic = read_records("bin/ZEBsic.DAT");
    const auto glf = read_records("bin/ZEBglf.DAT");
    const std::vector<double> lbcp = numbers("text/ZEBlbcp.DAT"), ubcp = numbers("text/ZEBubcp.DAT"),
                              sicp = numbers("text/ZEBsicp.DAT"), glfp = numbers("text/ZEBglfp.DAT");
    // Numbers per date in each file: the strips and one field for ZEBlbcp, 12 fields for ZEBubcp,
    // VKRsic and VKRsst for ZEBsicp, and two fields each of leaf area and green-leaf fraction for
    // ZEBglfp; for example SIC_GROUP = 6 + 2 * 15840 = 31686.
    const std::size_t LBC_GROUP = HEADER + STRIP_VALUES + N2, UBC_GROUP = HEADER + 12 * N2,
                      SIC_GROUP = HEADER + 2 * N2, GLF_GROUP = HEADER + 4 * N2;
    // The exact sizes show that each file holds two groups and nothing else.
    ASSERT_EQ(lbcp.size(), 2 * LBC_GROUP);
    ASSERT_EQ(ubcp.size(), 2 * UBC_GROUP);
    ASSERT_EQ(sicp.size(), 2 * SIC_GROUP);
    ASSERT_EQ(glfp.size(), 2 * GLF_GROUP);
    for (std::size_t d = 0; d < 2; ++d) {
        // The second date is six hours after the first: hour 6.0 for d = 1.
        const std::vector<double> date{2000, 1, 1, 6.0 * static_cast<double>(d)};
        expect_header(lbcp, d * LBC_GROUP, date);
        // Each binary ZEBlbc group has three records, so record 3d + 1 holds the strips of date d
        // and record 3d + 2 holds VKR_st.
        expect_floats(lbcp, d * LBC_GROUP + HEADER, words<float>(lbc[3 * d + 1]), "strips");
        expect_floats(lbcp, d * LBC_GROUP + HEADER + STRIP_VALUES, words<float>(lbc[3 * d + 2]), "VKR_st");
        expect_header(ubcp, d * UBC_GROUP, date);
        expect_floats(ubcp, d * UBC_GROUP + HEADER, words<float>(ubc[2 * d + 1]), "upper boundary");
        expect_header(sicp, d * SIC_GROUP, date);
        expect_floats(sicp, d * SIC_GROUP + HEADER, words<float>(sic[2 * d + 1]), "VKRsic");
        // Both dates are compared with the state's VKRsst after the run, so this check holds only
        // while next_date leaves VKRsst unchanged.
        expect_floats(sicp, d * SIC_GROUP + HEADER + N2,
                      std::vector<float>(binary->VKRsst.begin(), binary->VKRsst.end()), "VKRsst");
        // Leaf area first, then the green-leaf fraction: the reverse of ZEBglf.DAT.
        expect_header(glfp, d * GLF_GROUP, date);
        expect_floats(glfp, d * GLF_GROUP + HEADER, words<float>(glf[3 * d + 2]), "VKRlai");
        expect_floats(glfp, d * GLF_GROUP + HEADER + 2 * N2, words<float>(glf[3 * d + 1]), "VKRglf");
    }
}

TEST_F(ZEBoutpRun, InitialStateFilesCarryTheBinaryValues) {
    const auto dyn = read_records("bin/ZEBdyn.DAT");
    const std::vector<double> dynp = numbers("text/ZEBdynp.DAT");
    const std::vector<double> head{94, 163, 30, 4, 2, 21, 6};
    EXPECT_EQ(std::vector<double>(dynp.begin(), dynp.begin() + 7), head);
    expect_header(dynp, 7, {2000, 1, 1, 0});
    std::size_t at = 7 + HEADER;
    EXPECT_EQ(dynp[at], 48);     // imez
    EXPECT_EQ(dynp[at + 1], 83); // jmez
    EXPECT_EQ(dynp[at + 2], 48.0);
    EXPECT_EQ(dynp[at + 3], 10.0);
    EXPECT_EQ(dynp[at + 4], 90.0); // zeb_ge2
    EXPECT_EQ(dynp[at + 5], 0.0);  // VKRrcl
    EXPECT_NEAR(dynp[at + 6], 0.01, 6e-10);
    EXPECT_EQ(dynp[at + 7], 25000.0);
    EXPECT_EQ(dynp[at + 8], 25000.0);
    // Skips the nine numbers of the grid description.
    at += 9;
    for (std::size_t n = 0; n < N2; ++n)
        ASSERT_EQ(dynp[at + n], binary->VKRsol.span()[n]) << n;
    at += N2;
    expect_floats(dynp, at, words<float>(dyn[10]), "VKR_sh");
    at += N2;
    expect_floats(dynp, at, std::vector<float>(binary->VKRlon.begin(), binary->VKRlon.end()), "VKRlon");
    expect_floats(dynp, at + N2, std::vector<float>(binary->VKRlat.begin(), binary->VKRlat.end()), "VKRlat");
    at += 2 * N2;
    // The levels of ZEBgrd.ctr, built by grdsig (not the nested levels of the run), between 0 and 1.
    std::array<float, mz> sigma{}, z{};
    // A separate state whose log is captured, so that building the levels again writes nothing
    // into the run's log.
    State quiet;
    quiet.out.capture();
    grdsig(quiet, mz, 5.0f, 2.0f, 1.11f, 900.0f, true, 288.0f, sigma, z);
    // The mz levels are framed by 0 and 1, which gives mz + 2 numbers.
    std::vector<float> levels{0.0f};
    levels.insert(levels.end(), sigma.begin(), sigma.end());
    levels.push_back(1.0f);
    expect_floats(dynp, at, levels, "levels");
    at += mz + 2;
    expect_floats(dynp, at, words<float>(dyn[8]), "pstDY");
    expect_floats(dynp, at + N2, words<float>(dyn[7]), "VKRpkt");
    // Moves past the pstDY field and the 31 fields of VKRpkt.
    at += N2 + 31 * N2;
    // Heights of the lowest level: the surface height plus the first level's height.
    EXPECT_NEAR(dynp[at + 29 * N2], static_cast<double>(binary->VKR_sh(1, 1) + z[0]), 1e-3);
    // Two blocks of 31 fields each end the file.
    EXPECT_EQ(dynp.size(), at + 2 * 31 * N2);

    const auto svt = read_records("bin/ZEBsvt.DAT");
    const std::vector<double> svtp = numbers("text/ZEBsvtp.DAT");
    // 2 + 2 + 6 + 4 + 28 = 42 fields in all; the integer record starts at field 2, and leaf area,
    // green-leaf fraction, VKR_ts and VKR_sw follow from field 10.
    ASSERT_EQ(svtp.size(), 2 * N2 + 2 * N2 + 3 * 2 * N2 + 4 * N2 + 2 * 14 * N2);
    at = 2 * N2;
    for (std::size_t n = 0; n < 2 * N2; ++n)
        ASSERT_EQ(svtp[at + n], words<std::int32_t>(svt[7])[n]) << n;
    at += 2 * N2 + 3 * 2 * N2;
    expect_floats(svtp, at, words<float>(svt[9]), "VKRlai");
    expect_floats(svtp, at + 2 * N2, words<float>(svt[10]), "VKRglf");
    expect_floats(svtp, at + 4 * N2, words<float>(svt[11]), "VKR_ts");
    expect_floats(svtp, at + 18 * N2, words<float>(svt[12]), "VKR_sw");

    const std::vector<double> timp = numbers("text/ZEBtimp.DAT");
    // The time file holds only the header of the first date.
    EXPECT_EQ(timp, (std::vector<double>{2000, 1, 1, 0, 0, 0}));
}

TEST_F(ZEBoutpRun, LogAnnouncesEveryFile) {
    const std::string log = formatted->out.captured();
    std::size_t at = 0;
    // Each fragment is searched for after the end of the one before it, so the list fixes the
    // order of the messages in the log and not only their presence.
    for (const std::string m : {" Write  files :\n ~~~~~~~~~~~~~~\n",
                                " Ecriture ZEBsvtp.DAT: Temps: ",
                                "\n    ",
                                "         1         2         3",
                                "\n    123456789012345678901234567890",
                                "\n65 1111",
                                " Initialization  file ZEBsvtp.DAT created\n",
                                " Ecriture ZEBdynp.DAT: Temps: ",
                                "\nVKRsst(2) - VKR_st\n",
                                "\n   1  ",
                                " Initialization  file ZEBdynp.DAT created\n",
                                " Boundary forcing file ZEBlbcp.DAT created\n",
                                " Boundary forcing file ZEBlbcp.DAT appended\n",
                                " Boundary forcing file ZEBubcp.DAT created\n",
                                " Boundary forcing file ZEBsicp.DAT created\n",
                                " Boundary forcing file ZEBglfp.DAT created\n",
                                " Boundary forcing file ZEBglfp.DAT appended\n",
                                " Write  files :\n",
                                " Boundary forcing file ZEBlbcp.DAT appended\n",
                                " Boundary forcing file ZEBglfp.DAT appended\n"}) {
        const std::size_t p = log.find(m, at);
        ASSERT_NE(p, std::string::npos) << "[" << m << "] after " << at << " in\n" << log.substr(0, 4000);
        at = p + m.size();
    }
    // Nothing after the last expected message creates ZEBsvtp.DAT again, so the initial state is
    // written at the first date only.
    EXPECT_EQ(log.find("ZEBsvtp.DAT created", at), std::string::npos); // the initial state once
}

} // namespace
} // namespace velkar
