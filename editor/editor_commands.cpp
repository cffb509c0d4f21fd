// Command keys of the editor: saving, leaving, and the option toggles.
#include "dialogs/dialog.h"
#include "editor/text_file.h"
#include "editor/vn_editor.h"
#include "platform/input_event.h"
#include "foundation/config.h"

namespace {
enum : int {
    kEsc = 27, kF2 = 1060, kF10 = 1068, kShiftF10 = 1093, kIns = 1082, kAlt1 = 1120, kAlt8 = 1127,
    kAltU = 1022, kAltI = 1023,
};

enum : int { kSave = 's', kDiscard = 'd', kEdit = 'e' };

// "There are unsaved changes": Save (default, also Enter), Discard, Edit (also Esc).
int askUnsaved() {
    Dialog box(-1, -3, 35, 5, colour(colourMessages));
    static const char hot[] = " sde";
    box.addStaticText(-1, 0, "There are unsaved changes");
    box.addPushButton(3, 1, true, kSave, "Save");
    box.addPushButton(12, 1, false, kDiscard, "Discard");
    box.addPushButton(24, 1, false, kEdit, "Edit");
    box.setHotKeys(hot, 4);
    int answer = box.run();
    if (answer == KEY_ENTER) answer = kSave;
    return answer;
}
}  // namespace

int VNEditor::save() {
    storeLine();
    if (saveText(fileName, lines.data, lineCount) != 0) return -1;
    modified = 0;
    return 0;
}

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

bool VNEditor::commandKey(int key, uint16_t) {
    switch (key) {
    case kF2: save(); return true;
    case kF10:
    case kEsc: quitRequest = 1; return true;
    case kShiftF10: quitRequest = 2; return true;
    case kIns: config().OverStrike = !config().OverStrike; return true;
    case kAltU:
        unixLineEnds = !unixLineEnds;
        return true;
    case kAltI:
        config().AutoIndent = !config().AutoIndent;
        return true;
    default: break;
    }
    if (key >= kAlt1 && key <= kAlt8) {
        config().TabWidth = key - kAlt1 + 1;
        refreshLineInfo();
        byteToColumn();
        redraw = 1;
        return true;
    }
    return false;
}
