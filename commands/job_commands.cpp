/*
 * Carries out the typed commands fg and jobs. Both first drop the jobs that have ended; then jobs
 * writes the remaining ones to the user screen, while fg looks one up and continues it in the
 * terminal. continueCurrentJob takes the same path without a typed line.
 */
#include "commands/job_commands.h"

#include "commands/command_hooks.h"
#include "commands/jobs.h"
#include "commands/launcher.h"
#include "dialogs/message_box.h"
#include "foundation/user_prompt.h"
#include "screen/screen.h"

namespace {

int continueJob(const StoppedJob& job, const std::string& display) {
    setTerminalTitle(("ZU/2: " + job.command).c_str());
    // Copied because `job` refers into the job table, which can change while the program is
    // continued, and the text is needed afterwards.
    const std::string command = job.command;
    int endSignal = 0;
    const int result = continueInTerminal(job, display, &endSignal);
    if (commandHooks().restoreTitle) commandHooks().restoreTitle();
    if (commandHooks().programRan) commandHooks().programRan();
    const std::string failed = failureLine(command, result, endSignal);
    // Comes after programRan, so that the line is shown once the panels are back.
    if (!failed.empty() && commandHooks().programLine) commandHooks().programLine(failed.c_str());
    return result;
}

}  // namespace

bool runJobCommand(const std::string& text, const std::string& display, int& result) {
    std::string rest;
    const std::string word = firstWord(text, &rest);
    if (word != "fg" && word != "jobs") return false;
    forgetEndedJobs();
    result = 0;
    if (word == "jobs") {
        std::string lines;
        for (const StoppedJob& j : jobTable().stopped) lines += jobLine(j) + "\r\n";
        writeOnUserScreen(display, lines);
        if (commandHooks().programRan) commandHooks().programRan();
        return true;
    }
    const std::string naming = firstWord(rest);
    const StoppedJob* job = findJob(naming);
    if (!job) {
        askUser("No stopped program", naming.c_str(), MB_OK);
        result = -1;
        return true;
    }
    // The pointer from findJob is used at once, with no change to the table in between.
    result = continueJob(*job, display);
    return true;
}

bool continueCurrentJob(const std::string& display) {
    forgetEndedJobs();
    const StoppedJob* job = findJob("");
    if (!job) return false;
    continueJob(*job, display);
    return true;
}
