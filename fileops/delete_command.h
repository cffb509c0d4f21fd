#pragma once
// The Delete command (F8) on the tagged entries or the cursor entry, and
// Delete-by-name (Shift-F8) on a typed path.
struct PanelState;

// Both re-read nothing: the caller re-reads both panels afterwards.
void deleteCommand(PanelState& panel);
void deleteByNameCommand(PanelState& panel);

// True when the "No Undelete" box is offered for the panel's directory: DELDIR
// is set and holds the directory's drive root.
bool undeleteOffered(const PanelState& panel);
