/*
 * Keeps the table of stopped jobs and works out which one a name means. Position in the vector
 * carries the meaning: the last job is the current one and the one before it is "-", so a new job
 * must go at the end. A job's number is separate from its position.
 */
#include "commands/jobs.h"

#include <algorithm>

#include "platform/process.h"

namespace {
JobTable* boundTable = nullptr;

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}
}  // namespace

void bindJobTable(JobTable* record) { boundTable = record; }

JobTable& jobTable() {
    static JobTable unbound;
    // Looked up on each call, so a table bound later takes over; jobs in the unbound one are not
    // moved across.
    return boundTable ? *boundTable : unbound;
}

const StoppedJob& addStoppedJob(int group, const std::string& command, int number) {
    std::vector<StoppedJob>& jobs = jobTable().stopped;
    // With jobs 1 and 3 in the table the new number is 4; gaps are not filled.
    if (number <= 0) {
        number = 1;
        for (const StoppedJob& j : jobs) number = std::max(number, j.number + 1);
    }
    jobs.push_back({number, group, command});
    // The reference holds only until the table next changes.
    return jobs.back();
}

void removeJob(int group) {
    std::vector<StoppedJob>& jobs = jobTable().stopped;
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [&](const StoppedJob& j) { return j.group == group; }),
               jobs.end());
}

void forgetEndedJobs() {
    std::vector<StoppedJob>& jobs = jobTable().stopped;
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [](const StoppedJob& j) { return sys::childEnded(j.group, nullptr); }),
               jobs.end());
}

const StoppedJob* findJob(const std::string& naming) {
    const std::vector<StoppedJob>& jobs = jobTable().stopped;
    std::string s = trimmed(naming);
    // These forms are tested before the "%" is stripped, which would leave "%%" as a bare "%".
    if (s.empty() || s == "%" || s == "%%" || s == "%+") return jobs.empty() ? nullptr : &jobs.back();
    if (s == "%-") return jobs.size() < 2 ? nullptr : &jobs[jobs.size() - 2];
    if (s[0] == '%') s.erase(0, 1);
    // At most nine digits are let through, so stoi cannot overflow: 999999999 still fits an int.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return nullptr;
    const int number = std::stoi(s);
    for (const StoppedJob& j : jobs)
        if (j.number == number) return &j;
    return nullptr;
}

std::string jobLine(const StoppedJob& job) {
    const std::vector<StoppedJob>& jobs = jobTable().stopped;
    char mark = ' ';
    // Jobs are matched by process group, so a copy of a job gets the right mark too.
    if (!jobs.empty() && jobs.back().group == job.group) mark = '+';
    else if (jobs.size() >= 2 && jobs[jobs.size() - 2].group == job.group) mark = '-';
    return "[" + std::to_string(job.number) + "]" + mark + "  Stopped                 " + job.command;
}

void endStoppedJobs() {
    for (const StoppedJob& j : jobTable().stopped) sys::endStopped(j.group);
    jobTable().stopped.clear();
}
