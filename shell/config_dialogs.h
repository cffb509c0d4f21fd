#pragma once
// The three dialogs of the Options menu that change the live settings: the
// configuration dialog, the colour dialog and the confirmations dialog. Each
// edits the settings through controls bound to them and puts the old values
// back when cancelled. Nothing is written to the ini file here.

// Menu command 2300: viewer and editor programs, start directories, the
// check-box options, the numbers and the time mode. What changed is applied:
// the panels are re-read after OK, and the screen mode is set again when
// Lines or Use132 changed (after OK or Cancel).
void configurationDialog();
// Menu command 2301: 0 when confirmed, -1 when cancelled (the colours back).
int colourDialog();
// Menu command 2309: the five confirmations, each checked when it is on.
void confirmationsDialog();
