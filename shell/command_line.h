#pragma once
// The command line of vn: [ini_file] [/v|/e file_name] [/l|/r directory] [/x exit_file]
// [-P directory_file] [directory [directory]], and --help and --version.
//
// A switch is "-" and a letter, or "/" and a letter alone: on this host an
// argument such as "/home/ann/work.ini" is an absolute path, not the switch /h.
// "--" ends the switches; any other argument beginning with "--" is unknown.
#include "foundation/estring.h"

struct CommandLine {
    Estring iniFile;        // full path; empty when none was named
    bool view = false;      // /v: show viewFile and exit
    Estring viewFile;
    bool edit = false;      // /e: edit editFile and exit
    Estring editFile;
    Estring leftDir;        // /l, /r: start directories (empty: the ini's Left/Right)
    Estring rightDir;
    bool exitFileGiven = false;
    Estring exitFile;       // /x: command file written at exit
    Estring directoryFile;  // /p: the active panel's host directory written at exit
};

extern const char* const usageText;
extern const char* const noFileText;
extern const char* const versionText;

// How the command line ends the run, if it does.
enum CommandLineResult {
    COMMAND_LINE_RUN,    // go on
    COMMAND_LINE_SHOWN,  // --help or --version: `message` to standard output, exit code 0
    COMMAND_LINE_ERROR,  // `message` to standard error, exit code 2
};

// Parses the arguments (argv[0] is the program). Directory arguments go to
// leftDir and then rightDir, as /l and /r do (a later one wins); a third is
// an error.
CommandLineResult parseCommandLine(int argc, const char* const* argv, CommandLine& out, const char** message);

// A path from the command line in the system's form: a host path ("/tmp/x")
// through the drive table, anything else through resolvePath. Empty when it
// cannot be resolved.
Estring commandLinePath(const char* arg);

// True when a search for "*" in the directory succeeds or finds nothing.
bool directoryListable(const char* path);
