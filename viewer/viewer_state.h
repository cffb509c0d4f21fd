#pragma once
// What the viewer keeps between runs and shares with file find and the editor:
// the search text and its options, the translation code page and the place in
// the code page list that the next Alt+T takes. The wrapping and tab width
// settings live in the configuration (ViewerWrap, TabWidth, TranslateCP).
#include <cstdint>

#include "foundation/estring.h"

struct ViewerShared {
    Estring searchString;           // filled by F7, and by file find before it shows a file
    uint8_t searchCase = 0;         // case-sensitive
    uint8_t searchReverse = 0;
    uint8_t searchWholeWord = 0;
    unsigned translationCodePage = 0;  // the file's code page; 0: the system's (no translation)
    int32_t codePageListPosition = 0;  // index into TranslateCP of the next entry
    uint8_t hexMode = 0;            // cleared at the start of every run
};

// The process-wide record.
ViewerShared& viewerShared();
// Tests: everything back to its start value.
void resetViewerShared();

// The code page the system shows text in.
unsigned systemCodePage();

// The byte map from a code page to the system's: identity for bytes 0 to 31,
// bytes 32 to 255 translated (a byte that has no translation keeps its value).
// codePage 0 or equal to the system's gives the identity. The map lives until
// the next call with another code page.
const uint8_t* codePageMap(unsigned codePage);

// The code page list (TranslateCP) and its entries, for the viewer and the
// editor. editCodePageListDialog asks for the list (" Code Page Translation ")
// and takes its first entry; false when Esc put the list back. takeNextCodePage
// takes the entry at the list position: after the last entry once no
// translation, then the first again. A code page that cannot be translated
// shows "Invalid code page" and means none.
bool editCodePageListDialog();
void takeNextCodePage();
