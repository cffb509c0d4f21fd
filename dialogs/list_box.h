#pragma once
// List boxes over a fixed array of texts or a list of Estrings (which a worker
// may grow while the dialog runs, announcing the new count with event 9), and
// the colour selector, a list box whose rows show their own attributes.
#include "dialogs/dialog.h"

class ListBox : public Control {
public:
    ListBox(Dialog* owner, int x, int y, bool newGroup, int width, int height, const char* const* texts,
            int count, int32_t& selected, int exitKey);
    ListBox(Dialog* owner, int x, int y, bool newGroup, int width, int height, PtrList& list,
            int32_t& selected, int exitKey);
    int kind() const override { return CK_LIST_BOX; }
    bool handleEvent(DialogEvent& event) override;
    void draw() override;
    void drawAll() override {
        fullRedraw_ = true;
        draw();
    }
    void drawRow(int row) override;

    const char* itemText(int i) const;

    int32_t width, height;
    const char* const* texts = nullptr;  // not owned
    PtrList* list = nullptr;             // not owned; items are Estring*
    int32_t count;
    int32_t top = 0;
    int32_t row = 0;
    int32_t lastTop = -1, lastRow = -1;
    int32_t& selected;                   // the caller's variable
    int32_t exitKey;                     // >= 1 Enter ends with it; -1 any unused key ends

protected:
    void accept();
    // Puts the selection into view and keeps selected == top + row.
    void place();
    void autoScroll(int direction);
    bool fullRedraw_ = true;
};

class ColourSelector : public ListBox {
public:
    ColourSelector(Dialog* owner, int x, int y, bool newGroup, int width, int height, const char* const* names,
                   int count, int32_t& selected, int exitKey, uint8_t* attributes);
    int kind() const override { return CK_COLOUR_SELECTOR; }
    bool handleEvent(DialogEvent& event) override;
    void drawRow(int row) override;

    uint8_t* attributes;  // the caller's array, one byte per name
};
