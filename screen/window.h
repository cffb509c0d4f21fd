#pragma once
// Win: a rectangle of the screen that saves what is under it (and under its
// shadow), may have a double-line border and a drop shadow, and writes the saved
// cells back when it goes. Windows nest like a stack: destroy them in reverse
// order of creation (or hide and show them symmetrically).
//
// All text positions are relative to (originX, originY): the window's top-left
// cell, or one inside the border for a bordered window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/video_buffer.h"

// Something drawn on the screen that lays itself out again when the terminal
// changes size while it is open (a dialog, the viewer, the editor). Listeners
// are told in the order they were added, so that what lies beneath is rebuilt
// before what lies on top of it.
class ResizeListener {
public:
    virtual ~ResizeListener() = default;
    virtual void screenResized() = 0;
};
void addResizeListener(ResizeListener* listener);
void removeResizeListener(ResizeListener* listener);
// Tells every listener, oldest first (called once the screen has its new size).
void notifyResizeListeners();

// Adds a listener for as long as it lives.
class ResizeListening {
public:
    explicit ResizeListening(ResizeListener* l) : listener_(l) { addResizeListener(l); }
    ~ResizeListening() { removeResizeListener(listener_); }
    ResizeListening(const ResizeListening&) = delete;
    ResizeListening& operator=(const ResizeListening&) = delete;

private:
    ResizeListener* listener_;
};

// A screen that lays itself out again by one function: listens for as long as
// it lives.
class OnResize : public ResizeListener {
public:
    explicit OnResize(std::function<void()> relayout) : relayout_(std::move(relayout)), listening_(this) {}
    void screenResized() override { relayout_(); }

private:
    std::function<void()> relayout_;
    ResizeListening listening_;
};

class Win {
public:
    // x < 0: the third argument is a width and the window is centred across;
    // y < 0: the fourth is a height and top = (screenRows - h) / -y.
    // colour < 0 takes the console attribute and leaves the client area as it
    // is; borderColour < 0 draws no border (and so no shadow).
    Win(int x, int y, int rightOrWidth, int bottomOrHeight, int colour = -1, int borderColour = -1,
        bool noShadow = false);
    virtual ~Win();
    Win(const Win&) = delete;
    Win& operator=(const Win&) = delete;

    // After a resize of the screen: the window placed again by the same rules
    // as the constructor (centred windows re-centred) over what is now beneath
    // it, which it saves; the client area is cleared, the frame drawn with the
    // texts printed on its top border (titles).
    void relocate(int x, int y, int rightOrWidth, int bottomOrHeight, int colour = -1, int borderColour = -1,
                  bool noShadow = false);

    void setOrigin(int dx, int dy);
    void moveCursor(int x, int y);
    // attribute < 0: the window colour.
    void print(int x, int y, const char* text, int attribute = -1);
    void printAtCursor(const char* text, int attribute = -1);
    // Code-page glyph bytes (lines, bars, arrows): one cell each, whatever the text is.
    void printGlyphs(int x, int y, const char* glyphs, int attribute = -1);
    void printCentred(int y, const char* text, int attribute = -1);
    void printHot(int x, int y, const char* text, const char* hotChars, int attribute = -1);
    void printWrapped(int x, int y, const char* text, int attribute = -1);
    // Screen cells as they are (each with its own attribute); the cursor
    // position moves past them as after print.
    void writeCells(int x, int y, const sys::Cell* cells, int n);
    // Raw character/attribute pairs; the length is the bytes before the first NUL.
    void putCells(int x, int y, const uint8_t* cells);
    void clear();
    void clearRows(int skipTop, int skipBottom);
    void clearToEol();
    // Scrolls w x h cells at (x, y) up n rows (n > 0) or down -n rows.
    void scroll(int x, int y, int w, int h, int n);
    void setHidden(bool flag);

    // Makes a mouse event's col/row window-relative; true when it lies on the window.
    template <class Event>
    bool contains(Event& event) const {
        bool inside = event.col >= left && event.col <= right && event.row >= top && event.row <= bottom;
        event.col -= originX;
        event.row -= originY;
        return inside;
    }

    // The attribute of a hot-key letter drawn in attribute a.
    static uint8_t hotAttribute(uint8_t a);

    std::unique_ptr<sys::Cell[]> saved;  // the cells under the window and shadow, row by row
    int32_t left, top, right, bottom;
    int32_t originX, originY;
    int32_t curX = 0, curY = 0;
    uint8_t colour;
    uint8_t hasShadow = 0;
    uint8_t hasBorder = 0;
    uint8_t hidden = 0;
    int32_t savedSize = 0;  // cells

private:
    struct FrameText {
        int x;
        std::string text;
        int attribute;
    };
    void place(int x, int y, int rightOrWidth, int bottomOrHeight, int colour, int borderColour, bool noShadow);
    void rememberFrameText(int x, const char* text, int attribute);
    std::vector<FrameText> frameTexts_;  // the top border's texts, for relocate
    template <class Fn>
    void forEachSavedRun(Fn fn) const;
    void saveArea(sys::Cell* into) const;
    void restoreArea(const sys::Cell* from) const;
    void drawShadow() const;
    void drawBorder(uint8_t attribute) const;
    void fillClient(int firstRow, int lastRow) const;
};
