#pragma once
// The one way a routine stops the run: its lines are printed on the given unit (the log, or standard
// error for the readers whose errors go there), every output is flushed, and a Stop with the exit
// status unwinds to main.
//
//   stop(st.out, {{"Wrong #levels in " + routine, ":", nlev}});        // one list-directed line
//   stop(st.out, {{"No LSC data file found"}, {y, m, d, h}, {}});      // three lines, the last empty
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
    void print(OutUnit& unit) const;

private:
    std::vector<FValue> items_;
    std::string text_;
    bool is_text_ = false;
};

// Standard error as a unit, for the messages that belong there.
OutUnit& error_unit();
// Standard output as a unit of its own, for the file layer's failures, which reach the log without a
// State.
OutUnit& output_unit();

[[noreturn]] void stop(OutUnit& unit, std::initializer_list<StopLine> lines, int status = STOP_FATAL);

// Where a run may stop between its steps: once a stop signal has been received, its line goes to the
// log (on a line of its own) and to standard error, and a Stop of status STOP_SIGNAL_BASE + the signal's
// number unwinds to main, which ends the process by that signal. Nothing when no signal came. Called
// outside parallel parts only.
void stop_if_signalled(OutUnit& log);

} // namespace velkar
