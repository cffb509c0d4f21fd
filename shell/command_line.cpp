/*
 * Turns the program's arguments into a CommandLine and tells the caller whether to run, print a
 * text or fail. Arguments are taken from left to right: double-dash words first, then switches,
 * and what remains is tested on the disk to tell a directory from an ini file. The first error
 * ends the parse, so out may be partly filled by then.
 */
#include "shell/command_line.h"

#include <cstring>
#include <string>

#include "panels/resolve_path.h"
#include "panels/directory.h"
#include "platform/drives.h"
#include "platform/errors.h"

const char* const usageText =
    "Usage:\tvn [ini_file] [/v|/e file_name] [/l|/r directory]\n"
    "\t/v: invoke internal viewer\n"
    "\t/e: invoke internal editor\n"
    "\t/l: specify left panel's directory\n"
    "\t/r: specify right panel's directory\n"
    "\tvn [ini_file] [/x|-P file] [directory [directory]]\n"
    "\t/x: at exit, write a shell command that changes to the active panel's directory\n"
    "\t-P: at exit, write the active panel's directory\n"
    "\tdirectory: start the left panel there, a second one the right panel\n"
    "\t--help: print the usage text and exit\n"
    "\t--version: print the version and exit\n";
const char* const noFileText = "No file specified\n";
const char* const versionText = "vn 2.12\n";

namespace {

// The switch letter (lower case), or 0 when the argument is not a switch.
char switchLetter(const char* arg)
{
    // After "-" only the first letter counts, so "-view" is the switch v; after "/" there must be
    // exactly one character.
    if (arg[0] == '-' || (arg[0] == '/' && arg[1] != 0 && arg[2] == 0)) {
        char c = arg[1];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        // A lone "-" becomes '?', which no case of the parser accepts, so it ends in the usage
        // text.
        return c ? c : '?';
    }
    return 0;
}

}  // namespace

Estring commandLinePath(const char* arg)
{
    if (arg[0] == '/') {
        std::string system;
        if (sys::toSystem(arg, system))
            return Estring(system.c_str());
        return Estring();
    }
    Estring path(arg);
    if (resolvePath(path, nullptr) != 0)
        return Estring();
    return path;
}

bool directoryListable(const char* path)
{
    Directory dir(path);
    unsigned rc = dir.findFirst("*", 0x37, nullptr);
    return rc == 0 || rc == sys::ERROR_FILE_NOT_FOUND || rc == sys::ERROR_NO_MORE_FILES;
}

CommandLineResult parseCommandLine(int argc, const char* const* argv, CommandLine& out, const char** message)
{
    *message = nullptr;
    bool switches = true;
    int directories = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (switches && arg[0] == '-' && arg[1] == '-') {
            if (std::strcmp(arg, "--") == 0) {
                switches = false;
                continue;
            }
            if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0) {
                *message = arg[2] == 'h' ? usageText : versionText;
                return COMMAND_LINE_SHOWN;
            }
            *message = usageText;
            return COMMAND_LINE_ERROR;
        }
        char letter = switches ? switchLetter(arg) : 0;
        if (!letter) {
            Estring full = commandLinePath(arg);
            // An argument that cannot be resolved is tested and kept as it was typed.
            if (full.empty())
                full = arg;
            // What cannot be listed as a directory is taken for the ini file, whether it exists or
            // not; a later one replaces an earlier one.
            if (!directoryListable(full)) {
                out.iniFile = full;
                continue;
            }
            // Only bare directories are counted, so /l and /r do not use up the two places.
            if (directories == 2) {
                *message = usageText;
                return COMMAND_LINE_ERROR;
            }
            (directories++ == 0 ? out.leftDir : out.rightDir) = arg;
            continue;
        }
        // The next argument is taken as the value whatever it looks like: "/v /e" views a file
        // named "/e".
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        switch (letter) {
        case 'h':
            *message = usageText;
            return COMMAND_LINE_SHOWN;
        case 'v':
        case 'e':
            if (!next) {
                *message = noFileText;
                return COMMAND_LINE_ERROR;
            }
            if (letter == 'v') {
                out.view = true;
                out.viewFile = next;
            } else {
                out.edit = true;
                out.editFile = next;
            }
            ++i;
            break;
        case 'p':
            // Without a file name this switch is passed over, where /v and /e report an error.
            if (next) {
                out.directoryFile = next;
                ++i;
            }
            break;
        case 'l':
        case 'r':
        case 'x': {
            Estring value = next ? Estring(next) : Estring();
            if (next)
                ++i;
            if (letter == 'l')
                out.leftDir = value;
            else if (letter == 'r')
                out.rightDir = value;
            else {
                // The flag lets the caller tell /x without a name from no /x at all, since
                // exitFile is empty in both cases.
                out.exitFileGiven = true;
                out.exitFile = value;
            }
            break;
        }
        default:
            *message = usageText;
            return COMMAND_LINE_ERROR;
        }
    }
    return COMMAND_LINE_RUN;
}
