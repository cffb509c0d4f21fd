#pragma once
// The program's five pull-down menus, with their check marks following the
// panels and the settings.
#include "dialogs/menu_bar.h"

// The program's menu bar (Left, Files, Commands, Options, Right).
// With keepState 0 it starts closed on Left (side 0) or Right (side 1) with
// item 0; otherwise it starts as the previous call left it: the same menu and
// item, with the pull-down open if it was open. When `pointer` is given and
// lies on the top row, the menu under the pointer is selected instead (item 0
// when that is another menu). The check marks of the Left and Right menus
// (view, sort key, reverse) and of the Options menu follow the panels and the
// settings at the time of the call. Returns the chosen command code or 0.
int runMenu(int side, int keepState, const MouseEvent* pointer = nullptr);

// Tests: the menus runMenu shows (five of them) after their marks were last
// set, and the state it remembers.
Menu* programMenus();
MenuBarState& rememberedMenuState();
void setMenuMarks();
