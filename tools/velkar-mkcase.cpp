// velkar-mkcase DIR [--mode 1|2|3] [--days N] [--forcing ER5|NCP|CM3|ZEB] [--region EUR|ANT] [--sst] [--soil]
//              [--check] [--leaf ndvi|merra2] [--globcover] [--slcorr] [--all] [--sounding]
//              [--model ZEB|Z2D]:
// writes a complete synthetic VELKAR case into DIR. --sst switches the Reynolds SST on, --soil the soil
// initialisation from the forcing's soil water, --check the nested-grid check file, --leaf the leaf area from
// NDVI maps or the MERRA2 file, --globcover the GlobCover land cover, --slcorr the surface-layer correction,
// --all every step of a nesting run whose data sets the generator writes (the check file with every field,
// SST, soil, NDVI leaf area, surface-layer correction: the demo's case), --sounding a single sounding in
// place of the forcing, --model the nested model's code; CM3 is a forcing of twelve 30-day months, ZEB
// the nested model's own output on a curvilinear grid (2-D longitudes and latitudes). A case of run mode 2
// (rain disaggregation) takes the nested model's own output with precipitation, whatever --forcing names.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "mkcase.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: velkar-mkcase DIR [--mode 1|2|3] [--days N] [--forcing ER5|NCP|CM3|ZEB] "
                         "[--region EUR|ANT] [--sst] [--soil] [--check] [--leaf ndvi|merra2] [--globcover] "
                         "[--slcorr] [--all] [--sounding] [--model ZEB|Z2D]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    velkar::mkcase::CaseOptions opt;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--check") {
            opt.check = true; // CHKout: the nested-grid check file
        } else if (arg == "--region" && a + 1 < argc) {
            opt.region = argv[++a];
            if (opt.region != "EUR" && opt.region != "ANT")
                return usage();
        } else if (arg == "--forcing" && a + 1 < argc) {
            opt.forcing = argv[++a];
            if (std::find(velkar::mkcase::FORCINGS.begin(), velkar::mkcase::FORCINGS.end(), opt.forcing) ==
                velkar::mkcase::FORCINGS.end())
                return usage();
        } else if (arg == "--sst") {
            opt.sst = true;
        } else if (arg == "--soil") {
            opt.soil = true;
        } else if (arg == "--leaf" && a + 1 < argc) {
            opt.leaf = argv[++a];
            if (opt.leaf != "ndvi" && opt.leaf != "merra2")
                return usage();
        } else if (arg == "--slcorr") {
            opt.slcorr = true;
        } else if (arg == "--all") {
            velkar::mkcase::switch_everything_on(opt);
        } else if (arg == "--globcover") {
            opt.globcover = true;
        } else if (arg == "--sounding") {
            opt.sounding = true;
        } else if (arg == "--model" && a + 1 < argc) {
            opt.model = argv[++a];
            if (opt.model != "ZEB" && opt.model != "Z2D")
                return usage();
        } else if ((arg == "--mode" || arg == "--days") && a + 1 < argc) {
            const int v = std::atoi(argv[++a]);
            if (arg == "--mode") {
                if (v < 1 || v > velkar::mkcase::RUN_MODES)
                    return usage();
                opt.mode = v;
            } else {
                if (v < 1)
                    return usage();
                opt.days = v;
            }
        } else if (!arg.empty() && arg[0] != '-' && opt.dir.empty()) {
            opt.dir = arg;
        } else {
            return usage();
        }
    }
    if (opt.dir.empty())
        return usage();
    try {
        velkar::mkcase::write_case(opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velkar-mkcase: %s\n", e.what());
        return 1;
    }
    std::printf("velkar-mkcase: case written in %s\n", opt.dir.c_str());
    return 0;
}
