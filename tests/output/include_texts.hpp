/*
 * Holds the expected texts of the generated include files and the checks run against them.
 * zebdim_text builds a ZEBdim.inc from two grid-specific lines, DIM_3D and DIM_2D are built from
 * it once, and old_form cuts a copy down to the older layout; SV is compared whole. The two
 * fixed-form files are checked by expect_fixed_form, which matches each numbered code line exactly
 * but only requires every other line to begin with "C +". The wording of those comments is
 * therefore pinned only through the phrases passed in, plus the extra checks in expect_tv_file and
 * expect_lb_file.
 */
#pragma once
// The texts of the nested model's include files as its documents give them, for the tests of the files
// (the unit tests of the writer and the end-to-end runs): every line of ZEBdim.inc, its older form and
// ZEB_SV.inc; the code lines of ZEB_TV.inc_old and ZEB_LB.inc_old at their line numbers, with the
// comments they must hold.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velkar::test::inc {

using Lines = std::vector<std::string>;

// ZEBdim.inc of a grid, typed from the nested model's documents; the numbers of lines 2, 10 and 12 are
// the grid's.
inline Lines zebdim_text(const std::string& line2, const std::string& line12) {
    return {
        "      integer   mx    ,my   ,ip11  ,jp11",
        line2,
        "      integer   mz   ,mzir1     ,mzir",
        "      parameter(mz=  30,mzir1=mz+1,mzir=mz+2)",
        "! ... mzir1 may be chosen much larger than mz, ",
        "!     if the model vertical domain covers a small",
        "!     part of the air column",
        "!     ",
        "      integer   mx1     ,mx2",
        "      parameter(mx1=  95,mx2=  94)",
        "      integer   my1     ,my2     ,myd2",
        line12,
        "      integer   mz1     ,mzz",
        "      parameter(mz1=mz-1,mzz=mz+1)",
        "      integer   i_2",
        "      parameter(i_2=mx-mx1+1) ",
        "      integer   j_2",
        "      parameter(j_2=my-my1+1) ",
        "      integer   mzabso      ,mzhyd",
        "      parameter(mzabso =   4,mzhyd=mzabso)",
        "!     ",
        "      integer   klon,        klev",
        "      parameter(klon=      1,klev=mz)",
        "! +...if #NV removed (NO vectorization)",
        "! +   then      klon=      1",
        "! +   ",
        "      integer   kdlon,       kflev",
        "      parameter(kdlon=klon  ,kflev=klev)",
        "! +   ",
        "      integer   n6   ,n7",
        "      parameter(n6= 6,n7= 7)",
        "! +.. n6 et n7 determine a relaxation zonetowards lateral boundaries",
        "! +   (large scale values of the variables).",
        "! +   This zone extends over n6-1 points.",
        "! +   Davies (1976) propose 5 points (i.e. n6=6 and n7=7)",
        "! +   ",
        "      integer   mw",
        "      parameter(mw=  2)",
        "! +..           mw is the total number of mosaics",
        "! +   ",
    };
}

// The 3-D grid is 96 by 165 points, with my1 and my2 written as my - 1 and my - 2 (164 and 163).
inline const Lines DIM_3D = zebdim_text("      parameter(mx=  96,my= 165,ip11=  2,jp11=  2)",
                                        "      parameter(my1= 164,my2= 163,myd2=1+my/2)");
// The 2-D grid has a single row: my, jp11, my1 and my2 are all 1.
inline const Lines DIM_2D = zebdim_text("      parameter(mx=  96,my=   1,ip11=  2,jp11=  1)",
                                        "      parameter(my1=   1,my2=   1,myd2=1+my/2)");

// The older form: lines 1 to 28, one more hydrostatic level.
inline Lines old_form(Lines l) {
    l.resize(28);
    l[19] = "      parameter(mzabso =   4,mzhyd=mzabso+1)";
    return l;
}

// Five lines, the last one empty, compared line by line.
inline const Lines SV = {
    "      integer   klonv    ,nsol  ,nsno",
    "      parameter(klonv=  1,nsol=  6,nsno=  21)",
    "      integer   nb_wri",
    "      parameter(nb_wri= 10)",
    "",
};

// Code lines by line number; every other line is a comment.
inline const std::map<int, std::string> TV_CODE = {
    {1, "      integer    nvx  ,llx  ,iptx"},
    {2, "      parameter (nvx=  2,llx=  7,iptx=5)"},
    {4, "      integer    imx   ,jmx"},
    {5, "      parameter (imx=mx,jmx=my)"},
    {7, "      real      deptTV(0:llx)"},
    {10, "      real      dep2TV(0:llx)"},
    {13, "      real      slopTV(imx,jmx)"},
    {16, "      real      AlbSTV(imx,jmx)"},
    {19, "      real      alaiTV(imx,jmx,nvx)"},
    {22, "      real      glf_TV(imx,jmx,nvx)"},
    {25, "      real      CaWaTV(imx,jmx,nvx)"},
    {28, "      real      CaSnTV(imx,jmx,nvx)"},
    {31, "      real      TvegTV(imx,jmx,nvx)"},
    {34, "      real      TgrdTV(imx,jmx,nvx)"},
    {37, "      real      TsolTV(imx,jmx,nvx,llx)"},
    {40, "      real      eta_TV(imx,jmx,nvx,llx)"},
    {43, "      real      psigTV(imx,jmx,nvx)"},
    {46, "      real      psivTV(imx,jmx,nvx)"},
    {49, "      real      runoTV(imx,jmx)"},
    {52, "      real      draiTV(imx,jmx)"},
    {55, "      integer   iWaFTV(imx,jmx)"},
    {59, "      integer   ivegTV(imx,jmx,nvx)"},
    {62, "      integer   isolTV(imx,jmx)"},
    {65, "      integer   ifraTV(imx,jmx,nvx)"},
    {69, "      integer   IOi_TV(iptx),IOj_TV(iptx)"},
    {72, "      integer   itx,ivg"},
    {74, "      common/rsvaTV/AlbSTV,alaiTV,glf_TV,CaWaTV,CaSnTV,"},
    {75, "     .              runoTV,draiTV,TvegTV,TgrdTV,TsolTV,"},
    {76, "     .              eta_TV,psigTV,psivTV,deptTV,dep2TV "},
    {77, "      common/isvaTV/iWaFTV,ivegTV,isolTV,ifraTV,IOi_TV,"},
    {78, "     .              IOj_TV,itx   ,ivg"},
};

inline const std::map<int, std::string> LB_CODE = {
    {1, "      integer   n6  ,n7"},
    {2, "      parameter(n6=  6,n7=  7)"},
    {10, "      integer iyr_LB,mma_LB,jda_LB,jhu_LB,jdh_LB"},
    {11, "      common/nudite/iyr_LB,mma_LB,jda_LB,jhu_LB,jdh_LB"},
    {20, "      integer       tim1LB,tim2LB"},
    {21, "      common/nudtim/tim1LB,tim2LB"},
    {25, "      integer n40xLB, n50xLB, n5mxLB, n6mxLB, n7mxLB,"},
    {26, "     .        n40yLB, n50yLB, n5myLB, n6myLB, n7myLB "},
    {27, "      common/nudind/n40xLB, n50xLB, n5mxLB, n6mxLB,  "},
    {28, "     .              n7mxLB, n40yLB, n50yLB, n5myLB,  "},
    {29, "     .              n6myLB, n7myLB "},
    {34, "      real*4        vaxgLB              ,vaxdLB"},
    {35, "      real*4        v1xgLB              ,v1xdLB"},
    {36, "     .             ,v2xgLB              ,v2xdLB"},
    {37, "      real          tixgLB              ,tixdLB"},
    {38, "      common/nuddax/vaxgLB(1:n7,my,mz,5),"},
    {39, "     .              vaxdLB(mx-n6:mx ,my,mz,5),"},
    {40, "     .              v1xgLB(1:n7,my,mz,5),"},
    {41, "     .              v1xdLB(mx-n6:mx ,my,mz,5),"},
    {42, "     .              v2xgLB(1:n7,my,mz,5),"},
    {43, "     .              v2xdLB(mx-n6:mx ,my,mz,5),"},
    {44, "     .              tixgLB(2:n7,my,mz  ),"},
    {45, "     .              tixdLB(mx-n6:mx1,my,mz  )"},
    {47, "      real*4        vayiLB              ,vaysLB"},
    {48, "      real*4        v1yiLB              ,v1ysLB"},
    {49, "     .             ,v2yiLB              ,v2ysLB"},
    {50, "      real          tiyiLB              ,tiysLB"},
    {51, "      common/nudday/vayiLB(mx,1:n7,mz,5),"},
    {52, "     .              vaysLB(mx,my-n6:my ,mz,5),"},
    {53, "     .              v1yiLB(mx,1:n7,mz,5),"},
    {54, "     .              v1ysLB(mx,my-n6:my ,mz,5),"},
    {55, "     .              v2yiLB(mx,1:n7,mz,5),"},
    {56, "     .              v2ysLB(mx,my-n6:my ,mz,5),"},
    {57, "     .              tiyiLB(mx,2:n7,mz  ),"},
    {58, "     .              tiysLB(mx,my-n6:my1,mz  )"},
    {67, "      real          wixgLB"},
    {68, "     .             ,wixdLB"},
    {69, "     .             ,wiyiLB"},
    {70, "     .             ,wiysLB"},
    {71, "      common/nuddaw/wixgLB(   2:  n7,   2:  n7)"},
    {72, "     .             ,wixdLB(mx-n6:mx1,mx-n6:mx1)"},
    {73, "     .             ,wiyiLB(   2:  n7,   2:  n7)"},
    {74, "     .             ,wiysLB(my-n6:my1,my-n6:my1)"},
    {78, "      real          rxLB    ,ryLB"},
    {79, "      common/nuddtk/rxLB(mx),ryLB(my)"},
    {83, "      real*4        sst_LB"},
    {84, "      real*4        sst1LB,sst2LB"},
    {85, "      common/srfbnd/sst_LB(mx,my),"},
    {86, "     .              sst1LB(mx,my),sst2LB(mx,my)"},
};

// A file of `total` lines whose code lines are `code`, every other line a "C +" comment, the lines in
// `blank` holding "C +" and blanks only, and the comments `said` somewhere.
inline void expect_fixed_form(const Lines& l, std::size_t total, const std::map<int, std::string>& code,
                              const std::vector<int>& blank, const std::vector<std::string>& said) {
    // A failed ASSERT returns from this function, so the indexing below never runs past the end of
    // l. It does not return from the caller.
    ASSERT_EQ(l.size(), total);
    for (std::size_t n = 1; n <= total; ++n) {
        const std::string& line = l[n - 1];
        // The map is keyed by int line numbers, so n is cast for the lookup. A hit demands the
        // exact code text, and a miss only demands the "C +" prefix.
        const auto c = code.find(static_cast<int>(n));
        if (c != code.end())
            EXPECT_EQ(line, c->second) << "line " << n;
        else
            EXPECT_EQ(line.substr(0, 3), "C +") << "line " << n << ": " << line;
        // The column limit applies to every line, code and comment alike, because fixed-form
        // Fortran ignores anything past column 72.
        EXPECT_LE(line.size(), 72u) << "line " << n << " runs past column 72";
    }
    // find_first_not_of(' ', 3) looks from the fourth character onward. For a line of exactly "C
    // +", position 3 equals the size and the result is npos, so a bare "C +" counts as blank.
    for (int n : blank)
        EXPECT_EQ(l[static_cast<std::size_t>(n - 1)].find_first_not_of(' ', 3), std::string::npos)
            << "line " << n;
    // Each phrase may occur anywhere in any line as a substring. Their order and the lines they
    // fall on are not checked.
    for (const std::string& s : said) {
        bool found = false;
        for (const std::string& line : l)
            found = found || line.find(s) != std::string::npos;
        EXPECT_TRUE(found) << s;
    }
}

// ZEB_TV.inc_old: 78 lines, each array's comment line after its declaration.
inline void expect_tv_file(const Lines& l) {
    // ZEB_TV.inc_old must hold 78 lines, with the 12 listed lines blank after "C +". The phrases
    // include the wrapped parts of the iWaFTV and ifraTV notes.
    expect_fixed_form(l, 78, TV_CODE, {3, 6, 9, 12, 15, 54, 58, 61, 64, 68, 71, 73},
                      {"C +...          deptTV: Soil Level Depth",
                       "C +...          dep2TV: Soil Layer Depth",
                       "C +...          slopTV: Surface Slope",
                       "C +...          AlbSTV: Dry Soil Albedo",
                       "C +...          alaiTV: Leaf Area Index",
                       "C +...          glf_TV: Green Leaf Fraction",
                       "C +...          CaWaTV: Canopy Intercepted Water Content",
                       "C +...          CaSnTV: Canopy Intercepted Snow Content",
                       "C +...          TvegTV: Skin Vegetation Temperature",
                       "C +...          TgrdTV: Skin Soil Temperature",
                       "C +...          TsolTV: Layer Soil Temperature",
                       "C +...          eta_TV: Soil Moisture Content",
                       "C +...          psigTV: Soil Hydraulic Potential",
                       "C +...          psivTV: Vegetation Hydraulic Potential",
                       "C +...          runoTV: Time Integrated (Sub)surface Flow",
                       "C +...          draiTV: Time Integrated Drainage Flow",
                       "C +...          ivegTV: Vegetation Type Index",
                       "C +...          isolTV: Soil Type Index",
                       "C +...          ifraTV: Vegetation Class Coverage",
                       "C +...          IO Grid Indices",
                       "(iWaFTV=0 ==> no Water Flux;",
                       "iWaFTV=1 ==> free drainage)",
                       "(3 Class, Last One is Open Water)"});
    // The ASSERT inside expect_fixed_form only left that function, so the size is checked again
    // here before lines up to 66 are indexed.
    if (l.size() != 78)
        return;
    // Each array's comment line follows its declaration.
    for (int n : {7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49, 52, 59, 62, 65}) {
        // The line is copied because substr of it is taken next. Declaration lines have the type
        // padded so that the name starts at column 17.
        const std::string decl = l[static_cast<std::size_t>(n - 1)];
        // Characters 16 to 21 are the six-letter array name. For example, "      real
        // deptTV(0:llx)" gives "deptTV", and "      integer   ivegTV(imx,jmx,nvx)" gives "ivegTV".
        const std::string name = decl.substr(16, 6);
        EXPECT_EQ(l[static_cast<std::size_t>(n)],
                  "C +...          " + name + l[static_cast<std::size_t>(n)].substr(22))
            << "line " << n + 1;
    }
}

// ZEB_LB.inc_old: 87 lines.
inline void expect_lb_file(const Lines& l) {
    // ZEB_LB.inc_old must hold 87 lines, with seven blank comment lines. The phrases include the
    // two jdh_LB notes with their trailing blanks and the Davies reference.
    expect_fixed_form(l, 87, LB_CODE, {9, 24, 33, 46, 66, 77, 82},
                      {"C +         jdh_LB: Time Interval before next ",
                       "C +         jdh_LB=0 ==> NO further GCM/NWP ", "Davies (1976)"});
    // back() on an empty vector is undefined, and the size check above may have failed without
    // stopping this function.
    if (!l.empty()) {
        EXPECT_EQ(l.back(), "C +...              sst_LB : external SST");
    }
}

} // namespace velkar::test::inc
