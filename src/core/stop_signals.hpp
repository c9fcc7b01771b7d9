#pragma once
// The signals that stop a run from outside: SIGTERM (a batch scheduler's time limit or cancel), SIGINT
// (Ctrl-C) and SIGHUP (a closed terminal). Their handler only notes the first one; the run looks at the
// note between its steps (and between the forcing levels of a date) and stops there through the stop of
// a fatal condition, so its files are closed at whole records. One stop often arrives twice (coreutils
// `timeout` signals the run and then its process group, a closed terminal sends SIGHUP from the kernel
// and from the shell, wrappers forward what they get): signals within REPEAT_WINDOW_S of the first are
// that same stop and only noted. A signal later than that, while the run is still on its way to the
// stop, ends the process at once by its default action, as a user's second Ctrl-C means it to.

namespace velkar {

// Seconds after the first stop signal within which another is the same stop.
constexpr int REPEAT_WINDOW_S = 2;

// Catches the three signals for the whole process, except one its starter left ignored (nohup leaves
// SIGHUP ignored, a shell SIGINT for a job in the background): that one stays ignored. Set once, first.
void catch_stop_signals();

// The first stop signal received since the start, 0 when none. Any thread may ask.
int stop_signal_received();

// How many stop signals came within REPEAT_WINDOW_S of the first and were taken as the same stop.
int stop_signal_repeats();

// "SIGTERM", "SIGINT" or "SIGHUP" ("a signal" for another).
const char* stop_signal_name(int sig);

// Restores the default action of sig and raises it, so that the process ends by that signal and a
// caller sees it as such (a shell reports 128 + its number). Standard streams must be flushed first.
[[noreturn]] void end_by_signal(int sig);

} // namespace velkar
