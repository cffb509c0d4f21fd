#pragma once
// fg and jobs: the built-in commands for the programs stopped with Ctrl-Z
// (jobs.h), typed on the command line as in a shell.
#include <string>

// True when `text` is one of them ("fg [job]", "jobs"), which is then carried
// out with `display` echoed above what it writes. *result gets the continued
// program's exit code, 0 for jobs, and -1 when there is no such job or the
// program stopped again or did not end normally.
bool runJobCommand(const std::string& text, const std::string& display, int& result);

// The current job continued as fg continues it: false when there is none.
bool continueCurrentJob(const std::string& display);
