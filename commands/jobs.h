#pragma once
// Programs stopped with Ctrl-Z while they had the terminal, kept as a shell
// keeps its stopped jobs: numbered from 1, the newest is the current job
// ("+", the one fg and Ctrl+Z continue), the one before it "-". The record
// lives in the session; the platform only starts, continues and ends them.
#include <string>
#include <vector>

struct StoppedJob {
    int number = 0;       // [1], [2], ...: one more than the highest in use
    int group = 0;        // its process group, the platform's handle on it
    std::string command;  // the command line it runs (code page, as vn shows it)
};

struct JobTable {
    std::vector<StoppedJob> stopped;  // oldest first: the last is the current job
};

// The session's record (until one is bound, a record of this process's).
JobTable& jobTable();
void bindJobTable(JobTable* record);

// A program that stopped, added as the current job: as job `number` (one
// continued that stopped again keeps its number), or with a new one for 0.
const StoppedJob& addStoppedJob(int group, const std::string& command, int number = 0);
// Takes the job of `group` out of the table (continued, or ended).
void removeJob(int group);
// Drops the jobs whose programs ended while stopped (killed from outside).
void forgetEndedJobs();

// The job a fg argument names: "", "%", "%%" or "%+" the current job, "%-"
// the one before it, "N" or "%N" job N. Null when there is none such.
const StoppedJob* findJob(const std::string& naming);

// A shell's line for the job: "[1]+  Stopped                 sleep 30".
std::string jobLine(const StoppedJob& job);

// Quitting: every stopped program ended (as a shell that exits ends them).
void endStoppedJobs();
