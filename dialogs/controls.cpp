/*
 * Draws the simple controls and turns the dialog's events into changes of the caller's variables
 * or an end of the run. A handler that returns true consumes the event; false lets the dialog try
 * its own keys or, for the mouse, the next control. The constructors set focusable and hotKey,
 * which the dialog reads when it moves the focus or looks up a key.
 */
#include "dialogs/controls.h"

#include <cstring>

#include "screen/screen.h"

namespace {

// The attribute the dialog's texts are written in.
uint8_t textColour(const Control& c) { return c.dialog->colours[0]; }

}  // namespace

StaticText::StaticText(Dialog* owner, int x0, int y0, const char* s, int attr)
    : Control(owner, x0, y0, false), text(s), attribute(attr) {
    focusable = 0;
}

void StaticText::draw() {
    uint8_t a = attribute ? static_cast<uint8_t>(attribute) : textColour(*this);
    // A negative x asks for centring on row y.
    if (x < 0)
        dialog->printCentred(y, text, a);
    else
        dialog->print(x, y, text, a);
}

PushButton::PushButton(Dialog* owner, int x0, int y0, bool newGroup, int k, const char* s)
    : Control(owner, x0, y0, newGroup), key(k), label(Estring(s).left(40)) {
    // Lets the button's key press it from anywhere in the dialog, through hotKeySearch() and
    // activate().
    hotKey = k;
}

bool PushButton::handleEvent(DialogEvent& e) {
    if (e.type == EV_KEY) {
        // Enter is consumed here, so a focused button ends the run with its own key and not with
        // the default one.
        if (e.key == KEY_SPACE || e.key == KEY_ENTER) {
            dialog->finish(key);
            return true;
        }
        return false;
    }
    bool inside = e.y == y && e.x >= x && e.x < x + width();
    if (!inside) return false;
    // The press only moves the focus; the release ends the run.
    if (e.type == EV_LEFT_DOWN) dialog->setFocus(index);
    if (e.type == EV_LEFT_UP) dialog->finish(key);
    return true;
}

void PushButton::activate() { dialog->finish(key); }

void PushButton::draw() {
    Estring shown = "[ " + label + " ]";
    bool focused = hasFocus();
    Estring hot = hotChars();
    // While another control has the focus, the default button's brackets join its hot characters.
    if (!focused && dialog->defaultKey == key && dialog->defaultKey != 0) hot += "[]";
    dialog->printHot(x, y, shown, hot, focused ? dialog->colours[2] : dialog->colours[0]);
}

CheckBox::CheckBox(Dialog* owner, int x0, int y0, bool newGroup, uint8_t& v, const char* s, bool right)
    : Control(owner, x0, y0, newGroup), value(v), label(s), labelRight(right) {}

// Hits the three cells of the box or the label, but not the two blank cells between them. With x =
// 20 and a six-byte label on the left, the label covers 12 to 17 and the box 20 to 22; on the
// right the label starts at 25.
bool CheckBox::onBox(const DialogEvent& e) const {
    if (e.y != y) return false;
    if (e.x >= x && e.x < x + 3) return true;
    int len = label.length();
    int start = labelRight ? x + 5 : x - len - 2;
    return len > 0 && e.x >= start && e.x < start + len;
}

bool CheckBox::handleEvent(DialogEvent& e) {
    // Nothing is drawn for a key, since run() draws the focused control again before it waits for
    // the next event.
    if (e.type == EV_KEY) {
        // The dialog still sees these keys (a push button may carry them).
        if (e.key == KEY_SPACE) advance();
        else if (e.key == KEY_INS) set();
        else if (e.key == KEY_DEL) clear();
        return false;
    }
    if (!onBox(e)) return false;
    if (e.type == EV_LEFT_DOWN || e.type == EV_DOUBLE_CLICK) dialog->setFocus(index);
    if (e.type == EV_LEFT_UP) {
        advance();
        draw();
    }
    return true;
}

void CheckBox::activate() {
    dialog->setFocus(index);
    // setFocus() may have drawn the old value, or nothing if the box already had the focus, so the
    // new value needs its own draw().
    advance();
    draw();
}

void CheckBox::draw() {
    char box[4] = {'[', mark(), ']', 0};
    dialog->printGlyphs(x, y, box, textColour(*this));  // the mark may be a glyph (250)
    int len = label.length();
    if (len) dialog->printHot(labelRight ? x + 5 : x - len - 2, y, label, hotChars(), textColour(*this));
    if (hasFocus()) {
        // run() sets the cursor size to 0 before it draws the focused control, so each draw has to
        // place and size the cursor again.
        dialog->moveCursor(x + 1, y);
        setCursorSize(10);
    }
}

CheckBox3S::CheckBox3S(Dialog* owner, int x0, int y0, bool newGroup, uint8_t& v, const char* s, bool right)
    : CheckBox(owner, x0, y0, newGroup, v, s, right) {}

RadioButton::RadioButton(Dialog* owner, int x0, int y0, bool newGroup, int32_t& var, int v, const char* s)
    : Control(owner, x0, y0, newGroup), variable(var), value(v), label(s) {}

bool RadioButton::handleEvent(DialogEvent& e) {
    // Keys are left to the dialog: its arrow keys move the focus in the group, and that makes the
    // choice.
    if (e.type == EV_KEY) return false;
    bool onButton = e.y == y && e.x >= x && e.x < x + 3;
    if (!onButton) return false;
    if (e.type == EV_LEFT_DOWN || e.type == EV_DOUBLE_CLICK) dialog->setFocus(index);
    return true;
}

// Gaining the focus is what selects a button. The variable must change before the other buttons
// are drawn, as each compares it with its own value to pick its mark.
void RadioButton::focusChanged(bool gained) {
    if (gained && variable != value) {
        variable = value;
        // The button that showed the old choice is redrawn too.
        for (int i = 0; i < dialog->controlCount; ++i) {
            Control* c = dialog->controls[i];
            if (c != this && c->groupLeader == groupLeader && c->kind() == CK_RADIO_BUTTON) c->draw();
        }
    }
    draw();
}

void RadioButton::draw() {
    char mark[4] = {'(', variable == value ? char(7) : ' ', ')', 0};
    dialog->printGlyphs(x, y, mark, textColour(*this));
    dialog->printHot(x + 4, y, label, hotChars(), textColour(*this));
    if (hasFocus()) {
        dialog->moveCursor(x + 1, y);
        setCursorSize(10);
    }
}

ExitKey::ExitKey(Dialog* owner, int k) : Control(owner, 0, 0, false), key(k) {
    focusable = 0;
    hotKey = k;
}

void ExitKey::activate() { dialog->finish(key); }

ProgressIndicator::ProgressIndicator(Dialog* owner, int x0, int y0, int w, float& f)
    : Control(owner, x0, y0, false), width(w), fraction(f) {
    focusable = 0;
}

void ProgressIndicator::draw() {
    if (width <= 0) return;
    float f = fraction;
    // A started cell is not filled: width 20 and fraction 0.37 give 7 full cells and 13 light
    // ones.
    int n = f <= 0 ? 0 : f >= 1 ? width : static_cast<int>(width * f);
    if (n > width) n = width;
    Estring bar(n, char(219));
    bar += Estring(width - n, char(176));
    dialog->printGlyphs(x, y, bar, textColour(*this));
}
