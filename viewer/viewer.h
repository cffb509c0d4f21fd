#pragma once
// The internal viewer: one file, read-only, on the whole screen, as text
// (tabs expanded, lines wrapped or not) or as a hex dump, with search, go to
// line or offset, code-page translation and a hand-over to the editor. The
// file is never loaded: every byte comes from a RandomFile by offset, and a
// file that grows while it is shown can be followed to its new end.
#include <cstdint>

// Runs the viewer until the user leaves and returns the key that left (Esc or
// F10; 0 when the file could not be opened, after the message). A start
// offset >= 0 positions the screen as for a found text there and highlights
// the length of the shared search text (file find).
int viewFile(const char* fileName, int64_t startOffset = -1);

// What the viewer reaches outside its own subsystem; each may be empty (then
// F1 or Alt+F4 does nothing).
struct ViewerHooks {
    void (*showHelp)(int topic) = nullptr;
    // The internal editor with its cursor at a file offset and `markedLength`
    // bytes marked there; returns the key that left it.
    int (*editFile)(const char* fileName, int64_t startOffset, int markedLength) = nullptr;
};
ViewerHooks& viewerHooks();

// The start-up's "/v file" entry.
int viewFileFromStartup(const char* fileName);
