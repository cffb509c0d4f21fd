#pragma once
// Text of a freedesktop desktop entry for a program object.
#include <string>
#include <vector>

namespace sys {

struct DesktopEntry {
    std::string name;               // the object's title
    std::vector<std::string> exec;  // program and its arguments, host form
    std::string path;               // working directory, host form; empty for none
    std::string setup;              // the setup string the object was made from
};

// A value of type string: backslash, newline, tab, carriage return and a
// leading blank escaped.
std::string escapeValue(const std::string& value);

// One argument of an Exec line, quoted where it holds a reserved character so
// that no name can turn into part of a command; '%' doubled (field codes).
std::string quoteExecArgument(const std::string& arg);

// Splits a program's parameters the way the original's C runtime split a
// command tail: blanks separate words, double quotes group them.
std::vector<std::string> splitParameters(const std::string& parameters);

std::string desktopEntryText(const DesktopEntry& entry);

}  // namespace sys
