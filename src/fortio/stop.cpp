#include "fortio/stop.hpp"

#include <cstdio>
#include <string>

#include "core/stop_signals.hpp"

namespace velkar {

void StopLine::print(OutUnit& unit) const {
    if (is_text_) {
        unit.raw(text_);
        unit.raw("\n");
    } else {
        unit.list(FValues(items_.data(), items_.size()));
    }
}

OutUnit& error_unit() {
    static OutUnit err(stderr);
    return err;
}

OutUnit& output_unit() {
    static OutUnit out(stdout);
    return out;
}

namespace {

[[noreturn]] void throw_flushed(OutUnit& unit, Stop s) {
    unit.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    throw s;
}

} // namespace

void stop(OutUnit& unit, std::initializer_list<StopLine> lines, int status) {
    for (const StopLine& l : lines)
        l.print(unit);
    throw_flushed(unit, Stop{status});
}

void stop_if_signalled(OutUnit& log) {
    const int sig = stop_signal_received();
    if (sig == 0)
        return;
    const StopLine line =
        StopLine::text(std::string("Error: the run was stopped by signal ") + stop_signal_name(sig) +
                       ": the files written end at their last whole record; no end marker");
    log.end_record();
    line.print(log);
    log.flush();
    line.print(error_unit());
    throw_flushed(error_unit(), Stop{STOP_SIGNAL_BASE + sig});
}

} // namespace velkar
