// velkar-mkcase DIR [--mode 1|2|3] [--days N] [--forcing ER5|NCP] [--check] [--sounding] [--model ZEB|Z2D]:
// writes a complete synthetic VELKAR case into DIR.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "mkcase.hpp"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: velkar-mkcase DIR [--mode 1|2|3] [--days N] [--forcing ER5|NCP] [--check] [--sounding] "
        "[--model ZEB|Z2D]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    velkar::mkcase::CaseOptions opt;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--check") {
            opt.check = true; // CHKout: the nested-grid check file
        } else if (arg == "--forcing" && a + 1 < argc) {
            opt.forcing = argv[++a];
            if (opt.forcing != "ER5" && opt.forcing != "NCP")
                return usage();
        } else if (arg == "--sounding") {
            opt.sounding = true;
        } else if (arg == "--model" && a + 1 < argc) {
            opt.model = argv[++a];
            if (opt.model != "ZEB" && opt.model != "Z2D")
                return usage();
        } else if ((arg == "--mode" || arg == "--days") && a + 1 < argc) {
            const int v = std::atoi(argv[++a]);
            if (arg == "--mode") {
                if (v < 1 || v > 3)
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
