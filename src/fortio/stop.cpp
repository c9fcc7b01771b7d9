#include "fortio/stop.hpp"

#include <cstdio>
#include <string>

#include "core/stop_signals.hpp"
#include "fortio/write_detail.hpp"

namespace velkar {

void StopLine::print(OutUnit& unit) const {
    if (role_ == Role::summary)
        return;
    if (is_text_) {
        unit.raw(text_);
        unit.raw("\n");
    } else {
        unit.list(FValues(items_.data(), items_.size()));
    }
}

std::string StopLine::rendered() const {
    if (is_text_)
        return text_;
    std::string s;
    fortio_detail::list_into(s, FValues(items_.data(), items_.size()));
    return s;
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

// The text with its line ends as blanks, each run of blanks one blank, none at the ends.
void append_squeezed(std::string& out, const std::string& text) {
    bool blank = !out.empty();
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
}

[[noreturn]] void throw_flushed(OutUnit& unit, Stop s) {
    unit.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    throw s;
}

} // namespace

std::string cause_line(std::initializer_list<StopLine> lines) {
    for (const StopLine& l : lines) {
        if (l.is_summary())
            return l.rendered();
    }
    std::string cause;
    for (const StopLine& l : lines) {
        if (l.names_cause())
            append_squeezed(cause, l.rendered());
    }
    for (const StopLine& l : lines) {
        if (!cause.empty())
            break;
        append_squeezed(cause, l.rendered());
    }
    return cause;
}

void stop(OutUnit& unit, std::initializer_list<StopLine> lines, int status) {
    // A progress line left open by $ ends first, wherever the message goes, and the log reaches its
    // stream before standard error does: a log and standard error sent to one file stay in order.
    unit.end_record();
    output_unit().end_record();
    std::fflush(stdout);
    for (const StopLine& l : lines)
        l.print(unit);
    OutUnit& err = error_unit();
    if (&unit != &err) {
        unit.flush();
        std::fflush(stdout);
        if (const std::string cause = cause_line(lines); !cause.empty())
            StopLine::text(cause).print(err);
    }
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
