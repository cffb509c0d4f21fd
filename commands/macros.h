#pragma once
// The macro language of user commands: the macro character (CmdChar, "!" by
// default) followed by a letter stands for the current file, the tagged
// files, a panel's directory, a list file, or a text asked from the user.
//
// The result is text for the host's command processor: every expansion that
// stands for a file or directory is its host path, quoted for the shell, so
// that no file name can become part of the command; a bare name that starts
// with "-" gets "./" in front, so that no program takes it for an option.
// The literal text of the command is converted from the code page to the
// host's encoding.
#include <string>

#include "foundation/estring.h"

struct PanelState;

enum MacroMode : int {
    MACRO_RUN = 0,      // every macro expanded
    MACRO_FILE = 1,     // as 0 for a given file; a command without a macro gets it appended
    MACRO_PROMPTS = 2,  // only the prompts asked; everything else copied for a later pass
};

// What one expansion found.
struct MacroUse {
    bool target = false;     // the command holds the per-file target macro ("t")
    bool listLeft = false;   // a tagged list stopped at the length limit: files stay tagged
};

// Expands the command in place for the panel of `side`. fileName (or null) is
// the current file in MACRO_FILE mode; target (or null) the file the "t"
// macro stands for (else the current file). 1 when the command used "t", 0
// otherwise, -1 when the user cancelled a prompt or an archive member could
// not be taken out.
int expandMacros(std::string& command, const char* fileName, int side, int mode, const char* target = nullptr,
                 MacroUse* use = nullptr);
int expandMacrosInString(Estring& command, const char* fileName, int side, int mode);

// Typing a file's name or path into a command line. `before` is the text up
// to the cursor, `word` a host path or name; `out` gets the text that, put
// in at the cursor, the expansion of the command and then the shell read as
// exactly that word: quoted for the point it lands at (outside quotes, or
// inside the user's own '...' or "..."), the macro character doubled, no "%"
// left to start an environment reference, in the code page of typed text;
// a space behind, unless the word ends in "/" or stands inside quotes.
// False when the point is one where no quoting can keep it one word.
bool commandLineWord(const std::string& before, const std::string& word, std::string& out);
// The host forms a command line takes: of a system path, and of a name in
// the panel's directory ("./-x" for a name that starts with "-").
std::string hostPathWord(const char* systemPath);
std::string hostNameWord(const PanelState& p, const char* name);

// Every macro character doubled, so a later expansion keeps it literal.
Estring doubleMacroChars(const char* text);

// A new, empty temporary file "VN$<pid>.<n>" (smallest free n) in `directory`
// (system path) or the temporary directory; its system path in `out`. 0, or
// the error that stopped the creation.
unsigned tempFileName(Estring& out, const char* directory = nullptr);
// Deletes every temporary file of this process in the temporary directory.
void removeTempFiles();
// The temporary directory, system form ("" when it cannot be made).
Estring tempDirectory();
