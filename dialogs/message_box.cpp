#include "dialogs/message_box.h"

#include "foundation/display_text.h"
#include "foundation/user_prompt.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dialogs/dialog.h"
#include "dialogs/message_lines.h"
#include "foundation/os_services.h"
#include "screen/screen.h"
#include "foundation/config.h"

namespace {

struct ButtonSpec {
    const char* label;
    int key;
    int offset;  // from h, half the inner width
    char hot;    // Alt letter, ' ' for none
};

struct KindSpec {
    int count;
    ButtonSpec buttons[5];
    int minWidth;
};

// The low four bits of kind index this table, so the rows must stay in the order MB_OK to
// MB_RETRY_SKIP_CANCEL.
const KindSpec kinds[4] = {
    {1, {{"OK", MB_RESULT_OK, -3, 'o'}}, 8},
    {2, {{"OK", MB_RESULT_OK, -9, 'o'}, {"Cancel", MB_RESULT_CANCEL, -1, ' '}}, 20},
    {5,
     {{"OK", MB_RESULT_OK, -24, 'o'},
      {"Cancel", MB_RESULT_CANCEL, -16, ' '},
      {"Skip", MB_RESULT_SKIP, -4, 's'},
      {"All", MB_RESULT_ALL, 6, 'a'},
      {"None", MB_RESULT_NONE, 15, 'e'}},
     50},
    {3,
     {{"Retry", MB_RESULT_RETRY, -16, 'r'}, {"Skip", MB_RESULT_SKIP, -5, 's'},
      {"Cancel", MB_RESULT_CANCEL, 5, ' '}},
     33},
};

}  // namespace

uint8_t showMessageBox(const char* message, const char* detail, int kind) {
    return showMessageBoxWithLines(message, detail, kind, {});
}

uint8_t showMessageBoxWithLines(const char* message, const char* detail, int kind, const std::vector<Estring>& below) {
    int limit = screenCols - 8;
    std::vector<Estring> lines = breakMessageLines(message, limit);
    Estring shortDetail = shortenPath(detail ? detail : "", limit);
    const KindSpec* layout = (kind & 0x0F) <= 3 ? &kinds[kind & 0x0F] : nullptr;

    int w = layout ? layout->minWidth : 0;
    for (const Estring& line : lines)
        if (displayWidth(line.c_str()) > w) w = displayWidth(line.c_str());
    if (displayWidth(shortDetail.c_str()) > w) w = displayWidth(shortDetail.c_str());
    std::vector<Estring> extra;
    for (const Estring& line : below) {
        extra.push_back(shortenPath(line, limit));
        if (displayWidth(extra.back().c_str()) > w) w = displayWidth(extra.back().c_str());
    }
    w += (w % 2 == 0) ? 2 : 3;
    int h = w / 2;
    int n = static_cast<int>(lines.size());
    const int detailRow = n;
    n += static_cast<int>(extra.size());

    int attribute = (kind & MB_NOTICE) ? colour(COLOUR_MESSAGES) : colour(COLOUR_ERRORS);
    Dialog box(-1, -3, w + 2, n + 4, attribute);
    char hot[Dialog::maxControls];
    int controls = 0;
    for (int i = 0; i < detailRow; ++i) hot[controls = box.addStaticText(-1, i, lines[i])] = ' ';
    hot[controls = box.addStaticText(-1, detailRow, shortDetail)] = ' ';
    // The extra lines share one left edge, so that their columns line up.
    int extraWidth = 0;
    for (const Estring& line : extra) extraWidth = std::max(extraWidth, displayWidth(line.c_str()));
    for (size_t i = 0; i < extra.size(); ++i)
        hot[controls = box.addStaticText((w - extraWidth) / 2, detailRow + 1 + int(i), extra[i])] = ' ';
    if (layout) {
        for (int b = 0; b < layout->count; ++b) {
            const ButtonSpec& button = layout->buttons[b];
            controls = box.addPushButton(h + button.offset, n + 1, b == 0, button.key, button.label);
            hot[controls] = button.hot;
        }
    }
    box.setHotKeys(hot, controls + 1);
    int answer = box.run();
    if (answer == KEY_ENTER) answer = MB_RESULT_OK;
    return static_cast<uint8_t>(answer);
}

// kind is set even when the result is null, so a caller that falls back on the system message
// still has a button set.
const char* fileErrorMessage(int error, int& kind) {
    kind = MB_RETRY_SKIP_CANCEL;
    switch (error) {
    case 2: kind = MB_OK_CANCEL; return "File not found";
    case 3: kind = MB_OK_CANCEL; return "Path not found";
    case 5: return "Access Denied";
    case 19: return "Disk write protected, cannot write";
    case 21: return "Drive not ready";
    case 23:
    case 27: return "Error reading disk";
    case 32: return "Sharing violation";
    case 82: return "Cannot create";
    case 112: return "No room for";
    case 123: kind = MB_OK_CANCEL; return "Invalid name";
    case 206: kind = MB_OK_CANCEL; return "Name too long";
    case 251: return "Directory in use, cannot rename";
    default: return nullptr;
    }
}

void reportFileError(int& error, bool& giveUp, const char* name, const char* altDetail) {
    int kind;
    const char* fixed = fileErrorMessage(error, kind);
    Estring message;
    if (fixed)
        message = fixed;
    else
        systemMessage(message, static_cast<unsigned>(error));
    const char* detail = name;
    if ((error == 3 || error == 206) && altDetail) detail = altDetail;
    uint8_t answer = messageBox(message, detail, kind);
    // Cancel also sets giveUp in the next line; Skip and OK set it but keep the error code. Retry
    // leaves giveUp as it was, so a caller that loops on it must start with false.
    if (answer == MB_RESULT_CANCEL) error = -1;
    if (answer != MB_RESULT_RETRY) giveUp = true;
}

uint8_t messageBoxWithLines(const char* message, const char* detail, int kind, const std::vector<Estring>& below) {
    if (currentUserPrompt() != showMessageBox) return askUser(message, detail, kind);
    return showMessageBoxWithLines(message, detail, kind, below);
}

uint8_t messageBox(const char* message, const char* detail, int kind) {
    // A prompt installed in place of the box (tests) answers instead.
    UserPrompt prompt = currentUserPrompt();
    if (prompt && prompt != showMessageBox) return prompt(message, detail, kind);
    return showMessageBox(message, detail, kind);
}
