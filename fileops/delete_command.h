#pragma once
// The Delete command (F8) on the tagged entries or the cursor entry, and
// Delete-by-name (Shift-F8) on a typed path.
struct PanelState;

// Both re-read nothing: the caller re-reads both panels afterwards. In a panel
// showing an archive, deleteCommand asks its questions and then hands the
// members to the member deleter.
// permanently: nothing goes to the trash, whatever the settings say (Shift-Del).
void deleteCommand(PanelState& panel, bool permanently = false);
void deleteByNameCommand(PanelState& panel);

// True when the "No Undelete" box is offered for the panel's directory: DELDIR
// is set and holds the directory's drive root.
bool undeleteOffered(const PanelState& panel);
// True when F8 in the panel sends files to the trash: the "Delete to Trash"
// setting, or DELDIR naming the directory's drive.
bool toTrashFrom(const PanelState& panel);

// Deletes the tagged members (or the cursor member) of the archive a panel
// shows, without a question. Filled in by the program's wiring with the
// archive operations.
using MemberDeleter = void (*)(PanelState& panel);
void setMemberDeleter(MemberDeleter deleter);
