// End-to-end timing of one nesting date on the full 1200 x 167 x 40 ERA5 window, against the floor of
// that date: the time the netCDF library alone takes to read the same fields from the same file.
//
// The case is generated once in a temporary directory with velkar-mkcase (ERA5 forcing, two days, nine
// 6-hourly records) and velkar runs on it as a batch script runs it, twice: over one date and over nine.
// The difference of the two wall times, divided by eight, is the time of one date (file choice, reading,
// interpolation, vertical step, boundary records) without the run's fixed costs (start-up, surface data
// sets, the boundary filter's read of the first date, the initial state). The reading floor is a plain
// nc_get_vara_float loop over the fields and levels the per-date interpolation reads, on one record.
// Both are the best of their repetitions, the least disturbed by other work on the machine. The
// benchmark prints "per-date ratio: X" and the peak memory (ru_maxrss) of the nine-date run.

#include <benchmark/benchmark.h>
#include <netcdf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int NI = 1200, NJ = 167, NK = 40; // the ERA5 window of the case
constexpr int LONG_RUN_DATES = 9;           // two days, 6-hourly
constexpr const char* FORCING_FILE = "input/LSC/ER5_200001.nc";

fs::path bin_dir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// The generated case, removed when the benchmark program ends.
class BenchCase {
public:
    BenchCase() : dir_(fs::temp_directory_path() / ("velkar-bench-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        std::string cmd = "'";
        cmd += (bin_dir() / "velkar-mkcase").string();
        cmd += "' '";
        cmd += dir_.string();
        cmd += "' --forcing ER5 --days 2 > /dev/null";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("velkar-mkcase failed: " + cmd);
    }
    ~BenchCase() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    BenchCase(const BenchCase&) = delete;
    BenchCase& operator=(const BenchCase&) = delete;
    const fs::path& dir() const { return dir_; }

    // Run length of the control file (record 22): whole days and hours.
    void set_run_length(int days, int hours) const {
        const fs::path ctr = dir_ / "VKRing.ctr";
        std::vector<std::string> lines;
        std::ifstream in(ctr);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        char rec[32];
        std::snprintf(rec, sizeof rec, "%10d %02d", days, hours);
        lines.at(21) = rec;
        std::ofstream out(ctr);
        for (const std::string& l : lines)
            out << l << '\n';
    }

private:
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

// velkar in the case directory, its log discarded; wall time and peak memory of that one process.
RunResult run_velkar(const fs::path& dir) {
    const std::string program = (bin_dir() / "velkar").string();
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
        throw std::runtime_error("velkar failed in " + dir.string());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {s, usage.ru_maxrss};
}

void nc_check(int status, const char* what) {
    if (status != NC_NOERR)
        throw std::runtime_error(std::string(what) + ": " + nc_strerror(status));
}

// The fields of one record that the per-date interpolation reads: the surface fields (surface height,
// pressure, sea ice, skin temperature read twice, SST) and the lowest temperature, then wind, humidity
// and temperature of every level.
double read_date_fields(const fs::path& file, std::size_t record) {
    std::vector<float> plane(static_cast<std::size_t>(NI) * NJ);
    const auto t0 = std::chrono::steady_clock::now();
    int id = -1;
    nc_check(nc_open(file.c_str(), NC_NOWRITE, &id), "open");
    auto read = [&](const char* name, int level) {
        int v = -1, nd = 0;
        nc_check(nc_inq_varid(id, name, &v), name);
        nc_check(nc_inq_varndims(id, v, &nd), name);
        const std::size_t start3[] = {record, 0, 0}, count3[] = {1, NJ, NI};
        const std::size_t start4[] = {record, static_cast<std::size_t>(level - 1), 0, 0},
                          count4[] = {1, 1, NJ, NI};
        nc_check(nc_get_vara_float(id, v, nd == 3 ? start3 : start4, nd == 3 ? count3 : count4, plane.data()),
                 name);
    };
    for (const char* name : {"SH", "SP", "CI", "STL1", "SSTK", "STL1"})
        read(name, 1);
    read("T", NK);
    for (int k = NK; k >= 1; --k)
        for (const char* name : {"U", "V", "Q", "T"})
            read(name, k);
    nc_check(nc_close(id), "close");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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

void BM_NestingDateFullWindow(benchmark::State& bs) {
    const BenchCase& c = bench_case();
    double per_date = 1e30; // the best iteration
    long peak_kb = 0;
    for (auto _ : bs) {
        c.set_run_length(0, 0);
        const RunResult one = run_velkar(c.dir());
        c.set_run_length((LONG_RUN_DATES - 1) * 6 / 24, 0);
        const RunResult all = run_velkar(c.dir());
        const double date = (all.seconds - one.seconds) / (LONG_RUN_DATES - 1);
        per_date = std::min(per_date, date);
        peak_kb = std::max(peak_kb, all.peak_kb);
        bs.SetIterationTime(date);
    }
    const double floor = reading_floor(2 * (LONG_RUN_DATES - 1));
    bs.counters["read_ms"] = floor * 1e3;
    bs.counters["ratio"] = per_date / floor;
    bs.counters["peak_MiB"] = static_cast<double>(peak_kb) / 1024.0;
    std::printf("per-date ratio: %.2f (one date %.3f s, reading its fields %.3f s)\n", per_date / floor,
                per_date, floor);
    std::printf("peak memory of the nesting run: %.1f MiB (ru_maxrss)\n",
                static_cast<double>(peak_kb) / 1024.0);
    std::fflush(stdout);
}
BENCHMARK(BM_NestingDateFullWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
