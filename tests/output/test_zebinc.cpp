// The nested model's include files: every line of ZEBdim.inc and ZEB_SV.inc as the nested model's build
// expects it, for the 3-D grid and the 2-D version; the code lines of ZEB_TV.inc_old and ZEB_LB.inc_old at
// their line numbers, every other line a comment; the files as ZEBout writes them at the first date of
// run mode 1 (not at later dates, not in run mode 2), with their log lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "include_texts.hpp"
#include "output/ZEBinc.hpp"
#include "output/ZEBout.hpp"
#include "output_fixture.hpp"

namespace velkar {
namespace {

namespace fs = std::filesystem;
using test::InRunDir;
using test::read_lines;
using Lines = std::vector<std::string>;
using test::inc::DIM_2D;
using test::inc::DIM_3D;
using test::inc::old_form;
using test::inc::SV;

TEST(ZEBinc, DimensionFileOfEachGrid) {
    const std::string klon = "      1";
    EXPECT_EQ(zebdim_lines(96, 165, klon, false), DIM_3D);
    EXPECT_EQ(zebdim_lines(96, 1, klon, false), DIM_2D);
    EXPECT_EQ(zebdim_lines(96, 165, klon, true), old_form(DIM_3D));
    EXPECT_EQ(zebdim_lines(96, 1, klon, true), old_form(DIM_2D));
}

// The sizes derived from mx and my never fall below 1, whatever the grid.
TEST(ZEBinc, DerivedSizesOfSmallGrids) {
    struct Case {
        int mx_w, my_w;
        std::string line2, line10, line12;
    };
    const std::vector<Case> cases = {
        {1, 1, "      parameter(mx=   1,my=   1,ip11=  1,jp11=  1)", "      parameter(mx1=   1,mx2=   1)",
         "      parameter(my1=   1,my2=   1,myd2=1+my/2)"},
        {2, 3, "      parameter(mx=   2,my=   3,ip11=  2,jp11=  2)", "      parameter(mx1=   1,mx2=   1)",
         "      parameter(my1=   2,my2=   1,myd2=1+my/2)"},
    };
    for (const Case& c : cases) {
        const Lines l = zebdim_lines(c.mx_w, c.my_w, "      1", false);
        ASSERT_EQ(l.size(), 40u);
        EXPECT_EQ(l[1], c.line2);
        EXPECT_EQ(l[9], c.line10);
        EXPECT_EQ(l[11], c.line12);
    }
}

TEST(ZEBinc, SoilVegetationSizes) {
    EXPECT_EQ(zeb_sv_lines(), SV);
}

TEST(ZEBinc, SoilVegetationArrays) {
    test::inc::expect_tv_file(zeb_tv_lines());
}

TEST(ZEBinc, LateralBoundaryArrays) {
    test::inc::expect_lb_file(zeb_lb_lines());
}

class ZEBincRun : public ::testing::Test {
protected:
    void SetUp() override { test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines()); }
    InRunDir dir_;
};

// ZEBout writes the files at the first date of run mode 1, after the output prefix, each pair announced
// once before the domain file.
TEST_F(ZEBincRun, WrittenAtTheFirstDateOfNestingRuns) {
    struct Case {
        const char* code;
        const Lines& dim;
    };
    for (const Case& c : {Case{"ZEB", DIM_3D}, Case{"Z2D", DIM_2D}}) {
        InRunDir sub;
        test::write_lines("ZEBgrd.ctr", test::case_zebgrd_lines());
        fs::create_directory("out");
        auto st = test::nesting_state(2);
        st->VKRmod = c.code;
        st->VKRdir = "out/";
        test::zebout_date(*st);
        EXPECT_EQ(read_lines("out/ZEBdim.inc"), c.dim) << c.code;
        EXPECT_EQ(read_lines("out/ZEBdim.inc_old"), old_form(c.dim)) << c.code;
        EXPECT_EQ(read_lines("out/ZEB_SV.inc"), SV) << c.code;
        EXPECT_EQ(read_lines("out/ZEB_SV.inc_nv"), SV) << c.code;
        EXPECT_EQ(read_lines("out/ZEB_TV.inc_old"), zeb_tv_lines()) << c.code;
        EXPECT_EQ(read_lines("out/ZEB_LB.inc_old"), zeb_lb_lines()) << c.code;
        // The empty last line of ZEB_SV.inc is a record of its own.
        const std::string sv = test::read_text_file("out/ZEB_SV.inc");
        EXPECT_TRUE(sv.ends_with("nb_wri= 10)\n\n")) << sv;
        const std::string log = st->out.captured();
        const std::string expected = " ~~~~~~~~~~~~~~\n"
                                     " ZEB include file      ZEBdim.inc created\n"
                                     " ZEB include file      ZEB_TV.inc created\n"
                                     " ZEB include file      ZEB_SV.inc created\n"
                                     " ZEB include file      ZEB_LB.inc_old created\n"
                                     " Surface charact. file ZEBdom.dat created\n";
        EXPECT_NE(log.find(expected), std::string::npos) << log;

        // Not again at the next date: a file removed in between stays away.
        fs::remove("out/ZEBdim.inc");
        st->out.clear_captured();
        test::next_date(*st);
        test::zebout_date(*st);
        EXPECT_FALSE(fs::exists("out/ZEBdim.inc")) << c.code;
        EXPECT_EQ(st->out.captured().find("ZEB include file"), std::string::npos) << c.code;
    }
}

TEST_F(ZEBincRun, NotWrittenInRainDisaggregation) {
    auto st = test::nesting_state(1);
    test::zebout_date(*st, NestedFiles::domain_only);
    for (const char* f :
         {"ZEBdim.inc", "ZEBdim.inc_old", "ZEB_TV.inc_old", "ZEB_SV.inc", "ZEB_SV.inc_nv", "ZEB_LB.inc_old"})
        EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_EQ(st->out.captured().find("ZEB include file"), std::string::npos);
}

} // namespace
} // namespace velkar
