#include "driver/run_steps.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "control/DATcnv.hpp"
#include "control/VKRing.hpp"
#include "driver/VELKAR.hpp"
#include "forcing/GRAhgd.hpp"
#include "forcing/LSCinp.hpp"
#include "forcing/SL_cor.hpp"
#include "forcing/SNDweb.hpp"
#include "forcing/SVTpar.hpp"
#include "forcing/VKRint.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "grids/CPLhgd.hpp"
#include "grids/ZEBhgd.hpp"
#include "output/VKRout.hpp"
#include "output/ZEBout.hpp"
#include "products/DEShgd.hpp"
#include "products/PRCdes.hpp"
#include "products/PRCout.hpp"
#include "products/WGEout.hpp"
#include "surface/A_TOPO.hpp"
#include "surface/CORveg.hpp"
#include "surface/ETOPO1.hpp"
#include "surface/GLOcov.hpp"
#include "surface/GLOfrc.hpp"
#include "surface/GLOglf.hpp"
#include "surface/GLOveg.hpp"
#include "surface/GSWPsl.hpp"
#include "surface/GTOP30.hpp"
#include "surface/HWSDsl.hpp"
#include "surface/ICEmsk.hpp"
#include "surface/MERlai.hpp"
#include "surface/SOLdom.hpp"
#include "surface/SSTint.hpp"
#include "surface/TOPcor.hpp"
#include "surface/anttopo.hpp"

namespace velkar {

namespace {

// ---- The driver's own steps ----

// The run writes its end marker into the working directory (and its other files too, unless the
// control file sends them elsewhere): a directory that cannot be written stops the run before anything
// else is done, as does a marker left by an earlier run that cannot be removed, which must not survive
// a run that fails. On a read-only file system the removal fails before it looks for the marker: the
// marker is named only when there is one.
void remove_end_marker(State&) {
    if (std::remove(END_MARKER_FILE) == 0)
        return;
    int err = errno;
    if (err == ENOENT) {
        if (access(".", W_OK) == 0)
            return;
        err = errno;
    } else {
        struct stat marker {};
        if (lstat(END_MARKER_FILE, &marker) == 0) {
            stop(error_unit(), {StopLine::text(std::string("Error: file \"") + END_MARKER_FILE +
                                               "\": the end marker of an earlier run cannot be removed (" +
                                               std::strerror(err) + ")")});
        }
    }
    stop(error_unit(), {StopLine::text("Error: directory \"" + working_directory() +
                                       "\": the working directory cannot be written (" + std::strerror(err) +
                                       "): the run can write none of its files there")});
}

// A run whose log could not be written in full has not ended normally: it gets no end marker.
void check_log_written(State& st) {
    st.out.flush();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int err = errno != 0 ? errno : standard_output_error();
        stop(error_unit(),
             {StopLine::text(std::string("Error: the log (standard output) could not be written") +
                             (err != 0 ? std::string(" (") + std::strerror(err) + ")" : "") +
                             ": no end marker")});
    }
}

void refuse_unfiltered_topography(State& st) {
    stop(st.out, {{"Are you sure to not filter the topo at the boundaries ???"}});
}

void topography_border(State& st) {
    TOPcor(st, 1);
}

void topography_zero_relaxation(State& st) {
    TOPcor(st, 4);
}

// The boundary filter needs the forcing's topography on the nested grid: the first date is read here
// and again in the date loop.
void first_date_for_filter(State& st) {
    LSCinp(st);
}

// The Antarctic hooks, with the code that selects their surface.
void ramp_hook(State& st) {
    USRann(st, "NSIDC ");
}

void bedmap_hook(State& st) {
    USRant(st, "bedmap");
}

// A marker that could not be written whole (a full disk) is removed before the run stops: a script
// that tests for the file must not count the run as finished.
void write_end_marker(State& st) {
    DATcnv(st, st.iyrDAT, st.mmaDAT, st.jdaDAT, st.jhuDAT, st.DAT_H, false);
    try {
        OutUnit ok(END_MARKER_FILE);
        ok.fmt("('VELKAR execution stopped normaly the',I2,'/',I2,'/',I4,' at ',I2,'h.')",
               {st.jdaDAT, st.mmaDAT, st.iyrDAT, st.jhuDAT});
        ok.close();
    } catch (const Stop&) {
        std::remove(END_MARKER_FILE);
        throw;
    }
}

// The nested model's files: the whole set in a nesting run, the domain file alone beside the rain
// disaggregation's precipitation file.
void nesting_files(State& st) {
    ZEBout(st, NestedFiles::nesting);
}

void rain_domain_file(State& st) {
    ZEBout(st, NestedFiles::domain_only);
}

void print_end_banner(State& st) {
    st.out.list({});
    st.out.list({});
    st.out.list({"    ***********************************************"});
    st.out.list({});
    st.out.list({"              END    OF    V  E  L  K  A  R        "});
    st.out.list({});
    st.out.list({});
}

// ---- Conditions ----

bool always(const State&) {
    return true;
}
bool nesting(const State& st) {
    return st.RUNmod == 1;
}
bool rain_disaggregation(const State& st) {
    return st.RUNmod == 2;
}
bool wind_gusts(const State& st) {
    return st.RUNmod == 3;
}

bool antarctic(const State& st) {
    return st.REGpol == "ANT";
}
// An Antarctic run takes the RAMP elevation of NSIDC when the topography source says so, else bedmap2.
bool ramp_surface(const State& st) {
    return antarctic(st) && (st.TOPsrc == "NSID" || st.TOPsrc == "nsid");
}
bool bedmap_surface(const State& st) {
    return antarctic(st) && !ramp_surface(st);
}

// Outside Antarctica: ETOPO1 when asked for, else GTOPO30 when asked for, else no topography at all.
bool etopo1_topography(const State& st) {
    return antarctic(st) || st.TOPet1;
}
bool gtopo30_topography(const State& st) {
    return !antarctic(st) && !st.TOPet1 && st.TOPgto;
}

// Run mode 2 builds its own grid whatever the nested-model code.
bool nested_grid(const State& st) {
    return st.RUNmod != 2;
}

bool filtered_nesting(const State& st) {
    return nesting(st) && st.TOPfil;
}

// A single sounding without soil initialisation needs no forcing file.
bool sounding_only(const State& st) {
    return st.SNDing && !st.SVTini;
}
bool nesting_forcing(const State& st) {
    return nesting(st) && !sounding_only(st);
}

// The nested model's files are written for its codes in run modes 1 and 2 (not for the regular grid
// "GRA"); run mode 3 writes the wind gusts alone.
bool nested_code(const State& st) {
    return st.VKRmod == "ZEB" || st.VKRmod == "Z2D" || st.VKRmod == "CPL";
}
bool nesting_files_written(const State& st) {
    return nesting(st) && nested_code(st);
}
bool rain_domain_file_written(const State& st) {
    return rain_disaggregation(st) && nested_code(st);
}
bool nested_model_writer(const State& st) {
    return nesting_files_written(st) || rain_domain_file_written(st);
}

// ---- Descriptions of steps that come more than once ----

constexpr std::string_view RAMP = "the Antarctic RAMP elevation surface";
constexpr std::string_view BEDMAP = "the Antarctic bedmap2 surface";
constexpr std::string_view SURFACE_PARAMETERS = "surface parameters by surface type";

using enum Phase;

constexpr RunStep RUN_STEPS[] = {
    {start_up, "remove_end_marker", "removes the end marker of an earlier run", always, remove_end_marker},
    {start_up, "start_up", "control file, warnings, summary and run clock", always, velkar::start_up},
    {start_up, "check_rain_forcing", "forcing and nested codes of run mode 2", rain_disaggregation,
     check_rain_forcing},

    {grid, "DEShgd", "the rain-disaggregation grid", rain_disaggregation, DEShgd},
    {grid, "ZEBhgd", "the nested model's grid",
     [](const State& st) { return nested_grid(st) && (st.VKRmod == "ZEB" || st.VKRmod == "Z2D"); }, ZEBhgd},
    {grid, "GRAhgd", "the regular output grid \"GRA\"",
     [](const State& st) { return nested_grid(st) && st.VKRmod == "GRA"; }, GRAhgd},
    {grid, "CPLhgd", "the coupling grid \"CPL\"",
     [](const State& st) { return nested_grid(st) && st.VKRmod == "CPL"; }, CPLhgd},

    {topography_and_ice, "ETOPO1", "ETOPO1 topography", etopo1_topography, ETOPO1},
    {topography_and_ice, "ICEmsk", "the ice mask", etopo1_topography, ICEmsk},
    {topography_and_ice, "USRann", RAMP, ramp_surface, ramp_hook},
    {topography_and_ice, "USRant", BEDMAP, bedmap_surface, bedmap_hook},
    {topography_and_ice, "GTOP30", "GTOPO30 topography", gtopo30_topography, GTOP30},

    {topography_corrections, "TOPcor mode 1", "a border of constant height",
     [](const State& st) { return nesting(st) && st.TOPcr1; }, topography_border},
    {topography_corrections, "TOPcor mode 4", "zero height in the relaxation zone",
     [](const State& st) { return nesting(st) && st.TOPcr4; }, topography_zero_relaxation},
    {topography_corrections, "refuse_unfiltered_topography", "stops a nesting run without boundary filter",
     [](const State& st) { return nesting(st) && !st.TOPfil; }, refuse_unfiltered_topography},
    {topography_corrections, "LSCinp", "the first date's forcing, for the boundary filter", filtered_nesting,
     first_date_for_filter},
    {topography_corrections, "VKRint", "the first date on the nested grid, for the boundary filter",
     filtered_nesting, VKRint},
    {topography_corrections, "TOPcor mode 5", "the boundary filter", filtered_nesting, boundary_filtering},

    {land_cover_and_soils, "GLOveg", "IGBP land cover and vegetation classes",
     [](const State& st) { return st.VEGdat || st.NDV1km; }, GLOveg},
    {land_cover_and_soils, "CORveg", "CORINE land cover", [](const State& st) { return st.CORdat; }, CORveg},
    {land_cover_and_soils, "GLOcov", "GlobCover land cover", [](const State& st) { return st.GLCdat; },
     GLOcov},
    {land_cover_and_soils, "GSWPsl", "GSWP soil texture and dry-soil albedo", always, GSWPsl},
    {land_cover_and_soils, "HWSDsl", "HWSD soil texture", always, HWSDsl},
    {land_cover_and_soils, "SOLdom", SURFACE_PARAMETERS, always, SOLdom},
    {land_cover_and_soils, "GLOfrc", "vegetation cover fraction from NDVI",
     [](const State& st) { return st.NDV1km; }, GLOfrc},
    {land_cover_and_soils, "USRann", RAMP, ramp_surface, ramp_hook},
    {land_cover_and_soils, "USRant", BEDMAP, bedmap_surface, bedmap_hook},

    {date, "LSCinp", "the date's forcing file and record", [](const State& st) { return !sounding_only(st); },
     LSCinp},
    {date, "VKRint", "the forcing on the nested grid",
     [](const State& st) { return nesting_forcing(st) || wind_gusts(st); }, VKRint},
    {date, "SSTint", "Reynolds sea-surface temperature",
     [](const State& st) { return nesting_forcing(st) && st.SSTrey; }, SSTint},
    {date, "SNDweb", "single-sounding forcing", [](const State& st) { return nesting(st) && st.SNDing; },
     SNDweb},
    {date, "PRCdes", "rain disaggregation", rain_disaggregation, PRCdes},
    {date, "SOLdom", SURFACE_PARAMETERS, [](const State& st) { return nesting(st) && st.ITEnum == 1; },
     SOLdom},
    {date, "SL_cor", "surface-layer correction",
     [](const State& st) { return nesting(st) && st.SLcorr && !st.SNDing; }, SL_cor},
    {date, "SVTpar", "soil temperature and wetness initialisation",
     [](const State& st) { return nesting(st) && st.SVTini; }, SVTpar},
    {date, "GLOglf", "green-leaf fraction and leaf area from NDVI", [](const State& st) { return st.NDV1km; },
     GLOglf},
    {date, "MERlai", "MERRA2 leaf area", [](const State& st) { return st.LAIme2; }, MERlai},
    {date, "nested_shared_fields", "VKRpkt and the humidity floor, which the date's writers share",
     nested_model_writer, nested_shared_fields},
    {date, "ZEBout", "the nested model's files of a nesting run", nesting_files_written, nesting_files},
    {date, "ZEBout domain file", "the nested model's domain file alone, beside the precipitation file",
     rain_domain_file_written, rain_domain_file},
    {date, "VKRout", "the nested-grid check file", [](const State& st) { return nesting(st) && st.CHKout; },
     VKRout},
    {date, "PRCout", "the precipitation file", rain_disaggregation, PRCout},
    {date, "WGEout", "the wind-gust file", wind_gusts, WGEout},

    {end, "check_log_written", "stops a run whose log could not be written", always, check_log_written},
    {end, "write_end_marker", "the end marker VKR.OK", always, write_end_marker},
    {end, "print_end_banner", "the end banner", always, print_end_banner},
};

// The table reads as the run goes: the rows of a phase together, the phases in run order.
constexpr bool rows_in_phase_order() {
    for (std::size_t i = 1; i < std::size(RUN_STEPS); ++i)
        if (RUN_STEPS[i].phase < RUN_STEPS[i - 1].phase)
            return false;
    return true;
}
static_assert(rows_in_phase_order());

} // namespace

std::span<const RunStep> run_steps() {
    return RUN_STEPS;
}

void run_phase(State& st, Phase phase) {
    for (const RunStep& step : RUN_STEPS) {
        if (step.phase != phase || !step.runs(st))
            continue;
        step.routine(st);
        // A stop signal ends the run after the step under way: after the end marker of an earlier run
        // is gone, and before the run's own is written (the end phase runs whole).
        if (phase != Phase::end)
            stop_if_signalled(st.out);
    }
}

std::vector<std::string_view> planned_steps(const State& st, Phase phase) {
    std::vector<std::string_view> names;
    for (const RunStep& step : RUN_STEPS)
        if (step.phase == phase && step.runs(st))
            names.push_back(step.name);
    return names;
}

} // namespace velkar
