#pragma once
// The questions and the abort checks of the file operations that go beyond the
// program's one prompt (askUser), in one place so that a test can answer them:
// the file-error prompt, the non-empty directory question and the look for a
// waiting Esc.
#include <cstdint>

#include "foundation/user_prompt.h"

struct FilePrompts {
    // As reportFileError: Cancel sets error to -1; every answer but Retry sets giveUp.
    void (*reportError)(int& error, bool& giveUp, const char* name, const char* altDetail);
    bool (*escWaiting)();
    // "Directory <name> is not empty. Delete tree?": 'y' go on, 'a' go on for
    // all, Esc keep it. buttons: OK, Cancel and All instead of typing "YES".
    int (*askTree)(const char* name, bool buttons);
};

// The prompts in use; the defaults show the real dialogs.
FilePrompts& filePrompts();

inline void reportError(int& error, bool& giveUp, const char* name, const char* altDetail = nullptr) {
    filePrompts().reportError(error, giveUp, name, altDetail);
}
inline int askDeleteTree(const char* name, bool buttons) { return filePrompts().askTree(name, buttons); }
// Ctrl-Break asked (busyState 2) or Esc waiting.
bool stopRequested();
