#pragma once
// Desktop objects and the desktop's services: program objects and shadows
// for files (Make Objects, Alt-F6), the desktop's folder window of a panel's
// directory (Ctrl-W), and text lines to and from the clipboard. Each does
// nothing without a running desktop (or, for the clipboard, with PMClip off).
#include <string>
#include <vector>

#include "foundation/estring.h"

struct PanelState;

// The default title: the name without its extension, lower case, the first
// letter upper case.
Estring objectTitle(const char* fileName);
// One object for a file of the panel's directory; 0, or the error (80 when
// the object exists, -1 without a desktop).
int makeObject(PanelState& p, const char* fileName, const char* title, bool fullScreen);
// The Make Objects command: its dialog, then one object per tagged file or for
// the cursor entry.
void makeObjectsCommand(PanelState& p);
// The desktop's folder window on the panel's directory.
void openDesktopWindow(PanelState& p);

// Lines to the clipboard, joined by CR LF; the clipboard's text split into lines.
void copyToClipboard(const std::vector<std::string>& lines);
bool pasteFromClipboard(std::vector<std::string>& lines);

// NetWare drive status: there is no NetWare client on this host.
inline unsigned netwareDriveStatus() { return 0xFFFF; }
