#pragma once
// The one way a routine stops the run: a progress line left open on the log is ended, its lines are
// printed on the given unit (the log, or standard error for the readers whose errors go there), every
// output is flushed, and a Stop with the exit status unwinds to main. A message printed elsewhere than
// on standard error also leaves one line there naming its cause, for the scheduler or the terminal that
// shows standard error while the log goes to a file: the lines marked as its cause, joined, else its
// first line with text (in both, blank runs are one blank), or a summary given for standard error alone.
//
//   stop(st.out, {{"Wrong #levels in " + routine, ":", nlev}});        // one list-directed line
//   stop(st.out, {{"No LSC data file found"}, {y, m, d, h}, {}});      // three lines, the last empty
//   stop(st.out, {StopLine::cause({"Forcing file " + p}),              // "Forcing file P variable T,
//                 StopLine::cause({"variable T, record", r, "..."}),   //  record R ..." on stderr
//                 {"--- STOP in LSCinp ---"}});
//   stop(error_unit(), {StopLine::text("Error: file \"x\": ...")});   // a text as it stands

#include <initializer_list>
#include <string>
#include <vector>

#include "core/stop.hpp"
#include "fortio/fortio.hpp"

namespace velkar {

// One line of a stop message: list-directed items as the log prints them (a leading blank, gfortran's
// layout), or a text printed as it stands.
class StopLine {
public:
    StopLine() = default; // an empty list-directed line
    StopLine(std::initializer_list<FValue> items) : items_(items) {}
    static StopLine text(std::string line) {
        StopLine l;
        l.text_ = std::move(line);
        l.is_text_ = true;
        return l;
    }
    // A list-directed line that is part of the cause named on standard error.
    static StopLine cause(std::initializer_list<FValue> items) {
        StopLine l(items);
        l.role_ = Role::cause;
        return l;
    }
    // The line standard error gets instead of the message's own, where the cause sits in lines printed
    // before the stop; not printed on the unit.
    static StopLine summary(std::string line) {
        StopLine l = text(std::move(line));
        l.role_ = Role::summary;
        return l;
    }
    void print(OutUnit& unit) const;
    // The line as printed, without its line end(s).
    std::string rendered() const;
    bool names_cause() const { return role_ == Role::cause; }
    bool is_summary() const { return role_ == Role::summary; }

private:
    enum class Role { line, cause, summary };
    std::vector<FValue> items_;
    std::string text_;
    bool is_text_ = false;
    Role role_ = Role::line;
};

// Standard error as a unit, for the messages that belong there.
OutUnit& error_unit();
// Standard output as a unit of its own, for the file layer's failures, which reach the log without a
// State.
OutUnit& output_unit();

[[noreturn]] void stop(OutUnit& unit, std::initializer_list<StopLine> lines, int status = STOP_FATAL);

// The line standard error gets for a stop message printed on another unit (see above); "" when no line
// has text.
std::string cause_line(std::initializer_list<StopLine> lines);

// Where a run may stop between its steps: once a stop signal has been received, its line goes to the
// log (on a line of its own) and to standard error, and a Stop of status STOP_SIGNAL_BASE + the signal's
// number unwinds to main, which ends the process by that signal. Nothing when no signal came. Called
// outside parallel parts only.
void stop_if_signalled(OutUnit& log);

} // namespace velkar
