#pragma once
// The Unix side of a panel entry, beside its four attributes: the mark of a
// symbolic link in the name field, and the link's target, owner, group and
// mode that the status line and the info panel show for the cursor entry.
#include "foundation/estring.h"
#include "panels/panel_state.h"
#include "platform/unix_entry.h"

// '@' for a symbolic link, '!' for one whose target is missing, 0 otherwise.
char linkMark(const DirEntry& e);

// Looks the entry up on disk, or in the archive that lists it; false for an
// archive format that keeps no modes and owners or an entry that is gone.
bool entryUnixDetails(const PanelState& p, const DirEntry& e, sys::UnixEntry& out);

// "name -> target" for a symbolic link, the name otherwise.
Estring nameWithTarget(const PanelState& p, const DirEntry& e);
