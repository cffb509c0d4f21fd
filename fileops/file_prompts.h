#pragma once
// The questions and the abort checks of the file operations in one place, so
// that a test can answer them: the message box, the file-error prompt and the
// look for a waiting Esc.
#include <cstdint>

struct FilePrompts {
    uint8_t (*ask)(const char* message, const char* detail, int kind);
    // As reportFileError: Cancel sets error to -1; every answer but Retry sets giveUp.
    void (*reportError)(int& error, bool& giveUp, const char* name, const char* altDetail);
    bool (*escWaiting)();
    // "Directory <name> is not empty. Delete tree?": 'y' go on, 'a' go on for
    // all, Esc keep it. buttons: OK, Cancel and All instead of typing "YES".
    int (*askTree)(const char* name, bool buttons);
};

// The prompts in use; the defaults show the real dialogs.
FilePrompts& filePrompts();

inline uint8_t askUser(const char* message, const char* detail, int kind) {
    return filePrompts().ask(message, detail, kind);
}
inline void reportError(int& error, bool& giveUp, const char* name, const char* altDetail = nullptr) {
    filePrompts().reportError(error, giveUp, name, altDetail);
}
inline int askDeleteTree(const char* name, bool buttons) { return filePrompts().askTree(name, buttons); }
// Ctrl-Break asked (busyState 2) or Esc waiting.
bool stopRequested();
