#pragma once
// One-line text fields: StringField edits a caller's byte buffer or Estring in
// place, scrolling inside its width, with a selection (Shift keys, mouse), the
// clipboard keys and an optional history drop-down (Alt+Down). The first key
// typed into a fresh field replaces its contents, so a proposal can be
// accepted with Enter or overwritten at once. IntegerField keeps an integer
// variable in step with its digits.
#include <string>

#include "dialogs/dialog.h"
#include "dialogs/field_histories.h"

class StringField : public Control {
public:
    // On a buffer of maxLength + 1 bytes.
    StringField(Dialog* owner, int x, int y, bool newGroup, char* buffer, int width, int maxLength, int history);
    // On an Estring, up to 4096 bytes.
    StringField(Dialog* owner, int x, int y, bool newGroup, Estring& text, int width, int history);
    int kind() const override { return CK_STRING_FIELD; }
    bool handleEvent(DialogEvent& event) override;
    void draw() override;
    void saveHistory() override;

    int length() const;
    // The cursor after Ctrl+Left / Ctrl+Right from pos.
    int wordLeft(int pos) const;
    int wordRight(int pos) const;
    void openHistory();

    char* text;                 // the bytes edited (the buffer, or the Estring's contents)
    Estring* estring = nullptr; // not owned
    int32_t estringMode = 0;
    int32_t width;
    int32_t maxLength;
    int32_t cursor = 0;
    int32_t scroll = 0;
    uint8_t quoteNext = 0;
    uint8_t skipBytes = 0;      // the rest of a UTF-8 character that did not fit
    uint8_t fresh = 1;
    int32_t selStart = 0, selEnd = 0;
    uint8_t selActive = 0;
    uint8_t anchorAtEnd = 0;
    uint8_t history;

protected:
    bool handleKey(int key);
    bool handleMouse(const DialogEvent& event);
    void extendSelection();
    std::string get() const { return std::string(text); }
    void set(const std::string& s);
    void eraseSelection();
    virtual int extraColumn() const { return 0; }
};

class IntegerField : public StringField {
public:
    IntegerField(Dialog* owner, int x, int y, bool newGroup, int32_t& value, int width, bool keepText,
                 int history);
    int kind() const override { return CK_INTEGER_FIELD; }
    bool handleEvent(DialogEvent& event) override;
    void draw() override;

    // The decimal value of a text: leading blanks, an optional sign, digits up
    // to the first other byte; 0 for none.
    static int32_t parse(const char* text);

    int32_t& value;  // the caller's variable
    uint8_t keepText;
    char digits[19] = {};

protected:
    int extraColumn() const override { return 1; }
};
