#pragma once
// Desktop objects on the host: a program object is a freedesktop ".desktop"
// launcher in the desktop directory, a shadow a symbolic link there, and
// opening a folder is xdg-open. Paths are host paths.
#include <string>
#include <vector>

namespace sys {

// The desktop directory: `xdg-user-dir DESKTOP`, else ~/Desktop.
std::string desktopDirectory();

// A launcher named after the title running exec (program and arguments) in
// startDir; terminal asks for a terminal window. Fails with 80 when an object
// of that name exists; 0, or the original error number.
unsigned createProgramObject(const std::string& title, const std::vector<std::string>& exec,
                             const std::string& startDir, bool terminal);
// A link to target on the desktop, named as the target. 80 when it exists.
unsigned createShadowObject(const std::string& target);
// The desktop's file manager on a directory (xdg-open, detached).
unsigned openFolderWindow(const std::string& directory);

// The Exec value of a desktop entry for an argument vector: each argument
// quoted where the desktop entry rules ask for it.
std::string desktopExecLine(const std::vector<std::string>& exec);

}  // namespace sys
