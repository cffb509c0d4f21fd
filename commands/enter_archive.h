#pragma once
// Opening a file of a panel as an archive (Ctrl-PgDn on a file): the panel
// changes into the archive and lists its top level like a directory.
struct PanelState;
struct DirEntry;

// True when the cursor file was an archive and the panel now shows it. A file
// that is no archive leaves the panel as it was. Inside an archive a member
// must first be extracted, which this does not do: false.
bool enterArchive(PanelState* both, int side, const DirEntry& file);
