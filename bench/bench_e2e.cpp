// End-to-end timing of one nesting date on the full 1200 x 167 x 40 ERA5 window, against the floor of
// that date: the time the netCDF library alone takes to read the same fields from the same file.
//
// The case is generated once in a temporary directory with velkar-mkcase (ERA5 forcing, two days, nine
// 6-hourly records) and velkar runs on it as a batch script runs it, twice: over one date and over nine.
// The difference of the two wall times, divided by eight, is the time of one date (file choice, reading,
// interpolation, vertical step, boundary records) without the run's fixed costs (start-up, surface data
// sets, the boundary filter's read of the first date, the initial state). The reading floor is a plain
// nc_get_vara_float loop over the fields and levels the per-date interpolation reads, on one record: the
// surface fields by the forcing's names, then the level loop's reads from the plan the program itself
// makes of them (cloud water and ice included when the case's control file sets CLDqv).
// Both are the best of their repetitions, the least disturbed by other work on the machine. The
// benchmark prints "per-date ratio: X" and the peak memory (ru_maxrss) of the nine-date run.
//
// Beside it: the same date with bicubic horizontal interpolation (HORint 3) as a ratio to the bilinear
// date, and a peer comparison: CDO's bilinear remap (cdo -P 1 and cdo -P N remapbil, N the machine's
// cores) of the same date's fields from the same file onto the nested grid, a curvilinear grid
// described to CDO point by point from the longitudes and latitudes of velkar's own check file. CDO
// comes from bench/setup.sh (a Debian package); without it the comparison is skipped with a note. The
// machine's load average is printed with the figures. Then the peer table: a date of velkar against a
// date of cdo -P 1 remapbil, both as (9 dates - 1 date) / 8 and the best of three rounds taken in turn,
// on the forcing file as generated and on an uncompressed copy of it (nccopy -d0), on the cores the
// benchmark may run on and on one of them (velkar-bench --cdo prints the table alone).

#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "blocks/state.hpp"
#include "core/text.hpp"
#include "forcing/LSCvar.hpp"
#include "forcing/VKRint.hpp"
#include "forcing/save_forcing.hpp"
#include "fortio/fortio.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/read_ahead.hpp"
#include "side_by_side.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int NI = 1200, NJ = 167, NK = 40; // the ERA5 window of the case
constexpr int LONG_RUN_DATES = 9;           // two days, 6-hourly
constexpr const char* FORCING_CODE = "ER5";
constexpr const char* FORCING_FILE = "input/LSC/ER5_200001.nc";
constexpr std::size_t CLDQV_RECORD = 77; // of the control file
constexpr int PEER_ROUNDS = 3;

fs::path bin_dir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// The generated case, in a scratch directory removed when the benchmark program ends.
class BenchCase {
public:
    BenchCase() : scratch_("velkar-bench"), dir_(scratch_.path()) {
        std::string cmd = "'";
        cmd += (bin_dir() / "velkar-mkcase").string();
        cmd += "' '";
        cmd += dir_.string();
        cmd += "' --forcing ";
        cmd += FORCING_CODE;
        cmd += " --days 2 > /dev/null";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("velkar-mkcase failed: " + cmd);
    }
    const fs::path& dir() const { return dir_; }

    // Run length of the control file (record 22): whole days and hours.
    void set_run_length(int days, int hours) const {
        char rec[32];
        std::snprintf(rec, sizeof rec, "%10d %02d", days, hours);
        set_record(22, rec);
    }
    // Horizontal interpolation order (record 32): 1 bilinear, 3 bicubic.
    void set_horizontal_order(int order) const { set_record(32, std::to_string(order)); }
    // Nested-grid check file switch (record 28).
    void set_check_file(bool on) const { set_record(28, on ? "  T" : "  F"); }
    // The forcing file in the form given: as the generator writes it (deflate and shuffle) or an
    // uncompressed copy (nccopy -d0), made at the first call; both forms are kept beside it.
    void use_forcing(bool uncompressed) const {
        const fs::path file = dir_ / FORCING_FILE;
        const fs::path generated = file.string() + ".generated", plain = file.string() + ".d0";
        if (!fs::exists(generated)) {
            fs::rename(file, generated);
            const std::string cmd = "nccopy -d0 '" + generated.string() + "' '" + plain.string() + "'";
            if (std::system(cmd.c_str()) != 0)
                throw std::runtime_error("nccopy failed: " + cmd);
        }
        fs::remove(file);
        fs::create_hard_link(uncompressed ? plain : generated, file);
    }
    // A logical switch of the control file, read as the program reads it (L4).
    bool logical_record(std::size_t number) const {
        bool on = false;
        if (!velkar::parse_logical_field(std::string_view(records().at(number - 1)).substr(0, 4), on))
            throw std::runtime_error("record " + std::to_string(number) + " of VKRing.ctr is not a logical");
        return on;
    }

private:
    std::vector<std::string> records() const {
        std::vector<std::string> lines;
        std::ifstream in(dir_ / "VKRing.ctr");
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    void set_record(std::size_t number, const std::string& text) const {
        const fs::path ctr = dir_ / "VKRing.ctr";
        std::vector<std::string> lines = records();
        lines.at(number - 1) = text;
        std::ofstream out(ctr);
        for (const std::string& l : lines)
            out << l << '\n';
    }

    velkar::test::ScratchDir scratch_;
    fs::path dir_;
};

const BenchCase& bench_case() {
    static const BenchCase c;
    return c;
}

struct RunResult {
    double seconds;
    long peak_kb; // ru_maxrss of the run
};

fs::path this_velkar() {
    return bin_dir() / "velkar";
}

// The program given (this build's velkar unless another build's) in the case directory, its log
// discarded; wall time and peak memory of that one process.
RunResult run_velkar(const fs::path& dir, const fs::path& velkar = this_velkar()) {
    const std::string program = velkar.string();
    std::fflush(nullptr); // the child must not write out what the benchmark printed before the fork
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout) ||
            !std::freopen("/dev/null", "w", stderr))
            ::_exit(127);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed in " + dir.string());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {s, usage.ru_maxrss};
}

void nc_check(int status, const char* what) {
    if (status != NC_NOERR)
        throw std::runtime_error(std::string(what) + ": " + nc_strerror(status));
}

// The reads of one date of the case, as the per-date interpolation makes them on a regular forcing grid:
// the surface fields (surface height, pressure, sea ice, skin temperature, SST, deep temperature) and the
// lowest temperature, then the level loop's reads as the program plans them.
std::vector<velkar::PlannedRead> date_reads(const BenchCase& c) {
    auto st = std::make_unique<velkar::State>();
    velkar::ForcingNames& n = st->saved.get<velkar::SaveForcing>().names;
    const velkar::Text<3> code(FORCING_CODE);
    velkar::lsc_names(velkar::lsc_family(code), code, n);
    st->CLDqv = c.logical_record(CLDQV_RECORD);
    st->LSCni = NI;
    st->LSCnj = NJ;
    st->LSCnk = NK;
    st->LSCtim = 1; // each floor read takes a record of its own
    std::vector<velkar::PlannedRead> reads;
    for (const velkar::Text<7>* t : {&n.NAM_SH, &n.NAM_SP, &n.NAMSIC, &n.NAMST1, &n.NAMSST, &n.NAMST2})
        reads.push_back(velkar::lsc_planned_read(*st, *t, 1));
    reads.push_back(velkar::lsc_planned_read(*st, n.NAM__T, NK));
    const std::vector<velkar::PlannedRead> levels = velkar::vkrint_level_plan(*st);
    reads.insert(reads.end(), levels.begin(), levels.end());
    return reads;
}

const std::vector<velkar::PlannedRead>& the_date_reads() {
    static const std::vector<velkar::PlannedRead> reads = date_reads(bench_case());
    return reads;
}

// The date's reads on one record (from 0) of the file, timed.
double read_date_fields(const fs::path& file, std::size_t record) {
    const std::vector<velkar::PlannedRead>& reads = the_date_reads();
    std::vector<float> plane(static_cast<std::size_t>(NI) * NJ);
    const auto t0 = std::chrono::steady_clock::now();
    int id = -1;
    nc_check(nc_open(file.c_str(), NC_NOWRITE, &id), "open");
    for (const velkar::PlannedRead& r : reads) {
        const std::string name(velkar::cut(r.name));
        int v = -1, nd = 0;
        nc_check(nc_inq_varid(id, name.c_str(), &v), name.c_str());
        nc_check(nc_inq_varndims(id, v, &nd), name.c_str());
        const auto ni = static_cast<std::size_t>(r.Ni), nj = static_cast<std::size_t>(r.Nj);
        const std::size_t start3[] = {record, 0, 0}, count3[] = {1, nj, ni};
        const std::size_t start4[] = {record, static_cast<std::size_t>(r.level - 1), 0, 0},
                          count4[] = {1, 1, nj, ni};
        nc_check(nc_get_vara_float(id, v, nd == 3 ? start3 : start4, nd == 3 ? count3 : count4, plane.data()),
                 name.c_str());
    }
    nc_check(nc_close(id), "close");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The names of the fields the date reads, each once, comma-separated.
std::string date_field_names() {
    std::vector<std::string> names;
    for (const velkar::PlannedRead& r : the_date_reads()) {
        std::string name(velkar::cut(r.name));
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ",") + n;
    return list;
}

// Best of n reads of the records the long run adds, in turn.
double reading_floor(int n) {
    double best = 1e30;
    for (int r = 0; r < n; ++r) {
        const auto record = 1 + static_cast<std::size_t>(r % (LONG_RUN_DATES - 1));
        best = std::min(best, read_date_fields(bench_case().dir() / FORCING_FILE, record));
    }
    return best;
}

void BM_ReadDateFieldsNetcdf(benchmark::State& bs) {
    const fs::path file = bench_case().dir() / FORCING_FILE;
    std::size_t record = 1;
    for (auto _ : bs) {
        bs.SetIterationTime(read_date_fields(file, record));
        record = record % (LONG_RUN_DATES - 1) + 1;
    }
}
BENCHMARK(BM_ReadDateFieldsNetcdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

struct DateTime {
    double seconds; // one date, without the run's fixed costs
    long peak_kb;   // of the long run
};

// One date of the case with the horizontal interpolation order given: the long run less the short one.
DateTime time_one_date(const BenchCase& c, int order, const fs::path& velkar = this_velkar()) {
    c.set_horizontal_order(order);
    c.set_run_length(0, 0);
    const RunResult one = run_velkar(c.dir(), velkar);
    c.set_run_length((LONG_RUN_DATES - 1) * 6 / 24, 0);
    const RunResult all = run_velkar(c.dir(), velkar);
    c.set_horizontal_order(1);
    return {(all.seconds - one.seconds) / (LONG_RUN_DATES - 1), all.peak_kb};
}

std::string load_average() {
    double load[3] = {0.0, 0.0, 0.0};
    if (::getloadavg(load, 3) != 3)
        return "load average unknown";
    char text[64];
    std::snprintf(text, sizeof text, "load average %.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// Wall time of a shell command, which must succeed.
double time_command(const std::string& cmd) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("command failed: " + cmd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool have_cdo() {
    return std::system("command -v cdo > /dev/null 2>&1") == 0;
}

// A CDO grid description of the nested grid: every point's longitude and latitude, as velkar's check
// file holds them (one date run with the check file on; the case is put back as it was).
fs::path write_cdo_grid(const BenchCase& c) {
    c.set_check_file(true);
    c.set_run_length(0, 0);
    run_velkar(c.dir());
    c.set_check_file(false);
    fs::path check;
    for (const fs::directory_entry& e : fs::directory_iterator(c.dir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("VKR.", 0) == 0 && e.path().extension() == ".nc")
            check = e.path();
    }
    if (check.empty())
        throw std::runtime_error("no check file written in " + c.dir().string());
    int id = -1, lon = -1, lat = -1;
    nc_check(nc_open(check.c_str(), NC_NOWRITE, &id), "open the check file");
    nc_check(nc_inq_varid(id, "LON", &lon), "LON");
    nc_check(nc_inq_varid(id, "LAT", &lat), "LAT");
    int dims[NC_MAX_VAR_DIMS];
    nc_check(nc_inq_vardimid(id, lon, dims), "LON");
    std::size_t ny = 0, nx = 0;
    nc_check(nc_inq_dimlen(id, dims[0], &ny), "LON dimension");
    nc_check(nc_inq_dimlen(id, dims[1], &nx), "LON dimension");
    std::vector<float> x(nx * ny), y(nx * ny);
    nc_check(nc_get_var_float(id, lon, x.data()), "LON");
    nc_check(nc_get_var_float(id, lat, y.data()), "LAT");
    nc_check(nc_close(id), "close the check file");
    fs::remove(check);
    const fs::path grid = c.dir() / "nested_grid.cdo";
    std::FILE* f = std::fopen(grid.c_str(), "w");
    if (!f)
        throw std::runtime_error("cannot write " + grid.string());
    std::fprintf(f, "gridtype = curvilinear\ngridsize = %zu\nxsize = %zu\nysize = %zu\n", nx * ny, nx, ny);
    std::fprintf(f, "xunits = degrees_east\nyunits = degrees_north\nxvals =");
    for (std::size_t k = 0; k < x.size(); ++k)
        std::fprintf(f, "%s%.9g", k % 8 == 0 ? "\n" : " ", x[k]);
    std::fprintf(f, "\nyvals =");
    for (std::size_t k = 0; k < y.size(); ++k)
        std::fprintf(f, "%s%.9g", k % 8 == 0 ? "\n" : " ", y[k]);
    std::fprintf(f, "\n");
    std::fclose(f);
    return grid;
}

// CDO's bilinear remap, with the threads given, of the records `steps` (CDO's timestep list) of the
// fields read by the reading floor onto the nested grid, timed.
double cdo_remap_steps(const BenchCase& c, const fs::path& grid, int threads, const std::string& steps) {
    const fs::path in = c.dir() / FORCING_FILE, out = c.dir() / "cdo_remapbil.nc";
    const std::string cmd = "cdo -s -O -P " + std::to_string(threads) + " remapbil,'" + grid.string() +
                            "' -selname," + date_field_names() + " -seltimestep," + steps + " '" +
                            in.string() + "' '" + out.string() + "' > /dev/null 2>&1";
    const double s = time_command(cmd);
    fs::remove(out);
    return s;
}

// Best of n runs of CDO's bilinear remap of one record's fields.
double cdo_remap(const BenchCase& c, const fs::path& grid, int threads, int n) {
    double best = 1e30;
    for (int r = 0; r < n; ++r)
        best = std::min(best, cdo_remap_steps(c, grid, threads, "2"));
    return best;
}

// While it lives, this thread (and so every program it starts) runs on one of the cores it had: the
// last of them.
class OnOneCore {
public:
    OnOneCore() {
        CPU_ZERO(&had_);
        if (::sched_getaffinity(0, sizeof had_, &had_) != 0)
            throw std::runtime_error("sched_getaffinity failed");
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &had_))
                last = cpu;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(last, &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0)
            throw std::runtime_error("sched_setaffinity failed");
        core_ = last;
    }
    ~OnOneCore() { ::sched_setaffinity(0, sizeof had_, &had_); }
    OnOneCore(const OnOneCore&) = delete;
    OnOneCore& operator=(const OnOneCore&) = delete;
    int core() const { return core_; }

private:
    cpu_set_t had_;
    int core_ = -1;
};

int cores_of_this_process() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

// One row of the peer table: a date of velkar and of cdo -P 1, each as (9 dates - 1 date) / 8, the
// best of the rounds, taken in turn.
struct PeerRow {
    double velkar = 1e30, cdo = 1e30;
};

PeerRow peer_row(const BenchCase& c, const fs::path& grid, const fs::path& velkar, int rounds) {
    PeerRow row;
    for (int r = 0; r < rounds; ++r) {
        row.velkar = std::min(row.velkar, time_one_date(c, 1, velkar).seconds);
        const double one = cdo_remap_steps(c, grid, 1, "1");
        const double all = cdo_remap_steps(c, grid, 1, "1/" + std::to_string(LONG_RUN_DATES));
        row.cdo = std::min(row.cdo, (all - one) / (LONG_RUN_DATES - 1));
    }
    return row;
}

void print_peer_row(const char* cores, const char* form, const PeerRow& row) {
    std::printf("| %s, forcing %s | %.3f s | %.3f s | %.2f |\n", cores, form, row.velkar, row.cdo,
                row.velkar / row.cdo);
}

void print_peer_table(const fs::path& velkar, int rounds) {
    const BenchCase& c = bench_case();
    if (!have_cdo()) {
        std::printf("peer table skipped: cdo is not installed (bench/setup.sh installs it)\n");
        return;
    }
    const fs::path grid = write_cdo_grid(c);
    std::printf("%s against cdo -P 1 remapbil, per date = (%d dates - 1 date) / %d, best of %d rounds, %s\n",
                velkar.c_str(), LONG_RUN_DATES, LONG_RUN_DATES - 1, rounds, load_average().c_str());
    std::printf("| | velkar per date | cdo -P 1 per date | velkar / cdo |\n|---|---|---|---|\n");
    const int cores = cores_of_this_process();
    const std::string all = std::to_string(cores) + (cores == 1 ? " core" : " cores");
    for (const bool plain : {true, false}) {
        c.use_forcing(plain);
        print_peer_row(all.c_str(), plain ? "uncompressed" : "as generated",
                       peer_row(c, grid, velkar, rounds));
        std::fflush(stdout);
    }
    {
        const OnOneCore one;
        const std::string label = "1 core (" + std::to_string(one.core()) + ")";
        for (const bool plain : {true, false}) {
            c.use_forcing(plain);
            print_peer_row(label.c_str(), plain ? "uncompressed" : "as generated",
                           peer_row(c, grid, velkar, rounds));
            std::fflush(stdout);
        }
    }
    c.use_forcing(false);
    std::printf("%s\n", load_average().c_str());
    std::fflush(stdout);
}

void peer_comparison(const BenchCase& c, double velkar_date) {
    if (!have_cdo()) {
        std::printf("peer comparison skipped: cdo is not installed (bench/setup.sh installs it)\n");
        return;
    }
    const fs::path grid = write_cdo_grid(c);
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const double one = cdo_remap(c, grid, 1, 3);
    const double many = cdo_remap(c, grid, cores, 3);
    std::printf("velkar date / cdo -P 1 remapbil: %.2f (cdo %.3f s)\n", velkar_date / one, one);
    std::printf("velkar date / cdo -P %d remapbil: %.2f (cdo %.3f s)\n", cores, velkar_date / many, many);
    print_peer_table(this_velkar(), PEER_ROUNDS);
}

void BM_NestingDateFullWindow(benchmark::State& bs) {
    const BenchCase& c = bench_case();
    double per_date = 1e30, bicubic_date = 1e30; // the best iteration
    long peak_kb = 0;
    for (auto _ : bs) {
        const DateTime bil = time_one_date(c, 1);
        const DateTime bic = time_one_date(c, 3);
        per_date = std::min(per_date, bil.seconds);
        bicubic_date = std::min(bicubic_date, bic.seconds);
        peak_kb = std::max({peak_kb, bil.peak_kb, bic.peak_kb});
        bs.SetIterationTime(bil.seconds);
    }
    const double floor = reading_floor(2 * (LONG_RUN_DATES - 1));
    bs.counters["read_ms"] = floor * 1e3;
    bs.counters["ratio"] = per_date / floor;
    bs.counters["bic_bil"] = bicubic_date / per_date;
    bs.counters["peak_MiB"] = static_cast<double>(peak_kb) / 1024.0;
    std::printf("per-date ratio: %.2f (one date %.3f s, reading its fields %.3f s); "
                "bicubic/bilinear ratio: %.2f (bicubic date %.3f s)\n",
                per_date / floor, per_date, floor, bicubic_date / per_date, bicubic_date);
    std::printf("peak memory of the nesting run: %.1f MiB (ru_maxrss)\n",
                static_cast<double>(peak_kb) / 1024.0);
    peer_comparison(c, per_date);
    std::printf("%s\n", load_average().c_str());
    std::fflush(stdout);
}
BENCHMARK(BM_NestingDateFullWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// The times of one build, a figure a round.
struct BuildTimes {
    std::vector<double> date, bicubic;
};

void print_ratio(const char* what, const std::vector<double>& now, const std::vector<double>& older) {
    std::printf("%s: median %.3f s against %.3f s, ratio %.3f; best %.3f s against %.3f s, ratio %.3f\n",
                what, median(now), median(older), median(now) / median(older), best(now), best(older),
                best(now) / best(older));
}

} // namespace

int side_by_side(const std::string& older, int rounds) {
    const fs::path programs[2] = {this_velkar(), fs::path(older)};
    if (::access(programs[1].c_str(), X_OK) != 0)
        throw std::runtime_error("no program to run at " + older);
    const BenchCase& c = bench_case();
    std::printf("side by side, %d rounds in turn: this build's %s against %s\n", rounds, programs[0].c_str(),
                programs[1].c_str());
    BuildTimes t[2];
    for (int r = 0; r < rounds; ++r) {
        // A round starts with the build the round before ended with, so that a drift of the machine's
        // load falls on both alike.
        for (const int order : {1, 3}) {
            for (int k = 0; k < 2; ++k) {
                const int b = (r + k) % 2;
                (order == 1 ? t[b].date : t[b].bicubic)
                    .push_back(time_one_date(c, order, programs[b]).seconds);
            }
        }
        std::printf("round %d: one date %.3f s against %.3f s, bicubic date %.3f s against %.3f s\n", r + 1,
                    t[0].date.back(), t[1].date.back(), t[0].bicubic.back(), t[1].bicubic.back());
        std::fflush(stdout);
    }
    print_ratio("one date", t[0].date, t[1].date);
    print_ratio("bicubic date", t[0].bicubic, t[1].bicubic);
    const double floor = reading_floor(2 * (LONG_RUN_DATES - 1));
    std::printf("per-date ratio to reading its fields (%.3f s), of the medians: %.2f against %.2f\n", floor,
                median(t[0].date) / floor, median(t[1].date) / floor);
    std::printf("%s\n", load_average().c_str());
    std::fflush(stdout);
    return 0;
}

int peer_table(const std::string& velkar, int rounds) {
    const fs::path program = velkar.empty() ? this_velkar() : fs::path(velkar);
    if (::access(program.c_str(), X_OK) != 0)
        throw std::runtime_error("no program to run at " + program.string());
    print_peer_table(program, rounds);
    return 0;
}
