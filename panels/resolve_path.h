#pragma once
// resolvePath: whatever path a user typed (relative, with or without a drive,
// with "..", "...", "." and slashes) made into a full path.
//
//   panel at C:\A\B:  x -> C:\A\B\x   ..\x -> C:\A\x   ...\x -> C:\x   \x -> C:\x
//                     D:x -> current directory of D: + x   \\SRV\SHARE\DIR as it is
#include <cstddef>

#include "foundation/estring.h"

struct PanelState;

// 0 and the full path in place, or -1 with the text unchanged. Without a panel
// the current drive and directory are the base.
int resolvePath(Estring& path, const PanelState* panel);
// The same for a text buffer of `size` bytes; -1 also when the result does not fit.
int resolvePathText(char* text, size_t size, const PanelState* panel);

// The full current directory of a drive (0: the current drive): "X:\" or
// "X:\dir"; empty when the drive has none.
Estring currentDirectoryOf(char letter);
