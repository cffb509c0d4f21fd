/*
 * Each class overrides the hooks of Control through which the dialog draws it, passes it events
 * and activates it by hot key. Check boxes, radio buttons and progress bars hold references, so
 * the caller's variables must outlive the control. A change is written at once, and leaving with
 * Esc does not take it back.
 */
#pragma once
// The simple controls: texts, push buttons, check boxes, radio buttons,
// invisible exit keys and progress bars.
#include "dialogs/dialog.h"

class StaticText : public Control {
public:
    StaticText(Dialog* owner, int x, int y, const char* text, int attribute);
    int kind() const override { return CK_STATIC_TEXT; }
    void draw() override;

    Estring text;
    int attribute;  // 0: the dialog colour
};

class PushButton : public Control {
public:
    PushButton(Dialog* owner, int x, int y, bool newGroup, int key, const char* label);
    int kind() const override { return CK_PUSH_BUTTON; }
    bool handleEvent(DialogEvent& event) override;
    void activate() override;
    void draw() override;

    // The four extra cells are the "[ " and " ]" that draw() adds; the mouse test relies on the
    // same width.
    int width() const { return label.length() + 4; }

    // Becomes the result of run(), so it must not be 0: run() goes on while the result is 0.
    int32_t key;
    Estring label;  // up to 40 bytes
};

// Events and drawing go through advance(), set(), clear() and mark(), so a derived box changes its
// states by overriding just these.
class CheckBox : public Control {
public:
    CheckBox(Dialog* owner, int x, int y, bool newGroup, uint8_t& value, const char* label, bool labelRight);
    int kind() const override { return CK_CHECK_BOX; }
    bool handleEvent(DialogEvent& event) override;
    void activate() override;
    void draw() override;

    // Any nonzero value counts as checked and goes to 0.
    virtual void advance() { value = value ? 0 : 1; }
    virtual void set() { value = 1; }
    virtual void clear() { value = 0; }
    virtual char mark() const { return value ? 'X' : ' '; }

    uint8_t& value;  // the caller's variable
    Estring label;
    bool labelRight;

private:
    bool onBox(const DialogEvent& event) const;
};

// Steps through 0, 1, 2 and back to 0; a value above 2 also goes to 0. Ins steps just as Space
// does, and Del leaves the value alone.
class CheckBox3S : public CheckBox {
public:
    CheckBox3S(Dialog* owner, int x, int y, bool newGroup, uint8_t& value, const char* label, bool labelRight);
    int kind() const override { return CK_CHECK_BOX_3S; }
    void advance() override { value = value >= 2 ? 0 : value + 1; }
    void set() override { advance(); }
    void clear() override {}
    char mark() const override { return value == 0 ? ' ' : value == 1 ? char(250) : 'X'; }
};

// The buttons of one choice share a variable and a group, each with its own value; the one whose
// value equals the variable shows the mark.
class RadioButton : public Control {
public:
    RadioButton(Dialog* owner, int x, int y, bool newGroup, int32_t& variable, int value, const char* label);
    int kind() const override { return CK_RADIO_BUTTON; }
    bool handleEvent(DialogEvent& event) override;
    void focusChanged(bool gained) override;
    void draw() override;

    int32_t& variable;  // the caller's variable
    int32_t value;
    Estring label;
};

class ExitKey : public Control {
public:
    ExitKey(Dialog* owner, int key);
    int kind() const override { return CK_EXIT_KEY; }
    void activate() override;
    int32_t key;
};

// Nothing here watches the fraction; a new value shows at the next draw, for example through
// Dialog::redraw() with the bar's index.
class ProgressIndicator : public Control {
public:
    ProgressIndicator(Dialog* owner, int x, int y, int width, float& fraction);
    int kind() const override { return CK_PROGRESS_INDICATOR; }
    void draw() override;
    int32_t width;
    float& fraction;  // the caller's variable, 0.0 ... 1.0
};
