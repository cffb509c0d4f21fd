// Command keys of the editor: help, saving, blocks and the clipboard, search
// and replace, going to a line or bracket, code pages, indenting, leaving and
// the option toggles.
#include "dialogs/dialog.h"
#include "dialogs/help_viewer.h"
#include "dialogs/message_box.h"
#include "editor/edit_positions.h"
#include "editor/text_file.h"
#include "editor/vn_editor.h"
#include "dialogs/message_lines.h"
#include "foundation/os_services.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/input_event.h"
#include "platform/target_path.h"
#include "foundation/config.h"
#include "screen/screen.h"
#include "viewer/viewer_state.h"

#include <cstring>
#include <string>

namespace {
// Codes from 1000 up are 1000 plus a scan code, the form dispatchKey also builds: F1 has scan code
// 59 and so is 1059. The smaller ones are plain control characters.
constexpr int
    kCtrlC = 3, kCtrlV = 22, kCtrlX = 24, kEsc = 27,
    kAltT = 1020, kAltU = 1022, kAltI = 1023, kAltLBracket = 1026, kAltL = 1038, kAltC = 1046, kAltM = 1050,
    kF1 = 1059, kF2 = 1060, kF3 = 1061, kF4 = 1062, kF5 = 1063, kF6 = 1064, kF7 = 1065, kF8 = 1066,
    kF10 = 1068, kIns = 1082, kDel = 1083, kShiftF7 = 1090, kShiftF10 = 1093, kAltF7 = 1110,
    kAlt1 = 1120, kAlt8 = 1127, kCtrlIns = 1146, kAltLeft = 1155, kAltRight = 1157;

constexpr int kSave = 's', kDiscard = 'd', kEdit = 'e';
constexpr int saveAsHistory = 12;

// "There are unsaved changes": Save (default, also Enter), Discard, Edit (also Esc).
int askUnsaved() {
    Dialog box(-1, -3, 35, 5, colour(COLOUR_MESSAGES));
    static const char hot[] = " sde";
    box.addStaticText(-1, 0, "There are unsaved changes");
    box.addPushButton(3, 1, true, kSave, "Save");
    box.addPushButton(12, 1, false, kDiscard, "Discard");
    box.addPushButton(24, 1, false, kEdit, "Edit");
    box.setHotKeys(hot, 4);
    int answer = box.run();
    // Enter counts as Save. Esc is passed on as it is, and leaveAllowed treats each answer other
    // than Save and Discard as staying in the editor.
    if (answer == KEY_ENTER) answer = kSave;
    return answer;
}

// Cuts off the directory before looking for the dot, so "c:\a.mnu\notes" has no extension. The
// part after the last dot is compared, so `ext` is given without one.
bool hasExtension(const Estring& name, const char* ext) {
    const char* base = std::strrchr(name.c_str(), '\\');
    base = base ? base + 1 : name.c_str();
    const char* dot = std::strrchr(base, '.');
    return dot && compareNational(dot + 1, ext) == 0;
}
}  // namespace

int VNEditor::helpTopic() const {
    if (hasExtension(fileName, "mnu")) return HELP_USER_MENU_FILE;
    const Estring ini = config().iniPath.empty() ? programFile(INI_FILE_KIND) : config().iniPath;
    std::string full;
    // The path is made full so that a relative setting can still match fileName; if that fails, it
    // is compared as written.
    const Estring iniFull = sys::fullPath(ini.c_str(), full) == sys::NO_ERROR ? Estring(full.c_str()) : ini;
    if (compareNational(iniFull.c_str(), fileName.c_str()) == 0) return HELP_INI_FILE;
    return HELP_EDITOR;
}

int VNEditor::save() {
    // Edits to the cursor line live in lineBuffer until storeLine puts them into the line array;
    // without this call saveText would write the old line.
    storeLine();
    // A failed write leaves `modified` set, so leaveAllowed still sees unsaved changes.
    if (saveText(fileName, lines.data, lineCount) != 0) return -1;
    modified = 0;
    return 0;
}

// Returns 0 when saved, 1 when the user cancels or leaves the name empty, and -1 when writing
// fails. The editor takes on the new name only after a successful write.
int VNEditor::saveAs() {
    char name[261];
    std::strncpy(name, fileName.c_str(), sizeof name - 1);
    // strncpy adds no terminator when the name fills the buffer, which holds 260 characters and
    // the final zero.
    name[sizeof name - 1] = 0;
    {
        Dialog d(-1, -3, 60, 4, ::colour(COLOUR_MESSAGES));
        d.addStaticText(1, 0, "Save As");
        d.addStringField(1, 1, true, name, 56, 260, saveAsHistory);
        if (d.run() == KEY_ESC || name[0] == 0) return 1;
    }
    std::string full;
    const Estring target = sys::fullPath(name, full) == sys::NO_ERROR ? Estring(full.c_str()) : Estring(name);
    // Another file that the save would replace is not overwritten without
    // asking, and the question names it as it is: a name that differs only in
    // case is another file unless its file system folds case.
    const std::string existing = sys::existingTarget(target.c_str());
    // Saving onto the file being edited needs no question, even if the name was typed differently.
    if (!existing.empty() && !sys::sameFile(existing, fileName.c_str()) &&
        messageBox("File already exists, overwrite?", existing.c_str(), MB_OK_CANCEL) != MB_RESULT_OK)
        return 1;
    storeLine();
    if (saveText(target, lines.data, lineCount) != 0) return -1;
    modified = 0;
    // The comparison is exact, so a name that differs only in case is adopted too. The short name
    // and the position entry are derived from fileName and must follow it.
    if (std::strcmp(target.c_str(), fileName.c_str()) != 0) {
        fileName = target;
        shortName = shortenPath(fileName, statusNameWidth());
        positionIndex = editPositions().find(fileName);
    }
    return 0;
}

// Returns true when the editor may close. With quitRequest 2 it saves without asking, and a failed
// save keeps the editor open; otherwise a failed save brings the question back, so the user can
// still discard or go on editing.
bool VNEditor::leaveAllowed() {
    if (!modified) return true;
    if (quitRequest == 2) return save() == 0;
    for (;;) {
        int answer = askUnsaved();
        if (answer == kDiscard) {
            discarded = true;
            return true;
        }
        if (answer != kSave) return false;
        if (save() == 0) return true;
    }
}

// Returns true when the key has been dealt with; false lets handleKey try it as an editing,
// movement or text key.
bool VNEditor::commandKey(int key, uint16_t shift) {
    const bool shiftHeld = (shift & (sys::SHIFT_LEFT | sys::SHIFT_RIGHT)) != 0;
    switch (key) {
    case kF1:
        storeLine();
        showHelp(helpTopic());
        redraw = 1;
        return true;
    case kF2:
        // An unchanged text is not written again: loading may have split
        // lines or dropped bytes, and the file on disk is what the user has.
        if (modified || !sys::pathExists(fileName.c_str())) save();
        return true;
    case kF3:
        saveAs();
        redraw = 1;
        return true;
    case kF4:
    case kCtrlX: cutBlock(); return true;
    case kF5:
    case kCtrlIns:
    case kCtrlC: copyBlock(); return true;
    case kF6:
    case kCtrlV: paste(); return true;
    case kF7: findCommand(true, false); return true;
    case kShiftF7: findCommand(false, false); return true;
    case kAltF7: findCommand(false, true); return true;
    case kF8: replaceCommand(); return true;
    case kF10:
    // Only a request is recorded here. In leaveAllowed, 1 leads to the question about unsaved
    // changes and 2 to saving without it.
    case kEsc: quitRequest = 1; return true;
    case kShiftF10: quitRequest = 2; return true;
    case kIns:
        if (shiftHeld) paste();
        else config().OverStrike = !config().OverStrike;
        return true;
    case kDel:
        // Plain Del is declined so that handleKey can delete the block or the character at the
        // cursor.
        if (!shiftHeld) return false;
        cutBlock();
        return true;
    case kAltLeft: indentLines(-config().IndentWidth); return true;
    case kAltRight: indentLines(config().IndentWidth); return true;
    case kAltL: goToLineCommand(); return true;
    case kAltM:
    case kAltLBracket: matchBracket(); return true;
    case kAltC:
        storeLine();
        editCodePageListDialog();
        codePageChanged();
        return true;
    case kAltT:
        takeNextCodePage();
        codePageChanged();
        return true;
    case kAltU:
        unixLineEnds = !unixLineEnds;
        modified = 1;  // the file's bytes would change
        return true;
    case kAltI:
        config().AutoIndent = !config().AutoIndent;
        return true;
    default: break;
    }
    // Relies on the codes for Alt+1 to Alt+8 being consecutive: Alt+4 is 1123, and 1123 - 1120 + 1
    // gives a tab width of 4.
    if (key >= kAlt1 && key <= kAlt8) {
        config().TabWidth = key - kAlt1 + 1;
        refreshLineInfo();
        // The cursor keeps its byte position, but the column it stands in depends on the tab width
        // and must be worked out again.
        byteToColumn();
        redraw = 1;
        return true;
    }
    return false;
}
