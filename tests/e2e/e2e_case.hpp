#pragma once
// Helpers of the end-to-end tests: generated cases run once per build and shared by the test processes
// (ctest starts every test in its own process), copies of a case to break on purpose, edits of the
// control file, the nested-model files read back, and the analytic atmosphere the case generator
// writes into its forcing files, to check values at chosen points.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "output/output_fixture.hpp"
#include "support/nc_fixture.hpp"
#include "support/velkar_run.hpp"
#include "tools/nc_writer.hpp"

namespace velkar::test::e2e {

namespace fs = std::filesystem;

constexpr int NX = 96, NY = 165, NZ = 30; // nested grid
constexpr std::size_t F2 = NX * NY * 4;   // bytes of a 2-D field
constexpr std::size_t F3 = F2 * NZ;       // a 3-D atmospheric field
constexpr std::size_t STRIPS = 2192400;   // (2 x 7 x 165 + 2 x 96 x 7) x 30 x 5 values of 4 bytes
constexpr std::size_t UPPER = 3 * F2 * 4; // three (96, 165, 4) fields
constexpr float PCAP = 3.730037f;         // 100^(R/cp): potential temperature / reduced one
constexpr double KAPPA_D = 0.28586;
constexpr int STEP_HOURS = 6;

// Record lengths of the nested model's binary files (bytes, one entry per record).
using Lengths = std::vector<std::size_t>;
inline const Lengths DYN_LENGTHS = {12, 16, 8,  8,  132, F3,     F3, F2 * 31,
                                    F2, F3, F2, F2, 20,  STRIPS, F2, UPPER};
inline const Lengths SOL_LENGTHS = {8,  16, F2,     2 * F2, F2, 2 * F2, 2 * F2, F2,     F2,    F2,
                                    F2, F2, 2 * F2, F2,     F2, F2,     F2,     4 * F2, 4 * F2};
inline const Lengths LBC_GROUP = {20, STRIPS, F2};
inline const Lengths UBC_GROUP = {20, UPPER};
inline const Lengths SIC_GROUP = {20, F2};

inline Lengths repeated(const Lengths& group, int n) {
    Lengths all;
    for (int k = 0; k < n; ++k)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

// --- Cases --------------------------------------------------------------------------------------

inline std::string bin(const std::string& program) {
    return std::string(VELKAR_BIN_DIR) + "/" + program;
}

// Record r (from 1) of the case's VKRing.ctr replaced by text.
inline void set_record(const fs::path& dir, int r, const std::string& text) {
    const std::string path = (dir / "VKRing.ctr").string();
    std::vector<std::string> lines;
    std::istringstream in(read_text_file(path));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    if (r < 1 || r > static_cast<int>(lines.size()))
        throw std::runtime_error("no record " + std::to_string(r));
    lines[static_cast<std::size_t>(r - 1)] = text;
    write_lines(path, lines);
}

using CaseEdit = std::function<void(const fs::path&)>;

inline ProgramRun run_velkar(const fs::path& dir) {
    return run_program("velkar", dir.string());
}

// A stamp that changes whenever the program, the generator or this test program is rebuilt.
inline std::string build_stamp() {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::string& f : {bin("velkar"), bin("velkar-mkcase"), std::string("/proc/self/exe")}) {
        struct stat s {};
        if (::stat(f.c_str(), &s) != 0)
            continue;
        for (const std::uint64_t v :
             {static_cast<std::uint64_t>(s.st_mtim.tv_sec), static_cast<std::uint64_t>(s.st_mtim.tv_nsec),
              static_cast<std::uint64_t>(s.st_size)})
            h = (h ^ v) * 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

class FileLock {
public:
    explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_CREAT | O_RDWR, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + path.string());
    }
    ~FileLock() {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// The marker of a directory that made_once finished.
inline constexpr const char* MADE_MARK = ".done";

// A directory of the build's e2e-cases/ filled by `fill` once per build, whichever test process gets
// there first (ctest starts every test in its own process); later processes wait for it and find it
// finished. Directories of earlier builds are removed. Tests only read it.
inline fs::path made_once(const std::string& name, const CaseEdit& fill) {
    const fs::path root = fs::path(VELKAR_BIN_DIR).parent_path() / "e2e-cases";
    fs::create_directories(root);
    const std::string stamp = build_stamp();
    const fs::path dir = root / (name + "-" + stamp);
    FileLock lock(root / (name + ".lock"));
    if (!fs::exists(dir / MADE_MARK)) {
        // Those of earlier builds: the name, "-" and a 16-digit stamp exactly, so that the directories
        // of another name that begins with this one ("nesting-NCP-text") are left alone.
        for (const auto& e : fs::directory_iterator(root)) {
            const std::string other = e.path().filename().string();
            if (e.is_directory() && other.size() == name.size() + 1 + stamp.size() &&
                other.rfind(name + "-", 0) == 0 &&
                other.find_first_not_of("0123456789abcdef", name.size() + 1) == std::string::npos)
                fs::remove_all(e.path());
        }
        fs::create_directories(dir);
        fill(dir);
        write_lines((dir / MADE_MARK).string(), {});
    }
    return dir;
}

// The case velkar-mkcase writes with these options, generated once per build: most tests start from
// one of a few cases, and the generator takes seconds where a copy takes a fraction of one.
inline fs::path generated_case(const std::string& mkcase_args) {
    std::string name = "generated" + mkcase_args;
    std::replace(name.begin(), name.end(), ' ', '_');
    return made_once(name, [&](const fs::path& dir) {
        const ProgramRun made = run_program("velkar-mkcase", dir.string(), ". " + mkcase_args);
        if (made.status != 0)
            throw std::runtime_error("velkar-mkcase " + mkcase_args + ": " + made.err);
    });
}

// The case of these options copied into dir, then edit applied.
inline void make_case(const fs::path& dir, const std::string& mkcase_args, const CaseEdit& edit = {}) {
    const fs::path made = generated_case(mkcase_args);
    for (const auto& e : fs::directory_iterator(made))
        if (e.path().filename() != MADE_MARK)
            fs::copy(e.path(), dir / e.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (edit)
        edit(dir);
}

// A case generated and run once per build (see made_once); tests only read it.
struct SharedRun {
    fs::path dir;
    ProgramRun run;
    std::string file(const std::string& name) const { return (dir / name).string(); }
};

// `run` false: the case only, for tests that copy it and break the copy.
inline SharedRun shared_run(const std::string& name, const std::string& mkcase_args,
                            const CaseEdit& edit = {}, bool run = true) {
    SharedRun r{made_once(name,
                          [&](const fs::path& dir) {
                              make_case(dir, mkcase_args, edit);
                              ProgramRun result;
                              if (run)
                                  result = run_velkar(dir);
                              write_lines((dir / ".out").string(), {result.out});
                              write_lines((dir / ".err").string(), {result.err});
                              write_lines((dir / ".status").string(), {std::to_string(result.status)});
                          }),
                {}};
    auto strip_newline = [](std::string s) { return s.empty() ? s : s.substr(0, s.size() - 1); };
    r.run.out = strip_newline(read_text_file(r.file(".out")));
    r.run.err = strip_newline(read_text_file(r.file(".err")));
    r.run.status = std::stoi(read_text_file(r.file(".status")));
    return r;
}

// The inputs of a case (control files, list file, ./input/) put into dir, to be changed there: the
// forcing files copied, the surface data sets linked to (a test may remove a link, never change a file).
inline void copy_inputs(const fs::path& from, const fs::path& dir) {
    for (const char* f : {"VKRing.ctr", "ZEBgrd.ctr", "LSCfil.dat"})
        fs::copy_file(from / f, dir / f);
    for (const auto& e : fs::recursive_directory_iterator(from / "input")) {
        const fs::path to = dir / fs::relative(e.path(), from);
        if (e.is_directory()) {
            fs::create_directories(to);
        } else if (e.path().parent_path().filename() == "LSC") {
            fs::copy_file(e.path(), to);
        } else {
            fs::create_symlink(fs::absolute(e.path()), to);
        }
    }
}

// The bytes of a written file without the creation time that a netCDF file's "history" ends with
// ("libZN (date) - " and the 24 characters of the local time).
inline std::string without_creation_time(std::string bytes) {
    const std::size_t lib = bytes.find("libZN (");
    const std::size_t at = lib == std::string::npos ? lib : bytes.find(") - ", lib);
    if (at != std::string::npos)
        bytes.replace(at + 4, 24, 24, '*');
    return bytes;
}

// Every regular file below dir, by its path relative to dir, with its bytes.
inline std::map<std::string, std::string> files_below(const fs::path& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        all[fs::relative(e.path(), dir).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

// A run that ended normally: status 0, nothing on standard error, the end banner, and VKR.OK holding
// ok_line when one is given.
inline void expect_normal_end(const SharedRun& r, const std::string& ok_line = {}) {
    ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
    EXPECT_EQ(r.run.err, "");
    EXPECT_NE(r.run.out.find("END    OF    V  E  L  K  A  R"), std::string::npos);
    ASSERT_TRUE(fs::exists(r.file("VKR.OK")));
    if (!ok_line.empty()) {
        EXPECT_EQ(read_text_file(r.file("VKR.OK")), ok_line);
    }
}

// --- Reading the run back ------------------------------------------------------------------------

// Positions of the markers in text, each searched after the previous one; npos where one is missing.
inline std::string first_missing_in_order(const std::string& text, const std::vector<std::string>& markers) {
    std::size_t at = 0;
    for (const std::string& m : markers) {
        const std::size_t p = text.find(m, at);
        if (p == std::string::npos)
            return m;
        at = p + m.size();
    }
    return {};
}

inline std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}

// The value of type T that starts `byte` bytes into a record.
template <typename T> T word_at_byte(const std::string& rec, std::size_t byte) {
    if (byte + sizeof(T) > rec.size())
        throw std::out_of_range("a word at byte " + std::to_string(byte) + " of a record of " +
                                std::to_string(rec.size()) + " bytes");
    T v{};
    std::memcpy(&v, rec.data() + byte, sizeof(T));
    return v;
}
template <typename T> T word(const std::string& rec, std::size_t index) {
    return word_at_byte<T>(rec, index * sizeof(T));
}

// Value (i, j[, k]) of a float field of extents (ni, nj, ...) that starts `offset` values into rec.
inline float at(const std::string& rec, int i, int j, int k = 1, int ni = NX, int nj = NY,
                std::size_t offset = 0) {
    const std::size_t n =
        offset + static_cast<std::size_t>(i - 1) +
        static_cast<std::size_t>(ni) * (static_cast<std::size_t>(j - 1) +
                                        static_cast<std::size_t>(nj) * static_cast<std::size_t>(k - 1));
    return word<float>(rec, n);
}

// The date words (year, month, day, hour) and jdh_LB of a series date record; the initial state's date
// record has no jdh_LB (16 bytes), which then reads -1.
struct DateRecord {
    int year, month, day, hour, jdh;
};
inline DateRecord date_record(const std::string& rec) {
    const int jdh = rec.size() >= 5 * sizeof(int) ? word<int>(rec, 4) : -1;
    return {word<int>(rec, 0), word<int>(rec, 1), word<int>(rec, 2), word<int>(rec, 3), jdh};
}

// The nested-model files of a run that stopped (the domain file, the initial state and the series) hold
// `dates` whole groups of consecutive dates, none marked as the last one; the initial state is whole once
// a date was written. dates < 0: whatever number there is; 0: none of the files is there.
inline void expect_whole_groups(const fs::path& dir, int dates) {
    if (dates == 0) {
        for (const char* f :
             {"ZEBdom.dat", "ZEBdyn.DAT", "ZEBsol.DAT", "ZEBlbc.DAT", "ZEBubc.DAT", "ZEBsic.DAT"})
            EXPECT_FALSE(fs::exists(dir / f)) << f;
        return;
    }
    const auto lbc = read_records((dir / "ZEBlbc.DAT").string());
    const int n = dates < 0 ? static_cast<int>(lbc.size() / LBC_GROUP.size()) : dates;
    EXPECT_EQ(lengths(read_records((dir / "ZEBdyn.DAT").string())), DYN_LENGTHS);
    EXPECT_EQ(lengths(read_records((dir / "ZEBsol.DAT").string())), SOL_LENGTHS);
    EXPECT_EQ(lengths(lbc), repeated(LBC_GROUP, n));
    EXPECT_EQ(lengths(read_records((dir / "ZEBubc.DAT").string())), repeated(UBC_GROUP, n));
    const auto sic = read_records((dir / "ZEBsic.DAT").string());
    EXPECT_EQ(lengths(sic), repeated(SIC_GROUP, n));
    for (int d = 0; d < n && static_cast<std::size_t>(2 * d) < sic.size(); ++d) {
        const DateRecord w = date_record(sic[2 * static_cast<std::size_t>(d)]);
        EXPECT_EQ(std::vector<int>({w.day, w.hour, w.jdh}),
                  std::vector<int>({1 + d * STEP_HOURS / 24, d * STEP_HOURS % 24, STEP_HOURS}))
            << "date " << d + 1;
    }
}

// A titled block of ZEBdom.dat: the n values after the line holding exactly the title.
inline std::vector<double> dom_block(const std::vector<std::string>& lines, const std::string& title,
                                     std::size_t n) {
    std::vector<double> v;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (lines[l] != title)
            continue;
        for (std::size_t m = l + 1; m < lines.size() && v.size() < n; ++m)
            for (double x : line_values(lines[m]))
                v.push_back(x);
        break;
    }
    return v;
}

// Longitudes, latitudes, topography and surface types of the nested points, from the domain file.
struct NestedGrid {
    std::vector<double> lon, lat, sh, sol;
    double lon_at(int i, int j) const { return lon[static_cast<std::size_t>(i - 1 + NX * (j - 1))]; }
    double lat_at(int i, int j) const { return lat[static_cast<std::size_t>(i - 1 + NX * (j - 1))]; }
    double sh_at(int i, int j) const { return sh[static_cast<std::size_t>(i - 1 + NX * (j - 1))]; }
    bool water_at(int i, int j) const { return sol[static_cast<std::size_t>(i - 1 + NX * (j - 1))] <= 2.0; }
};
inline NestedGrid nested_grid(const std::string& zebdom) {
    const std::vector<std::string> lines = read_lines(zebdom);
    const std::size_t n = NX * NY;
    return {dom_block(lines, " LONGITUDE", n), dom_block(lines, " LATITUDE", n),
            dom_block(lines, " TOPOGRAPHY", n), dom_block(lines, " SOIL TYPES", n)};
}

// The class slots of the nested points, from ZEBsvt.DAT (records 8 to 11): class, share (%), leaf area
// and green-leaf fraction of slot k.
struct ClassSlots {
    std::vector<std::string> rec;
    explicit ClassSlots(const std::string& path) : rec(read_records(path)) {}
    int svt(int i, int j, int k) const { return word<int>(rec.at(7), index(i, j, k)); }
    float srf(int i, int j, int k) const { return word<float>(rec.at(8), index(i, j, k)); }
    float lai(int i, int j, int k) const { return word<float>(rec.at(9), index(i, j, k)); }
    float glf(int i, int j, int k) const { return word<float>(rec.at(10), index(i, j, k)); }
    static std::size_t index(int i, int j, int k) {
        return static_cast<std::size_t>(i - 1) + NX * static_cast<std::size_t>(j - 1) +
               static_cast<std::size_t>(NX) * NY * static_cast<std::size_t>(k - 1);
    }
};

// Eastward and northward wind components turned onto the grid axes at point (i, j) of a grid of spacing
// dx metres, from the centred differences of the grid's longitudes and latitudes (one-sided points at the
// edges use their inner neighbour's geometry); the turn keeps the local map scale.
inline std::pair<double, double> to_grid_axes(const NestedGrid& g, int i, int j, double dx, double u,
                                              double v) {
    const int ig = std::clamp(i, 2, NX - 1), jg = std::clamp(j, 2, NY - 1);
    const double dlon_x = g.lon_at(ig + 1, jg) - g.lon_at(ig - 1, jg),
                 dlat_x = g.lat_at(ig + 1, jg) - g.lat_at(ig - 1, jg);
    const double dlon_y = g.lon_at(ig, jg + 1) - g.lon_at(ig, jg - 1),
                 dlat_y = g.lat_at(ig, jg + 1) - g.lat_at(ig, jg - 1);
    const double a = 111198.92, c = std::cos(g.lat_at(ig, jg) * 0.017453292);
    return {a * (dlat_y / (2 * dx)) * u - a * c * (dlon_y / (2 * dx)) * v,
            a * c * (dlon_x / (2 * dx)) * v - a * (dlat_x / (2 * dx)) * u};
}

// --- The analytic atmosphere of the generated forcing --------------------------------------------
// The formulas of the case generator's forcing files (tools/mkcase_forcing.cpp), in double precision:
// lon, lat in degrees, t hours since the run's start 2000-01-01 00h, p in kPa.
namespace analytic {

using std::numbers::pi;
constexpr double G = 9.81, R = 287.0, LAPSE = 0.0065;

inline double gauss(double a, double sa, double b, double sb) {
    return std::exp(-(a / sa) * (a / sa) - (b / sb) * (b / sb));
}
inline bool land(double lon, double lat) {
    return lon > -9.0 + 4.0 * std::sin((lat - 36.0) * pi / 30.0) &&
           lat > 36.0 + 3.0 * std::sin(lon * pi / 20.0);
}
// Land (or sea) everywhere within `margin` degrees: forcing values there are not mixed with the other's.
inline bool all_of_box(double lon, double lat, double margin, bool is_land) {
    for (double a = -margin; a <= margin; a += margin / 4.0)
        for (double b = -margin; b <= margin; b += margin / 4.0)
            if (land(lon + a, lat + b) != is_land)
                return false;
    return true;
}
inline bool open_sea(double lon, double lat, double margin) {
    return all_of_box(lon, lat, margin, false);
}
inline bool land_box(double lon, double lat, double margin) {
    return all_of_box(lon, lat, margin, true);
}
inline double low_centre(double t) {
    return -30.0 + 10.0 * t / 24.0;
}
// Sea-level (at sea: surface) pressure, kPa.
inline double sea_level_pressure(double lon, double lat, double t) {
    return 0.001 * (101300.0 + 800.0 * std::cos((lat - 35.0) * pi / 30.0) -
                    2200.0 * gauss(lon - low_centre(t), 12.0, lat - 58.0, 6.0));
}
inline double sea_temperature_T0(double lat) {
    return 281.0 - 0.75 * (lat - 45.0);
} // K, at sea
inline double sst(double lat) {
    return std::max(271.4, 290.0 - 0.45 * (lat - 30.0));
}
inline double sea_ice(double lat) {
    return lat > 64.0 ? std::min(1.0, (lat - 64.0) / 3.0) : 0.0;
}
// Skin temperature at sea, K: the SST, colder under ice.
inline double sea_skin(double lat) {
    const double ci = sea_ice(lat);
    return ci > 0.0 ? std::min(sst(lat), 271.35 - 2.0 * ci) : sst(lat);
}
// Temperature at pressure p over the sea, K.
inline double temperature(double lon, double lat, double t, double p) {
    const double P0 = sea_level_pressure(lon, lat, t);
    return std::max(sea_temperature_T0(lat) * std::pow(p / P0, R * LAPSE / G), 216.65);
}
inline double wind_speed(double lon, double lat, double t, double p) {
    const double ps = sea_level_pressure(lon, lat, t);
    const double jet =
        40.0 * std::exp(-std::pow((p - 25.0) / 10.0, 2.0)) * std::exp(-std::pow((lat - 48.0) / 8.0, 2.0));
    const double u = (8.0 + jet) * (0.4 + 0.6 * std::min(1.0, (ps - p) / 10.0));
    const double v = 5.0 * std::sin((lon - low_centre(t)) * pi / 25.0) * std::cos((lat - 48.0) * pi / 50.0) *
                     (0.6 + 0.4 * std::exp(-std::pow((p - 30.0) / 15.0, 2.0)));
    return std::hypot(u, v);
}
inline double qsat(double T, double p) {
    const double a = 0.0036608581 - 1.0 / T;
    const double es = T >= 273.16 ? 6.1078 * std::exp(5.138 * std::log(273.16 / T)) * std::exp(6827.0 * a)
                                  : 6.107 * std::exp(6150.0 * a);
    return 0.622 * es / (10.0 * p - 0.378 * es);
}
inline double relative_humidity(double lon, double lat, double t, double p) {
    const double ps = sea_level_pressure(lon, lat, t);
    return 0.2 + 0.65 * std::exp(-std::pow((ps - p) / 12.0, 2.0));
}
inline double humidity(double lon, double lat, double t, double p) {
    return relative_humidity(lon, lat, t, p) * qsat(temperature(lon, lat, t, p), p);
}
// Cloud liquid water and cloud ice of the ER5 files together, kg/kg.
inline double cloud_water(double lon, double lat, double t, double p) {
    const double rh = relative_humidity(lon, lat, t, p);
    return rh > 0.75 ? (rh - 0.75) * qsat(temperature(lon, lat, t, p), p) : 0.0;
}

// Pressures (kPa) of the forcing levels, top first, over a surface of ps kPa: the 17 pressure levels of
// NCP, or the 40 hybrid levels of ER5 (eta_k = 0.0015 + 0.9935 (k/40)^1.4, b = eta ((eta - 0.2)/0.795)^1.5
// above eta 0.2, p = 100 (eta - b) + b ps).
inline std::vector<double> forcing_levels(const std::string& forcing, double ps) {
    if (forcing == "NCP")
        return {1, 2, 3, 5, 7, 10, 15, 20, 25, 30, 40, 50, 60, 70, 85, 92.5, 100};
    std::vector<double> p;
    for (int k = 1; k <= 40; ++k) {
        const double eta = 0.0015 + 0.9935 * std::pow(k / 40.0, 1.4);
        const double b = eta > 0.2 ? eta * std::pow((eta - 0.2) / 0.795, 1.5) : 0.0;
        p.push_back(100.0 * (eta - b) + b * ps);
    }
    return p;
}

// The coordinate in which columns are interpolated vertically: ln p, bent near the surface so that the
// surface lies at 0.
inline double vertical_coordinate(double p, double ps) {
    const double c = p > ps - 20.0 ? ((105.0 - ps) / 105.0) * std::pow((p - ps + 20.0) / 20.0, 2.0) : 0.0;
    return std::log(p / 105.0 + c);
}

// What the nesting makes of the forcing column at a sea point on a nested level of pressure p: the
// forcing levels' values and the surface (no wind, the lowest level's potential temperature and
// humidity), interpolated linearly in the vertical coordinate; humidity with the forcing's 1.5 % added,
// at least the interpolated relative humidity at the nested temperature, and at least 1e-5 kg/kg. The
// lowest pressure level of NCP is taken to lie at the surface: its values stand there, and its
// potential and relative humidity are those of its temperature and humidity at the surface pressure.
// With `cloud` (CLDqv on a forcing that carries cloud water) the forcing's cloud water and ice join its
// humidity before the 1.5 % and the relative humidity.
struct NestedValues {
    double theta, u, v, q; // K, m/s east and north, kg/kg
};
inline NestedValues nested_column_value(const std::string& forcing, double lon, double lat, double t,
                                        double p, bool cloud = false) {
    const double ps = sea_level_pressure(lon, lat, t);
    struct Level {
        double x, theta, u, v, q, rh;
    };
    std::vector<Level> col;
    const std::vector<double> levels = forcing_levels(forcing, ps);
    for (const double pk : levels) {
        const double T = temperature(lon, lat, t, pk);
        const double jet = 40.0 * std::exp(-std::pow((pk - 25.0) / 10.0, 2.0)) *
                           std::exp(-std::pow((lat - 48.0) / 8.0, 2.0));
        const double u = (8.0 + jet) * (0.4 + 0.6 * std::min(1.0, (ps - pk) / 10.0));
        const double v = 5.0 * std::sin((lon - low_centre(t)) * pi / 25.0) *
                         std::cos((lat - 48.0) * pi / 50.0) *
                         (0.6 + 0.4 * std::exp(-std::pow((pk - 30.0) / 15.0, 2.0)));
        const double q = 1.015 * (humidity(lon, lat, t, pk) + (cloud ? cloud_water(lon, lat, t, pk) : 0.0));
        const double at = forcing == "NCP" && pk == levels.back() ? ps : pk;
        col.push_back(
            {vertical_coordinate(at, ps), T * std::pow(100.0 / at, 0.28586), u, v, q, q / qsat(T, at)});
    }
    Level surface = col.back();
    surface.x = 0.0;
    surface.u = surface.v = 0.0;
    col.push_back(surface);

    const double x = vertical_coordinate(p, ps);
    Level r = x <= col.front().x ? col.front() : col.back();
    for (std::size_t k = 1; k < col.size(); ++k) {
        if (x < col[k - 1].x || x > col[k].x)
            continue;
        const double w = (x - col[k - 1].x) / (col[k].x - col[k - 1].x);
        auto mix = [&](double Level::*f) { return col[k - 1].*f + w * (col[k].*f - col[k - 1].*f); };
        r = {x, mix(&Level::theta), mix(&Level::u), mix(&Level::v), mix(&Level::q), mix(&Level::rh)};
        break;
    }
    const double T = r.theta * std::pow(p / 100.0, 0.28586);
    return {r.theta, r.u, r.v, std::max({r.q, r.rh * qsat(T, p), 1.0e-5})};
}

} // namespace analytic

// Nested water points at sea level (below 1 m) over the forcing's open sea, away from its land by
// `margin` degrees and from the low's centre (whose surface pressure falls below the lowest pressure levels),
// taken every `every`-th in storage order.
struct Point {
    int i, j;
    double lon, lat;
};
inline std::vector<Point> sea_points(const NestedGrid& g, double margin, int every, bool with_ice) {
    std::vector<Point> pts;
    int n = 0;
    for (int j = 1; j <= NY; ++j)
        for (int i = 1; i <= NX; ++i) {
            const double lon = g.lon_at(i, j), lat = g.lat_at(i, j);
            if (!g.water_at(i, j) || std::fabs(g.sh_at(i, j)) >= 1.0 || !analytic::open_sea(lon, lat, margin))
                continue;
            if ((analytic::sea_ice(lat) > 0.0) != with_ice)
                continue;
            if (with_ice ? lat < 64.5 : lat > 63.0 || analytic::sea_level_pressure(lon, lat, 48.0) < 101.0)
                continue;
            if (n++ % every == 0)
                pts.push_back({i, j, lon, lat});
        }
    return pts;
}

// --- Changing a forcing file ----------------------------------------------------------------------

inline void nc_check(int status, const std::string& what) {
    if (status != NC_NOERR)
        throw std::runtime_error(what + ": " + nc_strerror(status));
}

using test::PackedCopy;
using test::PackForm;
using test::ShortPacking;

// Copies the netCDF file `from` into `to` (64-bit offset format) keeping only the first `records`
// records, with the float variables named in `packed` stored as reanalysis downloads store them.
inline void copy_forcing(const std::string& from, const std::string& to, std::size_t records,
                         const std::vector<std::string>& packed = {}) {
    test::copy_netcdf(from, to, {.records = records, .form = PackForm::reanalysis, .packed = packed});
}

// Writes value at (i, j) (from 1, in the file's lon and lat order) of record `rec` (from 1) of a 2-D
// field of a forcing file.
inline void put_forcing_value(const std::string& path, const std::string& var, int rec, int i, int j,
                              float value) {
    int id = -1, v = -1;
    nc_check(nc_open(path.c_str(), NC_WRITE, &id), path);
    nc_check(nc_inq_varid(id, var.c_str(), &v), path + " " + var);
    const std::size_t index[3] = {static_cast<std::size_t>(rec - 1), static_cast<std::size_t>(j - 1),
                                  static_cast<std::size_t>(i - 1)};
    nc_check(nc_put_var1_float(id, v, index, &value), path + " " + var);
    nc_check(nc_close(id), path);
}

} // namespace velkar::test::e2e
