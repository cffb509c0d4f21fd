#pragma once
// Child programs on the host: what kind of program a file is, the command
// processor, quoting for it, and the ways of starting a program (in the
// foreground of this terminal and waited for, detached, or in a terminal
// window of its own). Paths here are host paths.
#include <functional>
#include <string>
#include <vector>

namespace sys {

enum class ProgramKind {
    MISSING,        // no such file
    PLAIN,          // not executable by us: documents, data, directories
    NATIVE,         // an ELF executable or a "#!" script with execute permission
    GRAPHICAL,      // an ELF executable linked against X11, Wayland, GTK or Qt
    WINDOWS,        // a PE ("MZ") executable, run through wine when that is installed
};

// The kind of the file at hostPath, from its permissions and first bytes.
ProgramKind programKind(const std::string& hostPath);

// A desktop is running: DISPLAY or WAYLAND_DISPLAY is set.
bool desktopRunning();
// vn runs inside tmux (TMUX is set).
bool insideTmux();

// The command processor: COMSPEC, else /bin/sh. Its "run this and end" form is
// { processor, "-c", text }.
std::string commandProcessor();
std::vector<std::string> commandProcessorArgs(const std::string& text);

// One word for a POSIX shell: in single quotes (with embedded single quotes
// written as '\'' and backslashes as '\\', which fish reads alike) unless
// it holds only characters no shell treats specially.
std::string quoteForShell(const std::string& word);

// A program on the host's PATH (or a name with a "/" taken as it is): its host
// path, or "" when there is no executable file of that name.
std::string findOnPath(const std::string& name);

// Runs argv in this terminal: its own process group, given the terminal's
// foreground (ttyFd; -1 for none), waited for. The result is the exit code,
// or -1 when it was killed by a signal or could not be started (then
// *startError, when given, gets the original error number: 2 not found, 5
// access denied, ...; else 0). A child that stops (Ctrl-Z) is left stopped
// and reported with -1 and its process group in *stoppedGroup when that is
// given (else 0 there); without it, the child is continued. Either way the
// terminal's foreground comes back to vn. *endSignal, when given, gets the
// signal that ended it (0 when it exited or stopped).
int runForeground(const std::vector<std::string>& argv, int ttyFd, unsigned* startError = nullptr,
                  int* stoppedGroup = nullptr, int* endSignal = nullptr);

// Continues a stopped child of runForeground in the terminal's foreground and
// waits for it as runForeground does: the exit code, or -1 with the group in
// *stoppedGroup when it stops again. A child that ended meanwhile gives its
// result at once.
int continueForeground(int group, int ttyFd, int* stoppedGroup, int* endSignal = nullptr);

// A stopped child (its group's leader) ended meanwhile, killed from outside
// say: then it is waited for and true, with *result (when given) its exit
// code or -1.
bool childEnded(int group, int* result);

// Ends a stopped child as a shell that exits does: SIGHUP and SIGCONT to its
// process group, then a short wait for it.
void endStopped(int group);

// Runs argv away from the terminal and waits for it: in hostDir (the current
// directory when empty), standard input from /dev/null, standard output and
// error together into *output (when given; the first maxOutput bytes kept,
// the rest read and dropped). The arguments reach the program as they are,
// with no shell between. The exit code, or -1 when it was killed by a signal
// or could not be started (then *startError, when given, gets the original
// error number; else 0). For programs such as archivers whose output vn
// reads or reports itself. The child has a session of its own, without a
// controlling terminal.
int runCaptured(const std::vector<std::string>& argv, const std::string& hostDir, std::string* output,
                unsigned* startError = nullptr, size_t maxOutput = size_t(1) << 20);

// A program run away from the terminal that may run long (an archiver
// extracting): what runWatched keeps of it and how it is watched.
struct WatchedRun {
    std::string out, err;  // the last keepBytes of its standard output and error
    size_t keepBytes = 16384;
    // Called about ten times a second while it runs; true ends it (SIGTERM
    // to its process group, SIGKILL a second later).
    std::function<bool()> poll;
    int signal = 0;        // the signal that ended it, 0 when it exited
    bool stopped = false;  // ended because poll asked
};

// Runs argv as runCaptured does (no shell, standard input /dev/null, in
// hostDir when not empty, a session of its own without a controlling
// terminal, so that it cannot even open /dev/tty to ask), keeping the ends of
// its two output streams apart: a program's buffered standard output would
// otherwise bury the error it wrote last. The exit code, or -1 when a signal
// ended it (run.signal says which) or it could not be started (*startError).
int runWatched(const std::vector<std::string>& argv, const std::string& hostDir, WatchedRun& run,
               unsigned* startError = nullptr);

// The name of a signal ("SIGKILL" for 9), its number when it has none.
std::string signalName(int signal);
// The host's description of a signal ("Killed" for 9).
std::string signalDescription(int signal);

// While a child owns the terminal, the terminal's Ctrl-C, Ctrl-\ and Ctrl-Z
// must not reach vn: from holdInterrupts until releaseInterrupts they are
// ignored here (children start with the default actions).
void holdInterrupts();
void releaseInterrupts();

// Starts argv detached from this terminal (its own session, standard handles
// on /dev/null) and does not wait. 0, or the original error number.
unsigned runDetached(const std::vector<std::string>& argv);

// The host's own programs for looking at and changing a text: $PAGER, else
// less; $VISUAL, else $EDITOR, else vi.
std::string pagerCommand();
std::string editorCommand();

// How this environment opens a separate session, as a command prefix (shell
// text the program and its arguments follow): inside tmux "tmux new-window";
// with a desktop the terminal named by $TERMINAL, else x-terminal-emulator,
// followed by "-e"; "" when there is none of these (or its program is not on
// PATH).
std::string sessionPrefix();

// Starts the command text (for the command processor) as a separate session
// through prefix, in hostDir: the prefix gets the command processor, "-c" and
// the text as its last arguments, and runs detached. False when the prefix is
// empty or its program is not on PATH (the caller then runs the text in this
// terminal).
bool startSession(const std::string& prefix, const std::string& commandText, const std::string& hostDir);

// Prints the prompt and waits for one key on the terminal (cooked modes kept
// otherwise); for the pause after a program when the user asked for one.
void pauseForKey(int ttyFd, const char* prompt);

// Where the terminal's cursor is (row and column from 1), asked with CSI 6n
// in a short non-canonical read; false when the terminal does not answer.
// Used after a child program, to start vn's next line at the left edge.
// Keys typed before the answer go to *typeAhead (when given), not lost.
bool cursorPosition(int ttyFd, int& row, int& col, std::string* typeAhead = nullptr);

// The user's private temporary directory (host path): "vn-<uid>" inside
// $TMPDIR, $TMP, $TEMP or /tmp, created with mode 0700 and refused (then "")
// when it exists but is not a directory owned by us and closed to others.
std::string privateTempDirectory();

// Creates a new file exclusively (fails when the name exists). 0, or 80 when
// it exists, or another original error number.
unsigned createNewFile(const std::string& hostPath);

// This process's identifier.
unsigned processId();

}  // namespace sys
