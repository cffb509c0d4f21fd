/*
 * Names the integers that ViewerSession::handleKey compares a key press with to choose an action.
 */
#pragma once
// The key codes the viewer acts on (1000 + scan code for extended keys).
enum : int {
    VK_CTRL_L = 12, VK_ESC = 27, VK_SPACE = 32,
    VK_ALT_T = 1020, VK_ALT_O = 1024, VK_ALT_L = 1038, VK_ALT_C = 1046,
    VK_F1 = 1059, VK_F2 = 1060, VK_F4 = 1062, VK_F7 = 1065, VK_F8 = 1066, VK_F9 = 1067, VK_F10 = 1068,
    VK_HOME = 1071, VK_UP = 1072, VK_PGUP = 1073, VK_LEFT = 1075, VK_RIGHT = 1077,
    VK_END = 1079, VK_DOWN = 1080, VK_PGDN = 1081,
    VK_SHIFT_F1 = 1084, VK_SHIFT_F7 = 1090, VK_CTRL_F1 = 1094, VK_ALT_F4 = 1107, VK_ALT_F7 = 1110,
    VK_CTRL_LEFT = 1115, VK_CTRL_RIGHT = 1116, VK_CTRL_PGDN = 1118,
    // handleKey subtracts VK_ALT_1 to get a tab width, so VK_ALT_1 to VK_ALT_8 must stay
    // consecutive.
    VK_ALT_1 = 1120, VK_ALT_8 = 1127, VK_CTRL_PGUP = 1132,
};
