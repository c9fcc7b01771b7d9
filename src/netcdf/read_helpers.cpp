#include "netcdf/read_helpers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <netcdf.h>
#include <netcdf_filter.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>

#include "core/sizes.hpp"
#include "core/text.hpp"
#include "netcdf/ZNparam.hpp"
#include "netcdf/read_ahead.hpp"

namespace velkar {

namespace {

// One read as it goes to a helper: fixed-size, so that it is one message of the socket pair.
struct Request {
    std::uint64_t id = 0;
    std::int32_t slot = 0;
    std::int32_t itime = 1, level = 1, Bi = 1, Bj = 1, Ni = 1, Nj = 1;
    ZnReadSettings settings;
    std::uint64_t dev = 0, ino = 0;
    std::int64_t size = 0, mtime_ns = 0;
    std::int32_t name_len = 0;
    char name[NC_MAX_NAME + 16] = {}; // the name as the caller passes it, blank padding included
    char path[PATH_MAX] = {};         // absolute, NUL-terminated
};
struct Reply {
    std::uint64_t id = 0;
    std::int32_t made = 0;
    std::int32_t units_missing = 0;
};
static_assert(std::is_trivially_copyable_v<Request> && std::is_trivially_copyable_v<Reply>);

// A slot: the largest forcing window, then its coordinates.
constexpr std::size_t SLOT_VALUES = static_cast<std::size_t>(LSCmx) * LSCmy;
constexpr std::size_t SLOT_FLOATS = SLOT_VALUES + LSCmx + LSCmy;
constexpr std::size_t SLOT_BYTES = (SLOT_FLOATS * sizeof(float) + 4095) / 4096 * 4096;

struct Helper {
    pid_t pid = -1;
    int sock = -1; // the run's end; -1 once the helper is gone
};

struct Helpers {
    std::vector<Helper> list;
    float* windows = nullptr; // list.size() * READ_HELPER_SLOTS slots, shared with the helpers
    std::size_t mapped = 0;
    std::uint64_t ids = 0;
} helpers;

// The files the run opened, by ncid: what a helper needs to open the same file.
std::mutex files_mutex;
std::map<int, HelperFile> files;

float* slot_base(int h, int slot) {
    return helpers.windows +
           (static_cast<std::size_t>(h) * READ_HELPER_SLOTS + static_cast<std::size_t>(slot)) *
               (SLOT_BYTES / sizeof(float));
}

int usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return 1;
}

// Threads of this process, from /proc (0 when it cannot say).
int thread_count_now() {
    DIR* d = opendir("/proc/self/task");
    if (d == nullptr)
        return 0;
    int n = 0;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] != '.')
            ++n;
    }
    closedir(d);
    return n;
}

std::int64_t mtime_ns(const struct stat& s) {
    return static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
}

bool same_file(const struct stat& s, const Request& q) {
    return static_cast<std::uint64_t>(s.st_dev) == q.dev && static_cast<std::uint64_t>(s.st_ino) == q.ino &&
           static_cast<std::int64_t>(s.st_size) == q.size && mtime_ns(s) == q.mtime_ns;
}

// A run started with a standard stream closed would get a socket in its place, and its log would go
// down the socket: the socket is moved above the three.
bool above_standard_streams(int& fd) {
    if (fd > STDERR_FILENO)
        return true;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    fd = moved;
    return moved >= 0;
}

void end_helper(Helper& h) {
    if (h.sock >= 0) {
        close(h.sock);
        h.sock = -1;
    }
    if (h.pid > 0) {
        // It holds no file open for writing: nothing is lost by ending it at once.
        kill(h.pid, SIGKILL);
        while (waitpid(h.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        h.pid = -1;
    }
}

// The files a helper holds open, the latest last: a date reads one or two forcing files.
struct OpenFile {
    Request key; // path and identity
    int ncid = -1;
};
constexpr std::size_t HELPER_FILES = 2;

int helper_open(std::vector<OpenFile>& open, const Request& q) {
    for (const OpenFile& f : open) {
        if (std::strcmp(f.key.path, q.path) == 0 && f.key.dev == q.dev && f.key.ino == q.ino &&
            f.key.size == q.size && f.key.mtime_ns == q.mtime_ns)
            return f.ncid;
    }
    int id = -1;
    if (nc_open(q.path, NC_NOWRITE, &id) != NC_NOERR)
        return -1;
    // The path is looked at again once the file is open: a file put in its place since the run opened
    // its own is not the run's file, and is not read for it.
    struct stat s {};
    if (stat(q.path, &s) != 0 || !same_file(s, q)) {
        nc_close(id);
        return -1;
    }
    if (open.size() >= HELPER_FILES) {
        nc_close(open.front().ncid);
        open.erase(open.begin());
    }
    open.push_back({q, id});
    return id;
}

// The helper's whole life. Only what the run set up before the fork is used; every way out is _exit,
// so that nothing of the run's (buffers, destructors, handlers) runs twice.
[[noreturn]] void helper_main(int sock, pid_t run, float* windows) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != run)
        _exit(0); // the run ended before the line above took effect
    // The run's handlers are not the helper's: a stop signal ends it by its default action (one the run
    // inherited as ignored stays ignored), and nothing is blocked.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL)
            signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Standard streams to /dev/null: no line of a library can reach the log or its neighbour.
    const int null = open("/dev/null", O_RDWR);
    if (null < 0)
        _exit(0);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(null, fd);
    // The run's other descriptors (its directory lock, the other helpers' sockets) are not held here: a
    // helper holding another's socket would keep it from seeing the run go.
    if (dup2(sock, 3) < 0)
        _exit(0);
    close_range(4, ~0U, 0);
    sock = 3;

    // A helper reads each level of a variable once, and a level is whole chunks of a forcing file: a
    // chunk cache would only hold memory (netCDF's default, per variable, makes a helper some 80 MB).
    // HDF5 then reads a chunk straight into the read's buffer; the values are the same.
    nc_set_chunk_cache(0, 0, 0.0f);
    std::vector<OpenFile> open;
    Request q;
    for (;;) {
        const ssize_t n = recv(sock, &q, sizeof q, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof q))
            _exit(0); // the run closed its end (or is gone)
        Reply a;
        a.id = q.id;
        try {
            const int id = helper_open(open, q);
            if (id >= 0 && q.slot >= 0 && q.slot < READ_HELPER_SLOTS) {
                float* base = windows + static_cast<std::size_t>(q.slot) * (SLOT_BYTES / sizeof(float));
                const auto ni = static_cast<std::size_t>(q.Ni), nj = static_cast<std::size_t>(q.Nj);
                const std::span<float> values(base, ni * nj), x(base + SLOT_VALUES, ni),
                    y(base + SLOT_VALUES + LSCmx, nj);
                Text<40> units;
                float z = 0.0f;
                ZnNotes notes;
                const std::string name(q.name, static_cast<std::size_t>(q.name_len));
                a.made = ZNread_ahead(q.settings, id, name, q.itime, q.level, q.Bi, q.Bj, q.Ni, q.Nj, 1, x, y,
                                      {&z, 1}, units, values, notes)
                             ? 1
                             : 0;
                a.units_missing = notes.units_missing ? 1 : 0;
            }
        } catch (...) {
            a.made = 0; // memory short, say: the run reads it in its turn, which reports it
        }
        if (send(sock, &a, sizeof a, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof a))
            _exit(0);
    }
}

} // namespace

int start_read_helpers(int count) {
    if (!helpers.list.empty())
        return read_helpers_alive();
    if (count < 0) {
        const int cores = usable_cores();
        count = cores < READ_HELPERS_FROM_CORES ? 0 : std::clamp(cores / 4, 2, READ_HELPERS_MAX);
    }
    count = std::min(count, READ_HELPERS_MAX);
    if (count <= 0 || thread_count_now() != 1)
        return 0;
    const std::size_t bytes = static_cast<std::size_t>(count) * READ_HELPER_SLOTS * SLOT_BYTES;
    void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return 0;
    helpers.windows = static_cast<float*>(m);
    helpers.mapped = bytes;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t run = getpid();
    for (int k = 0; k < count; ++k) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
            break;
        if (!above_standard_streams(sv[0]) || !above_standard_streams(sv[1])) {
            close(sv[0]);
            close(sv[1]);
            break;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            close(sv[0]);
            close(sv[1]);
            break;
        }
        if (pid == 0) {
            close(sv[0]);
            helper_main(sv[1], run, slot_base(k, 0));
        }
        close(sv[1]);
        helpers.list.push_back({pid, sv[0]});
    }
    if (helpers.list.empty())
        stop_read_helpers();
    return static_cast<int>(helpers.list.size());
}

void stop_read_helpers() {
    for (Helper& h : helpers.list)
        end_helper(h);
    helpers.list.clear();
    if (helpers.windows != nullptr) {
        munmap(helpers.windows, helpers.mapped);
        helpers.windows = nullptr;
        helpers.mapped = 0;
    }
}

int read_helpers_alive() {
    return static_cast<int>(helpers_answering().size());
}

std::vector<pid_t> read_helper_pids() {
    std::vector<pid_t> p;
    for (const Helper& h : helpers.list) {
        if (h.sock >= 0)
            p.push_back(h.pid);
    }
    return p;
}

std::vector<int> helpers_answering() {
    std::vector<int> a;
    for (std::size_t k = 0; k < helpers.list.size(); ++k) {
        Helper& h = helpers.list[k];
        // One that ended on its own (killed from outside) is waited for here, at the next plan, rather
        // than left a zombie to the end of the run.
        if (h.pid > 0 && waitpid(h.pid, nullptr, WNOHANG) == h.pid) {
            h.pid = -1;
            end_helper(h);
        }
        if (h.sock >= 0)
            a.push_back(static_cast<int>(k));
    }
    return a;
}

std::uint64_t next_helper_request() {
    return ++helpers.ids;
}

void note_opened_file(int ncid, std::string_view path) {
    if (helpers.list.empty())
        return; // nobody to read it for the run
    HelperFile f;
    f.path = std::string(path);
    if (!f.path.empty() && f.path.front() != '/') {
        // The run keeps its directory, but the helpers' paths must not depend on that.
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return;
        f.path = std::string(cwd) + "/" + f.path;
    }
    struct stat s {};
    const std::lock_guard<std::mutex> lock(files_mutex);
    if (f.path.size() >= PATH_MAX || stat(f.path.c_str(), &s) != 0) {
        files.erase(ncid);
        return;
    }
    f.dev = static_cast<std::uint64_t>(s.st_dev);
    f.ino = static_cast<std::uint64_t>(s.st_ino);
    f.size = static_cast<std::int64_t>(s.st_size);
    f.mtime_ns = mtime_ns(s);
    files[ncid] = std::move(f);
}

std::optional<HelperFile> helper_file(int ncid) {
    const std::lock_guard<std::mutex> lock(files_mutex);
    const auto it = files.find(ncid);
    if (it == files.end())
        return std::nullopt;
    return it->second;
}

bool helpers_worth_it(int ncid, const std::vector<std::string>& names) {
    constexpr unsigned SHUFFLE = 2, FLETCHER32 = 3; // HDF5's ids: they compress nothing
    const NetcdfLock lock;
    for (const std::string& name : names) {
        int varid = -1;
        if (nc_inq_varid(ncid, std::string(cut(name)).c_str(), &varid) != NC_NOERR)
            continue;
        int shuffle = 0, deflate = 0, level = 0;
        if (nc_inq_var_deflate(ncid, varid, &shuffle, &deflate, &level) == NC_NOERR && deflate != 0)
            return true;
        std::size_t n = 0;
        if (nc_inq_var_filter_ids(ncid, varid, &n, nullptr) != NC_NOERR || n == 0)
            continue;
        std::vector<unsigned> ids(n);
        if (nc_inq_var_filter_ids(ncid, varid, &n, ids.data()) != NC_NOERR)
            continue;
        if (std::any_of(ids.begin(), ids.end(),
                        [](unsigned id) { return id != SHUFFLE && id != FLETCHER32; }))
            return true;
    }
    return false;
}

bool post_helper_read(int helper, int slot, std::uint64_t id, const HelperFile& f, const ZnReadSettings& s,
                      const PlannedRead& r) {
    if (helper < 0 || helper >= static_cast<int>(helpers.list.size()) || slot < 0 ||
        slot >= READ_HELPER_SLOTS)
        return false;
    Helper& h = helpers.list[static_cast<std::size_t>(helper)];
    if (h.sock < 0 || r.Ni < 1 || r.Nj < 1 || r.Ni > LSCmx || r.Nj > LSCmy ||
        r.name.size() > sizeof(Request::name) || f.path.size() >= sizeof(Request::path))
        return false;
    Request q;
    q.id = id;
    q.slot = slot;
    q.itime = r.itime;
    q.level = r.level;
    q.Bi = r.Bi;
    q.Bj = r.Bj;
    q.Ni = r.Ni;
    q.Nj = r.Nj;
    q.settings = s;
    q.dev = f.dev;
    q.ino = f.ino;
    q.size = f.size;
    q.mtime_ns = f.mtime_ns;
    q.name_len = static_cast<std::int32_t>(r.name.size());
    std::memcpy(q.name, r.name.data(), r.name.size());
    std::memcpy(q.path, f.path.c_str(), f.path.size() + 1);
    ssize_t n = -1;
    do {
        n = send(h.sock, &q, sizeof q, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof q)) {
        end_helper(h);
        return false;
    }
    return true;
}

bool await_helper_read(int helper, std::uint64_t id, ZnNotes& notes) {
    if (helper < 0 || helper >= static_cast<int>(helpers.list.size()))
        return false;
    Helper& h = helpers.list[static_cast<std::size_t>(helper)];
    for (;;) {
        if (h.sock < 0)
            return false;
        Reply a;
        const ssize_t n = recv(h.sock, &a, sizeof a, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof a) || a.id > id) {
            end_helper(h); // gone, or an answer cut short: the reads are made in their turn
            return false;
        }
        if (a.id < id)
            continue; // a read handed over for a plan that ended before it was taken
        notes = {};
        notes.units_missing = a.units_missing != 0;
        return a.made != 0;
    }
}

std::span<const float> helper_values(int helper, int slot, std::size_t n) {
    return {slot_base(helper, slot), n};
}

std::span<const float> helper_x(int helper, int slot, std::size_t ni) {
    return {slot_base(helper, slot) + SLOT_VALUES, ni};
}

std::span<const float> helper_y(int helper, int slot, std::size_t nj) {
    return {slot_base(helper, slot) + SLOT_VALUES + LSCmx, nj};
}

} // namespace velkar
