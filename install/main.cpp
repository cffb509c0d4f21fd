// install: places the program's folder on the desktop with three program
// objects in it: one starting vn from the directory it was unpacked into, one
// showing the manual and one opening the read-me file in the system editor.
// Takes no arguments, shows nothing, always ends with 0; a creation that fails
// (no desktop, an existing folder) does not stop the rest.
#include "platform/install/host.h"

#include <string>

namespace {

const char* const folderClass = "WPFolder";
const char* const folderTitle = "Dudoro/2";
const char* const folderSetup = "OBJECTID=<ZO2_FOLDER>";
const char* const folderLocation = "<WP_DESKTOP>";
const char* const programClass = "WPProgram";
const char* const programLocation = "<ZO2_FOLDER>";

// The host's stand-ins for the original's programs: vn itself has no ".exe",
// the book viewer's place is taken by the manual page reader (on the page
// beside the program, as Shift-F1 reads it), the system editor's by the
// user's editor. The build puts vn.1 and read.me beside the program.
const char* const programName = "vn";
const char* const manualViewer = "man";
const char* const manualParameters = "-l vn.1";
const char* const readMeFile = "read.me";

// The current drive and directory as "X:\path", or "X:\" in a root. False
// when the host cannot tell where we are (the working directory was removed).
bool currentDirectory(std::string& current) {
    unsigned long drive = 0;
    std::string dir;
    if (sys::queryCurrentDisk(drive) != sys::NO_ERROR) return false;
    if (sys::queryCurrentDir(0, dir) != sys::NO_ERROR) return false;
    current = "@:\\";
    current[0] = static_cast<char>(drive + 0x40);
    current += dir;
    return true;
}

// A value inside a setup string: "^" makes the next character literal, so a
// directory named "a;PARAMETERS=x" stays one value.
std::string setupValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ';' || c == '^') out += '^';
        out += c;
    }
    return out;
}

void createProgramObject(const char* title, const std::string& executable, bool prefix,
                         const std::string* parameters) {
    std::string current;
    // Without a known directory the object would start in the wrong place.
    if (!currentDirectory(current)) return;
    std::string setup = "EXENAME=";
    if (prefix) setup += setupValue(current) + "\\";
    setup += setupValue(executable);
    setup += ";STARTUPDIR=" + setupValue(current);
    if (parameters) setup += ";PARAMETERS=" + setupValue(*parameters);
    sys::createObject(programClass, title, setup.c_str(), programLocation, sys::CO_REPLACEIFEXISTS);
}

// $EDITOR may carry options ("emacs -nw"): its first word is the program, the
// rest go before the file name, as a shell would run it.
void splitEditor(const std::string& command, std::string& program, std::string& options) {
    size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) {
        program = "vi";
        return;
    }
    size_t end = command.find_first_of(" \t", start);
    program = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) return;
    size_t rest = command.find_first_not_of(" \t", end);
    if (rest != std::string::npos) options = command.substr(rest) + " ";
}

}  // namespace

int main() {
    sys::createObject(folderClass, folderTitle, folderSetup, folderLocation, sys::CO_FAILIFEXISTS);

    createProgramObject("Dudoro/2", programName, true, nullptr);

    const std::string manual = manualParameters;
    createProgramObject("Dudoro/2 Manual", manualViewer, false, &manual);

    std::string editor, options;
    splitEditor(sys::systemEditor(), editor, options);
    const std::string readMe = options + readMeFile;
    createProgramObject("Dudoro/2 Read Me", editor, false, &readMe);

    return 0;
}
