/*
 * Writes the Fortran include files of the nested model under the output prefix. They hold the
 * dimension parameters derived from the written grid size, the surface-scheme sizes, the
 * soil-vegetation declarations and the lateral-boundary declarations. Each file is built in memory
 * by a *_lines function as a list of fixed-form source lines. Numbers are spliced in with
 * Fortran-style formats through filled. The line builders depend only on their arguments and the
 * compiled-in sizes. ZEBinc calls them in a fixed order, writes each list with write_file, and
 * notes each group in the run listing.
 */
#include "output/ZEBinc.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "blocks/state.hpp"
#include "core/sizes.hpp"
#include "fortio/fortio.hpp"
#include "output/save_output.hpp"

namespace velkar {

namespace {

// N6 and N7 both come from one lateral-boundary width, so n7 is always n6 + 1. A width of 7 gives
// n6 = 6 and n7 = 7, the values the relaxation-zone comment text cites.
constexpr int MZABSO = UB_LEVELS; // levels of the upper-boundary arrays
constexpr int N6 = LB_WIDTH - 1;  // relaxation zone: n6 - 1 points, strips of n7 points
constexpr int N7 = LB_WIDTH;
constexpr int KLONV = 1; // points per call of the surface scheme (no vectorisation)
constexpr int NSOL = 6;  // soil levels of the nested model's surface scheme
constexpr int NSNO = 21; // snow layers
constexpr int NB_WRI = 10;
// iptx, the count of output points, goes out in an I1 field, which is one column wide.
constexpr int IPTX = N_OUT_POINTS;

// One record of a format with numbers filled in, without its line end.
std::string filled(std::string_view fmt, std::initializer_list<FValue> values) {
    // format_values ends the record with a newline. It is stripped because write_file adds one
    // after every line, and a second would put a blank line after each filled line.
    std::string s = format_values(fmt, values);
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// Opens path, writes each line followed by a newline, and closes the file. Unlike ZEBdom.dat,
// these lines carry only integers and fixed text, so no finiteness check applies.
void write_file(const std::string& path, const std::vector<std::string>& lines) {
    OutUnit u(path);
    for (const std::string& l : lines) {
        u.raw(l);
        u.raw("\n");
    }
    u.close();
}

} // namespace

// old_form chooses mzhyd = mzabso + 1 and stops before the n6, n7 and mw parameters. The new form
// sets mzhyd = mzabso and appends them.
std::vector<std::string> zebdim_lines(int mx_w, int my_w, std::string_view klon, bool old_form) {
    // The floors keep every derived bound at least 1 on an axis of one or two points. mx_w = 96
    // gives ip11 = 2, mx1 = 95 and mx2 = 94. my_w = 1 gives jp11 = 1 and my1 = my2 = 1, so j_2 =
    // my - my1 + 1 = 1.
    const int ip11 = std::min(mx_w, 2), jp11 = std::min(my_w, 2);
    const int mx1 = std::max(mx_w - 1, 1), mx2 = std::max(mx_w - 2, 1);
    const int my1 = std::max(my_w - 1, 1), my2 = std::max(my_w - 2, 1);
    // Statements start in column 7 and comments start with '!'. mz comes from the compiled sizes
    // rather than the arguments. klon is written as text in an A7 field, both in its parameter and
    // in the comment line after it.
    std::vector<std::string> l = {
        "      integer   mx    ,my   ,ip11  ,jp11",
        filled("('      parameter(mx=',I4,',my=',I4,',ip11=',I3,',jp11=',I3,')')", {mx_w, my_w, ip11, jp11}),
        "      integer   mz   ,mzir1     ,mzir",
        filled("('      parameter(mz=',I4,',mzir1=mz+1,mzir=mz+2)')", {mz}),
        "! ... mzir1 may be chosen much larger than mz, ",
        "!     if the model vertical domain covers a small",
        "!     part of the air column",
        "!     ",
        "      integer   mx1     ,mx2",
        filled("('      parameter(mx1=',I4,',mx2=',I4,')')", {mx1, mx2}),
        "      integer   my1     ,my2     ,myd2",
        filled("('      parameter(my1=',I4,',my2=',I4,',myd2=1+my/2)')", {my1, my2}),
        "      integer   mz1     ,mzz",
        "      parameter(mz1=mz-1,mzz=mz+1)",
        "      integer   i_2",
        "      parameter(i_2=mx-mx1+1) ",
        "      integer   j_2",
        "      parameter(j_2=my-my1+1) ",
        "      integer   mzabso      ,mzhyd",
        filled(old_form ? "('      parameter(mzabso =  ',I2,',mzhyd=mzabso+1)')"
                        : "('      parameter(mzabso =  ',I2,',mzhyd=mzabso)')",
               {MZABSO}),
        "!     ",
        "      integer   klon,        klev",
        filled("('      parameter(klon=',A7,',klev=mz)')", {klon}),
        "! +...if #NV removed (NO vectorization)",
        filled("('! +   then      klon=',A7)", {klon}),
        "! +   ",
        "      integer   kdlon,       kflev",
        "      parameter(kdlon=klon  ,kflev=klev)",
    };
    // The old form ends here, so ZEBdim.inc_old has no n6, n7 or mw.
    if (old_form)
        return l;
    // Each list entry is copied into line and appended. Here n6 and n7 use I2 fields, while
    // ZEB_LB.inc_old writes them with I3.
    for (std::string line : {
             std::string("! +   "),
             std::string("      integer   n6   ,n7"),
             filled("('      parameter(n6=',I2,',n7=',I2,')')", {N6, N7}),
             std::string("! +.. n6 et n7 determine a relaxation zonetowards lateral boundaries"),
             std::string("! +   (large scale values of the variables)."),
             std::string("! +   This zone extends over n6-1 points."),
             std::string("! +   Davies (1976) propose 5 points (i.e. n6=6 and n7=7)"),
             std::string("! +   "),
             std::string("      integer   mw"),
             filled("('      parameter(mw=',I3,')')", {mw}),
             std::string("! +..           mw is the total number of mosaics"),
             std::string("! +   "),
         })
        l.push_back(line);
    return l;
}

// Four fixed-form lines and a final empty string, so the written file ends with a blank line.
std::vector<std::string> zeb_sv_lines() {
    return {
        "      integer   klonv    ,nsol  ,nsno",
        filled("('      parameter(klonv=',I3,',nsol=',I3,',nsno=',I4,')')", {KLONV, NSOL, NSNO}),
        "      integer   nb_wri",
        filled("('      parameter(nb_wri=',I3,')')", {NB_WRI}),
        "",
    };
}

// The lines come in this order: the nvx, llx and iptx parameters, imx and jmx set to the grid
// size, three lines per real array, the integer arrays, and then two common blocks.
std::vector<std::string> zeb_tv_lines() {
    // Each array: the blank comment line before it, its declaration, the line that says what it holds.
    struct Decl {
        // code is the declaration line; what is the text placed after the NAMES prefix on the line
        // below it.
        const char* code;
        const char* what;
    };
    // The arrays are declared in this order, while the rsvaTV common block below lists them in its
    // own order.
    constexpr Decl REALS[] = {
        {"      real      deptTV(0:llx)", "deptTV: Soil Level Depth"},
        {"      real      dep2TV(0:llx)", "dep2TV: Soil Layer Depth"},
        {"      real      slopTV(imx,jmx)", "slopTV: Surface Slope"},
        {"      real      AlbSTV(imx,jmx)", "AlbSTV: Dry Soil Albedo"},
        {"      real      alaiTV(imx,jmx,nvx)", "alaiTV: Leaf Area Index"},
        {"      real      glf_TV(imx,jmx,nvx)", "glf_TV: Green Leaf Fraction"},
        {"      real      CaWaTV(imx,jmx,nvx)", "CaWaTV: Canopy Intercepted Water Content"},
        {"      real      CaSnTV(imx,jmx,nvx)", "CaSnTV: Canopy Intercepted Snow Content"},
        {"      real      TvegTV(imx,jmx,nvx)", "TvegTV: Skin Vegetation Temperature"},
        {"      real      TgrdTV(imx,jmx,nvx)", "TgrdTV: Skin Soil Temperature"},
        {"      real      TsolTV(imx,jmx,nvx,llx)", "TsolTV: Layer Soil Temperature"},
        {"      real      eta_TV(imx,jmx,nvx,llx)", "eta_TV: Soil Moisture Content"},
        {"      real      psigTV(imx,jmx,nvx)", "psigTV: Soil Hydraulic Potential"},
        {"      real      psivTV(imx,jmx,nvx)", "psivTV: Vegetation Hydraulic Potential"},
        {"      real      runoTV(imx,jmx)", "runoTV: Time Integrated (Sub)surface Flow"},
        {"      real      draiTV(imx,jmx)", "draiTV: Time Integrated Drainage Flow"},
    };
    // NAMES is 6 + 10 characters and MORE is 3 + 13, both 16, so continued text starts in the same
    // column, 17.
    const std::string NAMES = "C +...          "; // "C +..." and 10 blanks
    const std::string MORE = "C +             ";  // a further line, under the text of the one above
    // nvx and llx come from the compiled sizes; only iptx comes from a constant of this file.
    std::vector<std::string> l = {
        "      integer    nvx  ,llx  ,iptx",
        filled("('      parameter (nvx=',I3,',llx=',I3,',iptx=',I1,')')", {nvx, llx, IPTX}),
    };
    for (const char* line : {"C +", "      integer    imx   ,jmx", "      parameter (imx=mx,jmx=my)"})
        l.push_back(line);
    // Each real array gets a bare "C +" separator, its declaration, and its description.
    for (const Decl& d : REALS) {
        l.push_back("C +");
        l.push_back(d.code);
        l.push_back(NAMES + d.what);
    }
    // Lines starting with five blanks and '.' continue the statement above them; this is how the
    // two long common blocks are split.
    for (const std::string& line : {
             std::string("C +"),
             std::string("      integer   iWaFTV(imx,jmx)"),
             NAMES + "(iWaFTV=0 ==> no Water Flux;",
             MORE + " iWaFTV=1 ==> free drainage)",
             std::string("C +"),
             std::string("      integer   ivegTV(imx,jmx,nvx)"),
             NAMES + "ivegTV: Vegetation Type Index",
             std::string("C +"),
             std::string("      integer   isolTV(imx,jmx)"),
             NAMES + "isolTV: Soil Type Index",
             std::string("C +"),
             std::string("      integer   ifraTV(imx,jmx,nvx)"),
             NAMES + "ifraTV: Vegetation Class Coverage",
             MORE + "        (3 Class, Last One is Open Water)",
             std::string("C +"),
             std::string("      integer   IOi_TV(iptx),IOj_TV(iptx)"),
             NAMES + "IO Grid Indices",
             std::string("C +"),
             std::string("      integer   itx,ivg"),
             std::string("C +"),
             std::string("      common/rsvaTV/AlbSTV,alaiTV,glf_TV,CaWaTV,CaSnTV,"),
             std::string("     .              runoTV,draiTV,TvegTV,TgrdTV,TsolTV,"),
             std::string("     .              eta_TV,psigTV,psivTV,deptTV,dep2TV "),
             std::string("      common/isvaTV/iWaFTV,ivegTV,isolTV,ifraTV,IOi_TV,"),
             std::string("     .              IOj_TV,itx   ,ivg"),
         })
        l.push_back(line);
    return l;
}

// Apart from n6 and n7 in I3 fields, the text is fixed. The boundary arrays span 1 to n7 on the
// small side and mx - n6 to mx on the large side, which is n6 + 1 = n7 points each.
std::vector<std::string> zeb_lb_lines() {
    return {
        "      integer   n6  ,n7",
        filled("('      parameter(n6=',I3,',n7=',I3,')')", {N6, N7}),
        "C +...         n6 and n7 determine a relaxation zone towards the",
        "C +            lateral boundaries, where the model variables are",
        "C +            relaxed towards their large scale values.",
        "C +            This zone extends over n6-1 points.",
        "C +            Davies (1976) propose 5 points",
        "C +            (i.e. n6=6 and n7=7)",
        "C +",
        "      integer iyr_LB,mma_LB,jda_LB,jhu_LB,jdh_LB",
        "      common/nudite/iyr_LB,mma_LB,jda_LB,jhu_LB,jdh_LB",
        "C +...   Date of the current large scale boundary data:",
        "C +         iyr_LB: Year",
        "C +         mma_LB: Month",
        "C +         jda_LB: Day",
        "C +         jhu_LB: Hour  (UT)",
        "C +         jdh_LB: Time Interval before next ",
        "C +                 GCM/NWP LBC Date (hours)",
        "C +         jdh_LB=0 ==> NO further GCM/NWP ",
        "      integer       tim1LB,tim2LB",
        "      common/nudtim/tim1LB,tim2LB",
        "C +...   tim1LB: time of the previous large scale boundary data (s)",
        "C +      tim2LB: time of the next     large scale boundary data (s)",
        "C +",
        "      integer n40xLB, n50xLB, n5mxLB, n6mxLB, n7mxLB,",
        "     .        n40yLB, n50yLB, n5myLB, n6myLB, n7myLB ",
        "      common/nudind/n40xLB, n50xLB, n5mxLB, n6mxLB,  ",
        "     .              n7mxLB, n40yLB, n50yLB, n5myLB,  ",
        "     .              n6myLB, n7myLB ",
        "C +...   n40xLB, n50xLB, n5mxLB, n6mxLB, n7mxLB (and the same along y):",
        "C +      the indices that set the effective length",
        "C +      of the lateral sponge",
        "C +",
        "      real*4        vaxgLB              ,vaxdLB",
        "      real*4        v1xgLB              ,v1xdLB",
        "     .             ,v2xgLB              ,v2xdLB",
        "      real          tixgLB              ,tixdLB",
        "      common/nuddax/vaxgLB(1:n7,my,mz,5),",
        "     .              vaxdLB(mx-n6:mx ,my,mz,5),",
        "     .              v1xgLB(1:n7,my,mz,5),",
        "     .              v1xdLB(mx-n6:mx ,my,mz,5),",
        "     .              v2xgLB(1:n7,my,mz,5),",
        "     .              v2xdLB(mx-n6:mx ,my,mz,5),",
        "     .              tixgLB(2:n7,my,mz  ),",
        "     .              tixdLB(mx-n6:mx1,my,mz  )",
        "C +",
        "      real*4        vayiLB              ,vaysLB",
        "      real*4        v1yiLB              ,v1ysLB",
        "     .             ,v2yiLB              ,v2ysLB",
        "      real          tiyiLB              ,tiysLB",
        "      common/nudday/vayiLB(mx,1:n7,mz,5),",
        "     .              vaysLB(mx,my-n6:my ,mz,5),",
        "     .              v1yiLB(mx,1:n7,mz,5),",
        "     .              v1ysLB(mx,my-n6:my ,mz,5),",
        "     .              v2yiLB(mx,1:n7,mz,5),",
        "     .              v2ysLB(mx,my-n6:my ,mz,5),",
        "     .              tiyiLB(mx,2:n7,mz  ),",
        "     .              tiysLB(mx,my-n6:my1,mz  )",
        "C +...   va..LB: large scale values of the variables at the lateral",
        "C +              boundaries; v1..LB and v2..LB: at the previous and",
        "C +              the next boundary date",
        "C +      ..xg.., ..xd..: the small and large x border (g, d)",
        "C +      ..yi.., ..ys..: the small and large y border (b, h)",
        "C +      ti..LB: independent terms of the semi-implicit scheme",
        "C +              of the lateral relaxation",
        "C +",
        "      real          wixgLB",
        "     .             ,wixdLB",
        "     .             ,wiyiLB",
        "     .             ,wiysLB",
        "      common/nuddaw/wixgLB(   2:  n7,   2:  n7)",
        "     .             ,wixdLB(mx-n6:mx1,mx-n6:mx1)",
        "     .             ,wiyiLB(   2:  n7,   2:  n7)",
        "     .             ,wiysLB(my-n6:my1,my-n6:my1)",
        "C +...   wi..LB: coefficients of the semi-implicit scheme",
        "C +              of the lateral relaxation",
        "C +",
        "      real          rxLB    ,ryLB",
        "      common/nuddtk/rxLB(mx),ryLB(my)",
        "C +...   rxLB, ryLB: nudging coefficients of the relaxation zone",
        "C +                  along x and along y",
        "C +",
        "      real*4        sst_LB",
        "      real*4        sst1LB,sst2LB",
        "      common/srfbnd/sst_LB(mx,my),",
        "     .              sst1LB(mx,my),sst2LB(mx,my)",
        "C +...              sst_LB : external SST",
    };
}

// Writes six files under z.prefix in a fixed order. Each write_file opens, fills and closes its
// file before the next one starts, and a listing line follows each group.
void ZEBinc(State& st, const ZebDate& z) {
    // klon is copied out of the saved output block into a string, and the line builders then take
    // a view of it.
    const std::string klon(st.saved.get<SaveOutput>().cklon.view());
    const std::string& p = z.prefix;
    // The new and old forms of ZEBdim come from the same grid size and klon and differ only as
    // zebdim_lines describes.
    write_file(p + "ZEBdim.inc", zebdim_lines(z.mx_w, z.my_w, klon, false));
    write_file(p + "ZEBdim.inc_old", zebdim_lines(z.mx_w, z.my_w, klon, true));
    st.out.list({"ZEB include file      ZEBdim.inc created"});
    write_file(p + "ZEB_TV.inc_old", zeb_tv_lines());
    st.out.list({"ZEB include file      ZEB_TV.inc created"});
    // ZEB_SV.inc and ZEB_SV.inc_nv receive identical lines.
    write_file(p + "ZEB_SV.inc", zeb_sv_lines());
    write_file(p + "ZEB_SV.inc_nv", zeb_sv_lines());
    st.out.list({"ZEB include file      ZEB_SV.inc created"});
    write_file(p + "ZEB_LB.inc_old", zeb_lb_lines());
    st.out.list({"ZEB include file      ZEB_LB.inc_old created"});
}

} // namespace velkar
