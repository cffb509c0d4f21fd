// The help compiler run by the build: reads the help text source and writes
// the help file the program loads (see dialogs/help_file.h). Any fault in the
// source (a line too long, a topic too long, no page for unknown topics)
// stops the build with the line at fault.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "dialogs/help_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: compile_help SOURCE HELPFILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const std::string compiled = compileHelpSource(text.str(), error);
    if (compiled.empty()) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    // Written aside and renamed, so a failed build never leaves half a file.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(compiled.data(), static_cast<std::streamsize>(compiled.size()));
        if (!out.flush()) {
            std::cerr << temporary << ": cannot be written\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
