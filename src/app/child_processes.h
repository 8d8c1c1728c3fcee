#pragma once

// The ending of the processes the program started, for its last moments.
//
// It ends every process below this one that still runs: the program's children and theirs, found by their
// parents as the system lists them (the web engine's processes, which would otherwise outlive a program that
// did not end its engine, holding what they inherited: a terminal's or a test runner's output; the helper
// that runs the formatters).
//
// It must never end a program the user started from the program: Help > User Documentation hands the user
// guide to the desktop's browser, and whatever the desktop starts for a page or a link is started detached
// (by a launcher that leaves it in a session of its own and ends at once), so it is no process below this
// one and is never met here. That is why the processes are found by their parents, never by this process's
// group or session, which such a program may share. Anything new that starts a program for the user must
// start it detached in the same way.
//
// Only system calls (no Qt, no locks of the program's own): it may run on any thread, while the rest of the
// program is being destroyed, or stuck.

// Ends, at once, every process below this one that still runs, and makes the search again (a process can
// start another while it is ended) until none is left, for boundMs at most.
void endChildProcesses(int boundMs = 1000);
