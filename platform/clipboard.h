#pragma once
// The system clipboard. On the original system this was the presentation
// manager's text clipboard; here it is the desktop's clipboard through wl-copy /
// wl-paste (Wayland) or xclip / xsel (X11) when a display and one of the tools
// is present, and otherwise a clipboard private to the process. Putting text
// also sends it to the terminal with OSC 52, so it can leave a remote session.
// Texts are code-page bytes; the desktop tools speak UTF-8.
#include <string>

namespace sys {

// The clipboard text; empty when there is none. Line ends are kept as they come.
std::string getClipboardText();
// Puts the text on the clipboard (the private one always, the desktop's too).
void putClipboardText(const std::string& text);

// Tests: false keeps every call inside the process (no tools, no OSC 52);
// true (the default) uses the desktop when there is one.
void setClipboardUsesDesktop(bool on);

}  // namespace sys
