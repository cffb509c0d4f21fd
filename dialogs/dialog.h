#pragma once
// Modal dialogs: a bordered window holding up to 100 controls that point
// straight at the caller's variables. The caller adds controls, runs the
// dialog, looks at the key that ended it and destroys it.
//
// Controls are grouped: Tab and Shift+Tab move between groups, the arrow keys
// within one; a group's leader remembers the member that last had the focus
// (so Tab comes back to the chosen radio button). The dialog's lock is held
// while one event is dispatched, so a worker thread may update a control
// (through sendEvent) between events.
#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/estring.h"
#include "foundation/ptr_list.h"
#include "screen/window.h"

class Dialog;

// What a control's handleEvent receives.
enum DialogEventType : uint8_t {
    EV_KEY = 1,
    EV_LEFT_DOWN = 2,
    EV_DOUBLE_CLICK = 3,
    EV_LEFT_UP = 4,
    EV_LEFT_DRAG = 5,
    EV_RIGHT_DOWN = 6,
    EV_RIGHT_UP = 7,
    EV_ITEM_COUNT = 9,   // from a worker: key holds the new count
    EV_FULL_REDRAW = 10, // from a worker
};

struct DialogEvent {
    uint8_t type = EV_KEY;
    int32_t key = 0;     // extended keys 1000 + scan, +1000 more with Shift
    int32_t x = 0, y = 0;  // the pointer, relative to the dialog's client area
};

// Key codes the dialogs compare against.
enum : int32_t {
    KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, KEY_SPACE = 32,
    KEY_CTRL_BACKSPACE = 127,
    KEY_HOME = 1071, KEY_UP = 1072, KEY_PGUP = 1073, KEY_LEFT = 1075, KEY_RIGHT = 1077,
    KEY_END = 1079, KEY_DOWN = 1080, KEY_PGDN = 1081, KEY_INS = 1082, KEY_DEL = 1083,
    KEY_CTRL_LEFT = 1115, KEY_CTRL_RIGHT = 1116, KEY_CTRL_INS = 1146, KEY_CTRL_DEL = 1147,
    KEY_ALT_DOWN = 1160,
    KEY_SHIFTED = 1000,  // added to an extended key while Shift is held
    KEY_SHIFT_TAB = 2015, KEY_SHIFT_INS = 2082, KEY_SHIFT_DEL = 2083,
};

// Control type codes (kind()).
enum ControlKind : int {
    CK_STATIC_TEXT = 0, CK_STRING_FIELD = 1, CK_INTEGER_FIELD = 4, CK_PUSH_BUTTON = 5,
    CK_RADIO_BUTTON = 6, CK_CHECK_BOX = 7, CK_CHECK_BOX_3S = 8, CK_LIST_BOX = 9,
    CK_COLOUR_SELECTOR = 10, CK_EXIT_KEY = 11, CK_PROGRESS_INDICATOR = 12,
};

class Control {
public:
    Control(Dialog* owner, int x, int y, bool newGroup);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual bool handleEvent(DialogEvent& event);  // true: consumed
    virtual void activate();                       // its hot key was pressed
    virtual int kind() const = 0;
    virtual void focusChanged(bool gained);
    virtual void draw();
    // Draws every part, also what draw() would skip as unchanged (after the
    // screen beneath was rebuilt).
    virtual void drawAll() { draw(); }
    virtual void saveHistory();
    virtual void drawRow(int row);

    bool hasFocus() const;
    // The hot letter of this control from the dialog's hotKeys ("" when none).
    const char* hotChars() const;

    Dialog* dialog;        // not owned; the owner
    int32_t index = 0;
    int32_t x, y;
    int32_t groupLeader = 0;
    int32_t groupCurrent = 0;
    uint8_t focusable = 1;
    int32_t hotKey = 0;
    uint8_t startsGroup;

private:
    mutable char hot_[2] = {0, 0};
};

class Dialog : public Win, public ResizeListener {
public:
    static constexpr int maxControls = 100;

    Dialog(int x, int y, int rightOrWidth, int bottomOrHeight, int colour);
    ~Dialog();

    // Each add returns the new control's index.
    int addStaticText(int x, int y, const char* text, int attribute = 0);
    int addPushButton(int x, int y, bool group, int key, const char* label);
    int addStringField(int x, int y, bool group, char* buffer, int width, int maxLength, int history);
    int addEstringField(int x, int y, bool group, Estring& text, int width, int history);
    int addIntegerField(int x, int y, bool group, int32_t& value, int width, bool keepText, int history);
    int addCheckBox(int x, int y, bool group, uint8_t& value, const char* label, bool labelRight);
    int addCheckBox3S(int x, int y, bool group, uint8_t& value, const char* label, bool labelRight);
    int addRadioButton(int x, int y, bool group, int32_t& variable, int value, const char* label);
    int addListBox(int x, int y, bool group, int width, int height, const char* const* texts, int count,
                   int32_t& selected, int exitKey);
    int addListBoxFromList(int x, int y, bool group, int width, int height, PtrList& list,
                           int32_t& selected, int exitKey);
    int addColourSelector(int x, int y, bool group, int width, int height, const char* const* names, int count,
                          int32_t& selected, int exitKey, uint8_t* attributes);
    int addExitKey(int key);
    int addProgressIndicator(int x, int y, int width, float& fraction);
    // Takes a control made by the caller (a control class of its own).
    int addControl(Control* control);

    // Byte i is the hot letter of control i (0 or a space: none). Not copied.
    void setHotKeys(const char* bytes, int count);
    void setDefaultButton(int index);
    void setColour(int slot, uint8_t attribute);
    int run();
    // While run() waits: the terminal changed size; re-centred and redrawn.
    void screenResized() override;
    void redraw(int index = -1);
    bool sendEvent(int index, DialogEvent& event);
    void saveHistories();
    void setFocus(int index);

    // Moves the focus as Tab / Shift+Tab and the arrow keys do.
    void focusNextGroup(int direction);
    void focusInGroup(int direction);

    Control* control(int i) const { return i >= 0 && i < controlCount ? controls[i] : nullptr; }
    // Ends the run with this key (push buttons, exit keys, list boxes).
    void finish(int key) { result = key; }
    int acceptKey() const { return defaultKey ? defaultKey : KEY_ENTER; }

    int32_t defaultKey = 0;
    int32_t result = 0;
    Control* controls[maxControls] = {};
    int32_t controlCount = 0;
    int32_t focus = 0;
    uint8_t colours[3];
    const char* hotKeys = nullptr;  // not owned
    int32_t hotKeyCount = 0;
    // Called after every event run() dispatched, with the lock held: keeps
    // controls that show one value two ways in step.
    std::function<void()> afterEvent;
    std::recursive_mutex lock;

private:
    void dispatchKey(DialogEvent& event, uint16_t shift);
    void dispatchMouse(DialogEvent& event, bool outside);
    void settleFocus();
    bool hotKeySearch(int key, uint16_t shift);
    int buildingLeader_ = -1;
    uint8_t outsideType_ = 0;  // the last mouse event outside the dialog no control took
    int placement_[4];         // the constructor's position and size, for re-placing
};
