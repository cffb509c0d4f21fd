#pragma once
// Make Link (Alt-Shift-F6, the Files menu): a symbolic link (absolute or
// relative) or a hard link to the cursor file or to each tagged file, in the
// other panel's directory unless another destination is typed.
#include "foundation/estring.h"

struct PanelState;

// The command on panels[side]; newName gets the name the cursor goes to after
// the caller re-read both panels (a link made in the panel's own directory).
void makeLinkCommand(PanelState* panels, int side, Estring& newName);
