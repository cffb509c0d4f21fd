#include "dialogs/dialog.h"

#include "dialogs/controls.h"
#include "dialogs/dialog_input.h"
#include "foundation/os_services.h"
#include "dialogs/list_box.h"
#include "dialogs/string_field.h"
#include "screen/screen.h"
#include "foundation/config.h"

Control::Control(Dialog* owner, int x0, int y0, bool newGroup)
    : dialog(owner), x(x0), y(y0), startsGroup(newGroup ? 1 : 0) {}

bool Control::handleEvent(DialogEvent&) { return false; }
// By default a hot key only moves the focus; buttons, check boxes and exit keys override this to
// act.
void Control::activate() { dialog->setFocus(index); }
void Control::focusChanged(bool) { draw(); }
void Control::draw() {}
void Control::saveHistory() {}
void Control::drawRow(int) {}

bool Control::hasFocus() const { return dialog->focus == index; }

// Returns the control's own buffer, which the next call overwrites. With hot keys "o c", control 0
// gets "o", control 1 gets "" and control 2 gets "c".
const char* Control::hotChars() const {
    hot_[0] = 0;
    if (dialog->hotKeys && index < dialog->hotKeyCount) {
        char c = dialog->hotKeys[index];
        if (c != ' ') hot_[0] = c;
    }
    return hot_;
}

// The position and size are kept as given, because screenResized() passes them to relocate()
// again. Colour slot 0 is for texts, and slot 2 is for a focused push button.
Dialog::Dialog(int x0, int y0, int rightOrWidth, int bottomOrHeight, int attribute)
    : Win(x0, y0, rightOrWidth, bottomOrHeight, attribute, attribute, false),
      placement_{x0, y0, rightOrWidth, bottomOrHeight} {
    uint8_t input = ::colour(COLOUR_INPUT_FIELDS);
    colours[0] = static_cast<uint8_t>(attribute);
    colours[1] = input;
    colours[2] = input;
}

// Histories are saved first, while the controls still exist. Only Esc prevents it; a dialog that
// was never run has result 0 and saves them too.
Dialog::~Dialog() {
    if (result != KEY_ESC) saveHistories();
    for (int i = 0; i < controlCount; ++i) delete controls[i];
    controlCount = 0;
    setCursorSize(0);
}

// Takes ownership in every case: when the dialog is full the control is deleted and -1 returned,
// so the caller must not use its pointer then.
int Dialog::addControl(Control* c) {
    if (controlCount >= maxControls) {
        delete c;
        return -1;
    }
    int i = controlCount++;
    controls[i] = c;
    c->index = i;
    // The first control always leads a group. Controls added with newGroup true, false, false,
    // true get the leaders 0, 0, 0, 3.
    if (c->startsGroup || i == 0 || buildingLeader_ < 0) {
        buildingLeader_ = i;
        c->groupCurrent = i;
    }
    c->groupLeader = buildingLeader_;
    return i;
}

int Dialog::addStaticText(int x0, int y0, const char* text, int attribute) {
    return addControl(new StaticText(this, x0, y0, text, attribute));
}

int Dialog::addPushButton(int x0, int y0, bool group, int key, const char* label) {
    // Looked up before the new button is added, which would otherwise find itself; the first push
    // button supplies the default key.
    bool first = true;
    for (int i = 0; i < controlCount; ++i)
        if (controls[i]->kind() == CK_PUSH_BUTTON) first = false;
    int i = addControl(new PushButton(this, x0, y0, group, key, label));
    if (i >= 0 && first) defaultKey = key;
    return i;
}

int Dialog::addStringField(int x0, int y0, bool group, char* buffer, int width, int maxLength, int history) {
    return addControl(new StringField(this, x0, y0, group, buffer, width, maxLength, history));
}

int Dialog::addEstringField(int x0, int y0, bool group, Estring& text, int width, int history) {
    return addControl(new StringField(this, x0, y0, group, text, width, history));
}

int Dialog::addIntegerField(int x0, int y0, bool group, int32_t& value, int width, bool keepText, int history) {
    return addControl(new IntegerField(this, x0, y0, group, value, width, keepText, history));
}

int Dialog::addCheckBox(int x0, int y0, bool group, uint8_t& value, const char* label, bool labelRight) {
    return addControl(new CheckBox(this, x0, y0, group, value, label, labelRight));
}

int Dialog::addCheckBox3S(int x0, int y0, bool group, uint8_t& value, const char* label, bool labelRight) {
    return addControl(new CheckBox3S(this, x0, y0, group, value, label, labelRight));
}

int Dialog::addRadioButton(int x0, int y0, bool group, int32_t& variable, int value, const char* label) {
    int i = addControl(new RadioButton(this, x0, y0, group, variable, value, label));
    // Makes the chosen button its group's current one, so that Tab and settleFocus() go there.
    // Landing on another button would overwrite the caller's variable, as a radio button stores
    // its value when it gains the focus.
    if (i >= 0 && variable == value) controls[controls[i]->groupLeader]->groupCurrent = i;
    return i;
}

int Dialog::addListBox(int x0, int y0, bool group, int width, int height, const char* const* texts, int count,
                       int32_t& selected, int exitKey) {
    return addControl(new ListBox(this, x0, y0, group, width, height, texts, count, selected, exitKey));
}

int Dialog::addListBoxFromList(int x0, int y0, bool group, int width, int height, PtrList& list,
                               int32_t& selected, int exitKey) {
    return addControl(new ListBox(this, x0, y0, group, width, height, list, selected, exitKey));
}

int Dialog::addColourSelector(int x0, int y0, bool group, int width, int height, const char* const* names,
                              int count, int32_t& selected, int exitKey, uint8_t* attributes) {
    return addControl(
        new ColourSelector(this, x0, y0, group, width, height, names, count, selected, exitKey, attributes));
}

int Dialog::addExitKey(int key) { return addControl(new ExitKey(this, key)); }

int Dialog::addProgressIndicator(int x0, int y0, int width, float& fraction) {
    return addControl(new ProgressIndicator(this, x0, y0, width, fraction));
}

void Dialog::setHotKeys(const char* bytes, int count) {
    hotKeys = bytes;
    hotKeyCount = bytes ? count : 0;
}

void Dialog::setDefaultButton(int i) {
    Control* c = control(i);
    if (!c || c->kind() != CK_PUSH_BUTTON) return;
    defaultKey = static_cast<PushButton*>(c)->key;
    // All controls are drawn, as the old default button must lose its highlight and the new one
    // gain it.
    redraw(-1);
}

void Dialog::setColour(int slot, uint8_t attribute) {
    if (slot >= 0 && slot < 3) colours[slot] = attribute;
}

void Dialog::redraw(int i) {
    if (i < 0) {
        for (int k = 0; k < controlCount; ++k) controls[k]->draw();
    } else if (Control* c = control(i)) {
        c->draw();
    }
}

bool Dialog::sendEvent(int i, DialogEvent& event) {
    // Waits until run() has finished with the event in hand. The mutex is recursive, so a handler
    // on the dialog's own thread may call this too.
    std::lock_guard<std::recursive_mutex> hold(lock);
    Control* c = control(i);
    return c && c->handleEvent(event);
}

void Dialog::saveHistories() {
    for (int i = 0; i < controlCount; ++i) controls[i]->saveHistory();
}

// Both the focus and groupCurrent change before any control is told, because the controls draw
// themselves by hasFocus().
void Dialog::setFocus(int i) {
    if (i < 0 || i >= controlCount || i == focus) return;
    int old = focus;
    Control* leader = controls[controls[i]->groupLeader];
    int previousCurrent = leader->groupCurrent;
    focus = i;
    leader->groupCurrent = i;
    controls[i]->focusChanged(true);
    if (old >= 0 && old < controlCount) controls[old]->focusChanged(false);
    // The target group may have had another current member, which is neither the old nor the new
    // focus. Going from control 2 to 6 in a group whose current one was 5 notifies 6, 2 and then
    // 5.
    if (previousCurrent != i && previousCurrent != old && previousCurrent < controlCount)
        controls[previousCurrent]->focusChanged(false);
}

// Walks the controls in index order, wrapping at the ends, to the nearest one that can take the
// focus in another group. If there is none, the focus stays.
void Dialog::focusNextGroup(int direction) {
    if (controlCount == 0) return;
    int group = controls[focus]->groupLeader;
    for (int step = 1; step < controlCount; ++step) {
        // The second remainder keeps the index in range when going backwards: with 7 controls,
        // focus 1 and step 2 give -1, then 6.
        int j = ((focus + direction * step) % controlCount + controlCount) % controlCount;
        Control* c = controls[j];
        if (c->groupLeader == group || !c->focusable) continue;
        // Enters the group at its remembered member, or at the control just found if that member
        // cannot take the focus, such as a static text leading the group.
        int target = controls[c->groupLeader]->groupCurrent;
        setFocus(controls[target]->focusable ? target : j);
        return;
    }
}

// Wraps within the group, because members of other groups are passed over: in a group of controls
// 0 to 2, going forward from 2 ends at 0.
void Dialog::focusInGroup(int direction) {
    if (controlCount == 0) return;
    int group = controls[focus]->groupLeader;
    for (int step = 1; step < controlCount; ++step) {
        int j = ((focus + direction * step) % controlCount + controlCount) % controlCount;
        Control* c = controls[j];
        if (c->groupLeader == group && c->focusable) {
            setFocus(j);
            return;
        }
    }
}

// Tries the controls' own key codes first, then the same for the key's lowerCase entry, then the
// hot letters. The first match in index order wins, and its activate() may end the run.
bool Dialog::hotKeySearch(int key, uint16_t shift) {
    for (int i = 0; i < controlCount; ++i)
        if (controls[i]->hotKey == key) {
            controls[i]->activate();
            return true;
        }
    if (key > 0 && key < 256) {
        int lower = lowerCase[static_cast<uint8_t>(key)];
        for (int i = 0; i < controlCount; ++i)
            if (controls[i]->hotKey == lower) {
                controls[i]->activate();
                return true;
            }
    }
    if (key > 1000 && hotKeys) {
        // Takes off the Shift offset, so 2031 is looked up as 1031.
        int base = key > 2000 ? key - KEY_SHIFTED : key;
        int c = altKeyChar(base, shift);
        if (c > 0 && c < 256) {
            for (int i = 0; i < hotKeyCount && i < controlCount; ++i)
                if (hotKeys[i] != ' ' && static_cast<uint8_t>(hotKeys[i]) == c) {
                    controls[i]->activate();
                    return true;
                }
        }
    }
    return false;
}

void Dialog::dispatchKey(DialogEvent& e, uint16_t shift) {
    // A control that returns true keeps the key from everything below. Tab, the arrows, Enter and
    // Esc have their own cases, so they never reach the hot key search.
    if (controls[focus]->handleEvent(e)) return;
    switch (e.key) {
    case KEY_TAB: focusNextGroup(1); break;
    case KEY_SHIFT_TAB: focusNextGroup(-1); break;
    case KEY_UP:
    case KEY_LEFT: focusInGroup(-1); break;
    case KEY_RIGHT:
    case KEY_DOWN: focusInGroup(1); break;
    case KEY_ENTER: result = acceptKey(); break;
    case KEY_ESC: result = KEY_ESC; break;
    default: hotKeySearch(e.key, shift); break;
    }
}

void Dialog::dispatchMouse(DialogEvent& e, bool outside) {
    // Releasing the right button accepts the dialog wherever the pointer is, as Enter does.
    if (e.type == EV_RIGHT_UP) {
        result = acceptKey();
        return;
    }
    if (e.type < EV_LEFT_DOWN || e.type > EV_LEFT_DRAG || e.type == EV_RIGHT_DOWN) return;
    for (int i = 0; i < controlCount; ++i)
        if (controls[i]->handleEvent(e)) {
            outsideType_ = 0;
            return;
        }
    if (!outside) {
        outsideType_ = 0;
        return;
    }
    // Only a press and a release in direct succession, both outside, cancel the dialog. A drag
    // between them replaces the remembered type, and an event inside the dialog or taken by a
    // control clears it.
    if (e.type == EV_LEFT_UP && outsideType_ == EV_LEFT_DOWN) result = KEY_ESC;
    outsideType_ = e.type;
}

// Moves the focus to its group's current member, then off a control that cannot take it: first
// within the group, then to another group. With nothing focusable the focus stays, and it is still
// a valid index.
void Dialog::settleFocus() {
    if (controlCount == 0) return;
    if (focus < 0 || focus >= controlCount) focus = 0;
    int current = controls[controls[focus]->groupLeader]->groupCurrent;
    if (current != focus) setFocus(current);
    if (controls[focus]->focusable) return;
    int before = focus;
    focusInGroup(1);
    if (focus == before) focusNextGroup(1);
}

void Dialog::screenResized() {
    std::lock_guard<std::recursive_mutex> hold(lock);
    // Uses colours[0] and not the constructor's attribute, so a colour set by setColour() survives
    // the resize.
    relocate(placement_[0], placement_[1], placement_[2], placement_[3], colours[0], colours[0], false);
    for (int k = 0; k < controlCount; ++k) controls[k]->drawAll();
}

int Dialog::run() {
    ResizeListening listening(this);
    result = 0;
    setCursorSize(0);
    if (controlCount == 0) addExitKey(KEY_ESC);
    {
        std::lock_guard<std::recursive_mutex> hold(lock);
        settleFocus();
        redraw(-1);
    }
    outsideType_ = 0;
    while (result == 0) {
        {
            std::lock_guard<std::recursive_mutex> hold(lock);
            settleFocus();
            setCursorSize(0);
            controls[focus]->draw();
        }
        DialogInput in;
        readDialogEvent(in);
        in.event.x = in.col - originX;
        in.event.y = in.row - originY;
        std::lock_guard<std::recursive_mutex> hold(lock);
        if (in.event.type == EV_KEY) {
            dispatchKey(in.event, in.shift);
        } else {
            bool outside = in.col < left || in.col > right || in.row < top || in.row > bottom;
            dispatchMouse(in.event, outside);
        }
        if (afterEvent) afterEvent();
    }
    return result;
}
