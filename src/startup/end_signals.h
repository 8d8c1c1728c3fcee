#pragma once

// The ends of the program that come as signals (SIGTERM as a logout or a plain kill sends, SIGHUP when the
// terminal goes, SIGINT for Ctrl+C) take the program's own way out instead of ending it on the spot: the
// signal is handed to the event loop through a pipe, and there the temporary pages are removed, the main
// window is let go and the application quits with 128 + the signal's number, within a second whatever a
// thread of the program is doing (the way out, src/lifecycle/closing.h). Nothing is asked: unsaved
// changes are lost, as they are when the signal ends the program unhandled. A second signal, once the first
// is being handled, ends the program at once.
namespace EndSignals {
// Installs the handlers; once per run, before the event loop starts.
void install();
} // namespace EndSignals
