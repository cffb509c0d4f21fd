#pragma once
// The program launcher: everything the user runs goes through executeCommand.
// It knows the few commands that act on the panels (cd, a drive letter, vcd)
// and on stopped programs (fg, jobs), and hands everything else to the host's
// command processor in this terminal, which the child gets whole until it
// ends or stops.
//
// Commands reach it already expanded (macros.h): text for the host's shell,
// in the host's encoding.
#include <string>
#include <vector>

#include "foundation/estring.h"

struct PanelState;
struct StoppedJob;

enum : int {
    EXEC_USER = 1,        // typed or chosen by the user (no further effect)
    EXEC_NOT_FOUND = 2,   // "Program not found" instead of trying the command processor
    EXEC_WAIT = 4,        // always wait (separate sessions)
    EXEC_KEEP_DIR = 8,    // do not change to the panel's directory first
    EXEC_ARCHIVER = 16,   // passed by the archive operations (no further effect)
};

// Runs a command for the panel of `side`; display is the text echoed above
// the program's output (may be empty). The exit code (0 to 255), 0 for a
// program started in a session of its own or a built-in command that worked,
// -1 when it could not be run, was killed or a built-in command failed.
int executeCommand(const char* command, int side, const char* display, int flags);

// The host path of a program: a name with "/" as it is (relative to the
// current directory), else searched in extraDirectory (system path, or
// none), the host's PATH and the PathAppend setting; without an extension
// also with ".com", ".exe", ".cmd" and ".bat". False when there is none.
// onPath tells whether the host's own search would find it by its name.
bool findProgram(const std::string& name, std::string& hostPath, const char* extraDirectory = nullptr,
                 bool* onPath = nullptr);

// The original program type numbers for a file (host path): 6 ".cmd", 7
// ".bat", 2 ".inf", 1 a graphical program, 5 a program for the terminal, 4 a
// Windows program, 3 anything else.
int programType(const std::string& hostPath);

// True when Enter on the file should run it: an executable program or
// script, or a name the original ran (".exe", ".com", ".cmd", ".bat").
bool runnableFile(const char* systemPath);

// The built-in cd: the target after "cd" (a host path, or one in the
// system's form), made a full system path relative to the panel in `out`
// (relative to the current directory with fromCurrent, as the lines of a menu
// entry go on from where its cd lines led) and, when given, the target as
// typed in `typed`. 0, or -1 after "Invalid path".
int changeDirCommand(const char* command, int side, Estring& out, Estring* typed = nullptr, bool fromCurrent = false);
// "Invalid directory" for a cd target (system path) that cannot be entered,
// with the host's reason ("...: No such file or directory").
void invalidDirectory(const Estring& target);
// The built-in vcd: runs the directory changer and takes the directory it
// hands back in "zo2cd.$$$".
void visualCd(const char* command, int side);

// The child gets the terminal: vn's screen is left, the echoed display text
// (code page) written, argv run in the foreground and waited for, then the
// terminal taken back and repainted. The exit code, or -1 (with *startError,
// when given, set to the original error number when it could not start).
// A child that stops (Ctrl-Z) is left stopped as a job (jobs.h), its line
// ("[1]+  Stopped ...") written below its output and handed to the shell
// through the programLine hook; the result is then -1. *endSignal, when
// given, gets the signal that ended it (0 when it exited).
int runInTerminal(const std::vector<std::string>& argv, const std::string& display,
                  unsigned* startError = nullptr, int* endSignal = nullptr);
// A stopped job continued in the terminal as runInTerminal runs a program:
// the display text echoed, then the job's command line, as a shell's fg
// shows it. Its exit code, or -1 (it stopped again, or was killed: then
// *endSignal, when given, is the signal).
int continueInTerminal(const StoppedJob& job, const std::string& display, int* endSignal = nullptr);

// What became of a command that failed, as the user sees it on return (code
// page, as `command` is): "NAME: not found (127)", "NAME: exit status N", "NAME: killed by
// signal N (SIGNAME)" with NAME the command's first word (an exit status of
// 129 to 159 is the command processor's word for a signal); "" for a command
// that succeeded, was interrupted (SIGINT, SIGPIPE, as a shell is silent on
// them), or stopped or could not start (said elsewhere).
std::string failureLine(const std::string& command, int result, int endSignal);
// Text (code page) written on the user screen below the echoed display text, as a
// program's output would be.
void writeOnUserScreen(const std::string& display, const std::string& text);

// The shell word at the start of `text` with its quotes taken off; `rest`
// gets what follows it (from the separating blank on).
std::string firstWord(const std::string& text, std::string* rest = nullptr);
