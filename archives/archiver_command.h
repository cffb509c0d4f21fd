#pragma once
// Running an external archiver. A command line from the archiver settings
// ("unzip -o", "zip -r", ...) is the user's text; everything added to it (the
// archive, member and file names, the list file) is ours and is never read
// as a command: the settings' words and our arguments go to the program as
// separate arguments without a shell, and only a command line that itself
// asks for the shell (a redirection such as zip's "-@ <") runs through the
// command processor, with every argument of ours quoted for it.
//
// Names that begin with "-" cannot become options either: files are named
// "./-name", members are put behind "--" (or, for unzip, which takes no
// "--", start with the pattern "[-]"); the wildcard characters of a member
// name are bracketed for unzip and escaped with "\\" for zip, so that a
// name matches only itself.
#include <string>
#include <vector>

#include "foundation/estring.h"
#include "platform/process.h"

struct DirEntry;

// The text in double quotes when it holds a blank or "%" or begins with "-",
// else unchanged (for texts shown and for the settings' own command lines).
Estring quoteArgument(const char* text);

// The first word of command looked up with the program search (the program's
// own directory searched as well). Found: the word becomes the full path
// (quoted as above) and tolerated becomes 1 for unzip (its warnings), else
// 0; hostPath, when given, gets the program's host path. Not found: the
// command stays as it is.
bool resolveArchiver(Estring& command, int& tolerated, std::string* hostPath = nullptr);

// The program of a command line, lower case, without a directory or ".exe"
// ("arj" for "/usr/bin/arj a -r").
std::string archiverKey(const Estring& command);

// The host name of a file of the current directory given by its system name,
// as the archiver is told it.
std::string hostNameOfFile(const std::string& systemName);

// How names reach an archiver.
enum ArchiverNames : int {
    NAMES_MEMBERS = 0,  // members inside the archive ("\" becomes "/")
    NAMES_FILES = 1,    // files of the current directory (host names)
};

// One run: the settings' command line, the archive (host path), and further
// parts. A part is ours (a name or word, made safe and quoted as needed) or
// the settings' (text, such as a list-file switch); a glued part follows the
// one before it without a blank ("!" and the list file's name).
struct ArchiverPart {
    std::string text;  // the word; for a name the name (system form)
    bool ours = true;
    bool glued = false;
    bool isName = false;  // text is a member or file name
    std::string pattern;  // for a name: the word it goes into, "!" standing for it
};

// The parts for one panel entry: a file is memberPrefix + name; a directory
// is the directory pattern (DirSpec) with each "!" standing for memberPrefix + name, one
// part per blank-separated word of the dirSpec ("! !\*" gives "docs" and
// "docs\*"); an empty dirSpec names a directory by itself.
std::vector<ArchiverPart> archiverArgument(const DirEntry& entry, const char* memberPrefix,
                                           const char* dirSpec);
// A part's word in the system's form, as shown (and as a list file line
// before the host conversion).
std::string partWord(const ArchiverPart& part);

// A part as one line of a list file (host form, names made safe; list
// files name files and members literally).
std::string listFileLine(const ArchiverPart& part, int names);

struct ArchiverCall {
    Estring command;                  // from the settings
    std::string archive;              // host path of the archive; empty for none
    std::vector<ArchiverPart> parts;  // after the archive
    int names = NAMES_MEMBERS;        // what the names of ours are
    // Set: the archiver runs away from the terminal (runArchiverCall), and
    // what it wrote last is kept here.
    sys::WatchedRun* watched = nullptr;
};

// What a call becomes: the arguments of a direct run, or the command text
// for the command processor, and the text shown above the output.
struct ArchiverCommandLine {
    bool found = false;             // the program was found
    std::string program;            // the first word as written
    std::vector<std::string> argv;  // direct run; empty when the shell runs it
    std::string shellText;          // run by the command processor
    std::string display;
    int tolerated = 0;
};
ArchiverCommandLine buildArchiverCommand(const ArchiverCall& call);

// Runs the call in this terminal with the current directory as it is. The
// exit code; -1 when the program could not be started (after "Program not
// found" with its name, or the error of the start); tolerated gets the exit
// code that still counts as success.
//
// A watched call runs away from the terminal instead (sys::runWatched): with
// no terminal input at all it can ask no question (an extractor's "disk
// full?  Continue?" finds no answer and it stops), vn's screen stays with a
// window showing the command and the last line the archiver wrote, Ctrl-C
// ends it (the break is spent on it: watched->stopped tells), and the ends
// of its output stay for the report of a failure. -1 too when a signal
// ended it.
int runArchiverCall(const ArchiverCall& call, int& tolerated);

// For a watched call that failed with `code`: how the archiver ended
// ("unzip ended with exit status 50") and the last lines it wrote, those of
// its output before those of its errors, one per line.
std::string archiverFailureText(const ArchiverCall& call, int code);

// The last `count` lines of an archiver's output as a message shows them:
// what a carriage return or a backspace wrote over is gone, escape
// sequences and other control characters are dropped, blanks trimmed and
// blank lines left out; in the process code page.
std::vector<std::string> lastOutputLines(const std::string& output, size_t count);

// Test seam: when set, calls are handed here instead of being run.
using ArchiverRunner = int (*)(const ArchiverCommandLine& line);
void setArchiverRunner(ArchiverRunner runner);
