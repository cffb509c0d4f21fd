#pragma once
// One run of the viewer: the file, the position on it and the key handling.
// Private to the viewer's files.
#include <cstdint>

#include "foundation/estring.h"
#include "platform/file_watch.h"
#include "viewer/view_layout.h"

class RandomFile;
class Win;

class ViewerSession {
public:
    ViewerSession(RandomFile& file, const Estring& fullName, Win& window);

    // Acts on one key code; false when the key could do nothing.
    bool handleKey(int key);
    void drawStatus();
    void drawKeyBar();
    void redraw();
    // After the file became shorter: positions past its end go back to the
    // start of the file's last page, and the screen shows the new contents.
    void fileShrank();
    // Positions the screen for a match at m and paints the highlight.
    void showMatch(int64_t m, int highlightLength);

    // Following: the view keeps to the end of the file and shows what is
    // written to it; a file cut short or replaced under its name is read
    // again from its new start. Any key that moves the view ends it.
    void startFollowing();
    void stopFollowing();
    // Looks at the file while following (a few times a second): new bytes, a
    // truncation or a replacement show at once.
    void followTick();
    // The last page: rows - 2 display lines back from the end of the file.
    void showEnd();
    bool following = false;

    bool leaving = false;
    int leaveKey = 0;

    RandomFile& file;  // not owned
    Estring fullName;
    Win& window;       // not owned
    ViewLayout layout;
    int64_t top = 0;
    int64_t bottom = 0;
    int horizontalOffset = 0;
    int64_t hint = 0;
    int64_t searchPosition = -1;
    const char* labels[10];

private:
    int textRows() const;
    void applySettings();
    void setWrapLabel(bool atStart);
    void toggleWrap();
    void toggleHex();
    bool pageUp();
    bool pageDown();
    bool lineUp();
    bool lineDown();
    bool goEnd();
    bool movesView(int key) const;
    bool moveLeft(int step);
    bool moveRight(int step);
    void search(bool withDialog, bool flip);
    void goToLine();
    void goToOffset();
    void editCodePageList();
    void nextCodePage();
    void runEditor();
    // True when a byte now exists at `oldLength` (the file grew).
    bool grewFrom(int64_t oldLength);
    sys::FileWatch watch;
};
