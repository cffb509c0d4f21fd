// The " File Find " dialog and its three threads: the interface thread runs
// the dialog and the actions on results, the search thread walks (with the
// contents-search workers of the engine), the blinking thread flashes
// "Searching:". dialogLock serialises what they draw: the interface thread
// holds it for a whole action, the search thread only takes it when it is
// free at once, the blinking thread waits up to 500 ms. resultsLock (the
// engine's) guards the results and their display lines and is always taken
// after dialogLock.
#include "tools/file_find.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "commands/launcher.h"
#include "commands/macros.h"
#include "dialogs/controls.h"
#include "dialogs/dialog.h"
#include "dialogs/help_viewer.h"
#include "dialogs/list_box.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "editor/vn_editor.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "foundation/os_services.h"
#include "panels/associations.h"
#include "panels/change_dir.h"
#include "panels/change_directory.h"
#include "panels/number_format.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/sort_panel.h"
#include "platform/break_state.h"
#include "platform/dir_walk.h"
#include "screen/screen.h"
#include "tree/dir_tree.h"
#include "viewer/viewer.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int
    KEY_F1 = 1059, KEY_F3 = 1061, KEY_F4 = 1062, KEY_F8 = 1066, KEY_ALT_F3 = 1106, KEY_ALT_F4 = 1107,
    KEY_CTRL_F3 = 1096, KEY_CTRL_F4 = 1097, KEY_CTRL_F5 = 1098, KEY_CTRL_F6 = 1099,
    CODE_FIND = 3001, CODE_GOTO = 3002;

constexpr int textSize = 256;

// What outlives one dialog: the engine with its results, both texts and the selected row, so that
// a later run can show the previous results again. The texts hold up to 255 characters and a
// terminator.
struct FindMemory {
    FindEngine engine;
    char mask[textSize] = {};
    char containing[textSize] = {};
    int32_t selection = 0;
};

FindMemory& memory() {
    static FindMemory* m = new FindMemory;  // kept to the end of the run
    return *m;
}

class FileFinder {
public:
    FileFinder(PanelState* both, int side) : both_(both), side_(side), engine_(memory().engine) {}
    // The search thread works through a pointer to this object, so it must have ended before the
    // members go.
    ~FileFinder() { stopSearch(); }
    void run(bool showPrevious);
    int deleted() const { return deleted_; }

private:
    void build();
    void startSearch();
    void stopSearch();
    bool searching() const { return running_.load(); }
    void remakeLines();                     // under resultsLock
    void takeNewResults();                  // under resultsLock
    void tellList();                        // under dialogLock
    void setStatus(const std::string& text);  // under dialogLock
    void showStatus();
    void viewOrEdit(int key);
    void deleteSelected();
    void sortResults(int key);
    void goToSelected();
    // A copy of the selected result, taken under resultsLock: the search may
    // add results (and move the table) meanwhile; the entry itself stays put
    // until this thread deletes it or starts a new search.
    bool selectedResult(FindResult& out);

    static void searchThread(void* self);
    static void blinkThread(void* self);
    static void directoryTaken(void* self, const std::string& dir);
    static void resultsAdded(void* self);

    PanelState* both_;
    int side_;
    FindEngine& engine_;
    std::unique_ptr<Dialog> dialog_;
    // Both arrays are allocated once at full size, since the list box is handed texts_ when the
    // dialog is built and reads it from then on. The engine's results must therefore stay within
    // maxResults.
    std::unique_ptr<Estring[]> lines_{new Estring[FindEngine::maxResults]};
    std::unique_ptr<const char*[]> texts_{new const char*[FindEngine::maxResults]};
    // Lines formatted so far, while toldCount_ is the number the list box knows of. Keeping the
    // two apart lets the search thread format results while dialogLock_ is busy and announce them
    // later.
    int32_t lineCount_ = 0;
    int32_t toldCount_ = 0;
    int32_t selected_ = 0;
    int deleted_ = 0;
    int listControl_ = -1, maskControl_ = -1, statusControl_ = -1;
    int innerRows_ = 0, width_ = 0;
    bool follow_ = false;
    // Not recursive: methods that run with it held, such as setStatus and tellList, must not take
    // it again.
    std::timed_mutex dialogLock_;
    EventSem stopEvent_;
    ThreadHandle searchThread_, blinkThread_;
    // Set before the search thread starts and cleared as its last act, after the closing status is
    // drawn.
    std::atomic<bool> running_{false};
    FindRequest request_;
    uint8_t rootSearch_ = 0, recurse_ = 0, caseSensitive_ = 0, wholeWord_ = 0;
    std::string blinkWord_, statusDir_;
    char hotKeys_[Dialog::maxControls] = {};
};

void FileFinder::build() {
    width_ = screenCols - 4;
    const int height = screenRows - 4;
    innerRows_ = height - 2;
    const int h = innerRows_;
    dialog_ = std::make_unique<Dialog>(-1, 2, width_, 2 + height - 1, colour(COLOUR_MENU));
    Dialog& d = *dialog_;
    d.printCentred(-1, " File Find ");
    TCONFIG& c = config();
    // The check boxes work on these copies. startSearch and the end of run write them back, so
    // leaving with Esc keeps them too.
    rootSearch_ = c.FFRootSearch;
    recurse_ = c.FFRecurse;
    caseSensitive_ = c.FFCase;
    wholeWord_ = c.FFWholeWord;
    std::memset(hotKeys_, ' ', sizeof hotKeys_);
    auto hot = [&](int index, char letter) {
        if (index >= 0 && index < Dialog::maxControls) hotKeys_[index] = letter;
    };
    // On a screen of 80 x 25 the width is 76 and there are 19 inner rows: the list takes rows 0 to
    // 8, the status row 10, the text fields row 13, the check boxes rows 15 and 16, and the
    // buttons row 18, the last one.
    const int listHeight = std::max(1, h - 10);
    // The list starts with a count of 0 and learns of its lines through EV_ITEM_COUNT events.
    listControl_ = d.addListBox(0, 0, true, width_ - 2, listHeight, texts_.get(), 0, selected_, CODE_GOTO);
    hot(listControl_, 'l');
    statusControl_ = d.addStaticText(1, h - 9, "");
    d.addStaticText(1, h - 7, "File(s) to find:");
    d.addStaticText(39, h - 7, "Containing:");
    maskControl_ = d.addStringField(1, h - 6, true, memory().mask, 34, textSize - 1, 2);
    hot(maskControl_, 'i');
    hot(d.addStringField(39, h - 6, true, memory().containing, 34, textSize - 1, 3), 't');
    hot(d.addCheckBox(1, h - 4, true, rootSearch_, "Start at Root", true), 'r');
    hot(d.addCheckBox(1, h - 3, false, recurse_, "Scan subdirectories", true), 's');
    hot(d.addCheckBox(39, h - 4, true, caseSensitive_, "Case sensitive", true), 'c');
    hot(d.addCheckBox(39, h - 3, false, wholeWord_, "Whole Word", true), 'w');
    const int find = d.addPushButton(7, h - 1, true, CODE_FIND, "Find");
    hot(find, 'f');
    d.addPushButton(17, h - 1, false, KEY_ESC, "Cancel");
    hot(d.addPushButton(29, h - 1, false, KEY_F1, "Help"), 'h');
    hot(d.addPushButton(39, h - 1, false, CODE_GOTO, "GoTo"), 'g');
    hot(d.addPushButton(49, h - 1, false, KEY_F3, "View"), 'v');
    hot(d.addPushButton(59, h - 1, false, KEY_F4, "Edit"), 'e');
    // These keys have no button of their own; as exit keys they end dialog_->run(), and the loop
    // in run acts on them.
    for (int k : {KEY_ALT_F3, KEY_ALT_F4, KEY_F8, KEY_CTRL_F3, KEY_CTRL_F4, KEY_CTRL_F5, KEY_CTRL_F6})
        d.addExitKey(k);
    d.setDefaultButton(find);
    d.setHotKeys(hotKeys_, d.controlCount);
    d.setFocus(maskControl_);
}

void FileFinder::setStatus(const std::string& text) {
    auto* s = static_cast<StaticText*>(dialog_->control(statusControl_));
    // In cells: the directory may be UTF-8, and the row is written over the last one.
    const std::string padded = padCells(text, std::max(0, width_ - 4));
    // dialogLock_ does not keep out the interface thread while it waits in dialog_->run(), so the
    // dialog's own lock is needed as well.
    std::lock_guard<std::recursive_mutex> g(dialog_->lock);
    s->text = padded.c_str();
    s->draw();
}

// "Searching:" takes 10 of the 11 cells. Padding the empty word to the same width keeps the
// directory in its place while the word blinks.
void FileFinder::showStatus() { setStatus(padCells(blinkWord_, 11) + statusDir_); }

// Starting again from 0 formats all lines anew, which is needed once the results have changed
// their order.
void FileFinder::remakeLines() {
    lineCount_ = 0;
    takeNewResults();
}

// Formats only results past lineCount_, so it can be called at any time under the lock and does
// nothing when there are none. It relies on the earlier results having kept their places.
void FileFinder::takeNewResults() {
    const int n = int(engine_.results.size());
    for (int i = lineCount_; i < n; ++i) {
        lines_[i] = foundLine(engine_.results[size_t(i)], screenCols).c_str();
        texts_[i] = lines_[i].c_str();
    }
    lineCount_ = n;
}

void FileFinder::tellList() {
    std::lock_guard<std::mutex> g(engine_.resultsLock);
    if (toldCount_ >= lineCount_) return;
    // The selection belongs to the list, which the interface thread moves
    // under the dialog's lock.
    std::lock_guard<std::recursive_mutex> hold(dialog_->lock);
    // While following, the selection stays on the newest line: with 5 lines told, row 4 selected
    // and 8 lines now, it moves to row 7. If the user has gone to row 2 it stays there, and
    // following is off until the next search.
    const bool wasOnLast = toldCount_ > 0 && selected_ == toldCount_ - 1;
    DialogEvent e;
    e.type = EV_ITEM_COUNT;
    e.key = lineCount_;
    auto* list = static_cast<ListBox*>(dialog_->control(listControl_));
    if (follow_ && (wasOnLast || toldCount_ == 0)) {
        selected_ = lineCount_ - 1;
    } else if (toldCount_ > 0) {
        follow_ = false;
    }
    list->handleEvent(e);
    toldCount_ = lineCount_;
}

void FileFinder::directoryTaken(void* self, const std::string& dir) {
    auto& f = *static_cast<FileFinder*>(self);
    // Waiting here would halt the search for as long as a file is being viewed. A skipped
    // directory is replaced by a later one, and lines not told yet are caught up because
    // toldCount_ stays behind.
    if (!f.dialogLock_.try_lock()) return;
    f.statusDir_ = shortenPath(dir.c_str(), std::max(10, f.width_ - 2 - 13)).c_str();
    f.showStatus();
    f.tellList();
    f.dialogLock_.unlock();
}

void FileFinder::resultsAdded(void* self) {
    auto& f = *static_cast<FileFinder*>(self);
    {
        // resultsLock is released before dialogLock_ is tried, because the order is dialogLock_
        // first and because tellList takes resultsLock itself.
        std::lock_guard<std::mutex> g(f.engine_.resultsLock);
        f.takeNewResults();
    }
    if (!f.dialogLock_.try_lock()) return;
    f.tellList();
    f.dialogLock_.unlock();
}

void FileFinder::blinkThread(void* self) {
    auto& f = *static_cast<FileFinder*>(self);
    bool on = true;
    raisePriority();
    for (;;) {
        if (f.dialogLock_.try_lock_for(std::chrono::milliseconds(500))) {
            f.blinkWord_ = on ? "Searching:" : "";
            f.showStatus();
            f.dialogLock_.unlock();
        }
        on = !on;
        // A result of 0 means that the search has posted its end; otherwise the half second has
        // passed and the word changes. A turn that did not get the lock still flips the state.
        if (f.stopEvent_.wait(500) == 0) return;
    }
}

void FileFinder::searchThread(void* self) {
    auto& f = *static_cast<FileFinder*>(self);
    lowerPriority();
    ThreadHandle blink;
    blink.set(beginThread(blinkThread, self));
    f.engine_.run(f.request_);
    // The blinking thread must be gone before the closing status is written, or it could draw over
    // it. The wait comes before dialogLock_ is taken, so that thread is not held up by this one.
    f.stopEvent_.post();
    blink.wait();
    {
        // Waits for the lock, unlike the callbacks, since there is no later update to make up for
        // a lost summary.
        std::lock_guard<std::timed_mutex> g(f.dialogLock_);
        uint64_t bytes = 0;
        int matches = 0;
        {
            std::lock_guard<std::mutex> r(f.engine_.resultsLock);
            f.takeNewResults();
            // Rows that report a directory error are in the list but count neither as matches nor
            // towards the bytes.
            for (const FindResult& res : f.engine_.results)
                if (res.offset != FIND_DIRECTORY_ERROR) {
                    bytes += res.entry->size;
                    ++matches;
                }
        }
        char text[200];
        // Both headings fill 17 columns, so the number starts in the same place: "Search Complete:
        // 3 matches use ", then the size.
        std::snprintf(text, sizeof text, "%-17s%d%s%s bytes", f.engine_.stopped ? "Search Stopped:" : "Search Complete:",
                      matches, matches == 1 ? " match uses " : " matches use ", formatSize(bytes, 20).c_str());
        f.blinkWord_.clear();
        f.statusDir_.clear();
        f.setStatus(text);
        f.tellList();
    }
    f.running_ = false;
}

void FileFinder::startSearch() {
    // A search still under way would go on adding to the results that are freed below.
    stopSearch();
    {
        std::lock_guard<std::mutex> g(engine_.resultsLock);
        // The results own their entries, and clearing the table alone would not free them.
        for (FindResult& r : engine_.results) freeDirEntry(r.entry);
        engine_.results.clear();
        engine_.resultCount = 0;
        lineCount_ = 0;
    }
    toldCount_ = 0;
    selected_ = 0;
    DialogEvent e;
    e.type = EV_ITEM_COUNT;
    e.key = 0;
    dialog_->sendEvent(listControl_, e);
    follow_ = true;
    TCONFIG& c = config();
    c.FFRootSearch = rootSearch_;
    c.FFRecurse = recurse_;
    c.FFCase = caseSensitive_;
    c.FFWholeWord = wholeWord_;
    const std::string dir = panelDiskDirectory(both_[side_]).c_str();
    request_ = FindRequest{};
    // The first three characters are the root: C:\DOS\BIN gives C:\.
    request_.start = rootSearch_ ? dir.substr(0, 3) : dir;
    request_.mask = memory().mask;
    request_.containing = memory().containing;
    request_.recurse = recurse_;
    request_.caseSensitive = caseSensitive_;
    request_.wholeWord = wholeWord_;
    request_.hidden = c.Hidden != 0;
    engine_.stopRequested = false;
    engine_.directoryTaken = directoryTaken;
    engine_.resultsAdded = resultsAdded;
    engine_.context = this;
    // The last search left the event posted; without the reset the blinking thread would end after
    // its first pass.
    stopEvent_.reset();
    dialog_->setFocus(listControl_);
    // Set before the thread begins: a very short search could otherwise clear the flag first, and
    // it would then stay set with nothing running.
    running_ = true;
    sys::busyState = sys::BUSY_WORKING;
    memory().selection = 0;
    searchThread_.set(beginThread(searchThread, this));
    if (!searchThread_.isRunning()) {
        running_ = false;
        sys::busyState = sys::BUSY_REST;
    }
}

// Must not be called with dialogLock_ or resultsLock held: the search thread needs both to finish,
// and the two would wait for each other.
void FileFinder::stopSearch() {
    if (!searchThread_.isRunning()) return;
    engine_.stopRequested = true;
    searchThread_.wait();
    engine_.stopRequested = false;
    sys::busyState = sys::BUSY_REST;
}

bool FileFinder::selectedResult(FindResult& out) {
    std::lock_guard<std::mutex> g(engine_.resultsLock);
    // An empty list still has selection 0, so the bounds are checked on each use.
    if (selected_ < 0 || selected_ >= int(engine_.results.size())) return false;
    out = engine_.results[size_t(selected_)];
    return true;
}

void FileFinder::viewOrEdit(int key) {
    // Held until the file is closed again, so neither thread draws the dialog over the viewer or
    // editor.
    std::lock_guard<std::timed_mutex> g(dialogLock_);
    FindResult r;
    if (!selectedResult(r) || r.entry->isDirectory() || r.offset == FIND_DIRECTORY_ERROR) return;
    // The user has picked a result, so later ones no longer pull the selection away.
    follow_ = false;
    const std::string path = r.entry->name;
    const int64_t offset = r.offset >= 0 ? r.offset : -1;
    const bool view = key == KEY_F3 || key == KEY_ALT_F3;
    const bool alternate = key == KEY_ALT_F3 || key == KEY_ALT_F4;
    TCONFIG& c = config();
    Estring command = view ? (alternate ? c.Viewer2 : c.Viewer) : (alternate ? c.Editor2 : c.Editor);
    // Associations apply to the plain F3 and F4 only; with Alt the second command is taken as
    // configured.
    if (!alternate) {
        Estring associated;
        const char* leaf = std::strrchr(path.c_str(), '\\');
        if ((view ? viewerAssociations() : editorAssociations()).lookupName(leaf ? leaf + 1 : path.c_str(), associated))
            command = associated;
    }
    const std::string containing = memory().containing;
    // With no command set the built-in viewer or editor opens the file. If there is a text to
    // find, the viewer's search is primed with it and the file opens at the match; the editor is
    // also given the length of the text. Without one, the position is -1.
    if (command.trim().empty()) {
        if (!containing.empty()) {
            ViewerShared& v = viewerShared();
            v.searchString = containing.c_str();
            v.searchCase = caseSensitive_;
            v.searchWholeWord = wholeWord_;
            v.searchReverse = 0;
        }
        dialog_->setHidden(true);
        if (view) viewFile(path.c_str(), containing.empty() ? -1 : offset);
        else editFile(path.c_str(), containing.empty() ? -1 : offset, containing.empty() ? 0 : int32_t(containing.size()));
        dialog_->setHidden(false);
    } else {
        // The file completes the command as the cursor file would (quoted for
        // the host's shell by the macro expansion).
        std::string line = command.trim().c_str();
        // A negative result means the command could not be completed, and nothing is run.
        if (expandMacros(line, path.c_str(), side_, MACRO_FILE) >= 0) {
            dialog_->setHidden(true);
            executeCommand(line.c_str(), side_, line.c_str(), EXEC_USER);
            dialog_->setHidden(false);
        }
    }
    std::lock_guard<std::recursive_mutex> hold(dialog_->lock);
    dialog_->redraw(-1);
}

void FileFinder::deleteSelected() {
    std::lock_guard<std::timed_mutex> g(dialogLock_);
    FindResult r;
    if (!selectedResult(r)) return;
    // Copied, because the entry is freed below while the path is still needed to find the result
    // again.
    const std::string path = r.entry->name;
    const bool directory = r.entry->isDirectory();
    // The question is asked when the bit is clear; a set bit skips it.
    if (!(config().Confirmations & CONFIRM_DELETE_FILE)) {
        const uint8_t answer = messageBox("Do you wish to delete", shortenPath(path.c_str(), 70).c_str(), MB_OK_CANCEL);
        if (answer != MB_RESULT_OK) return;
    }
    // Any result but 1 leaves the row in the list and the count of deletions as it was.
    if (deleteFoundEntry(path.c_str(), directory) != 1) return;
    ++deleted_;
    if (directory) saveTree(both_[side_]);
    std::lock_guard<std::mutex> lock(engine_.resultsLock);
    // The result may have moved while the question was asked: find it again.
    auto& res = engine_.results;
    auto it = std::find_if(res.begin(), res.end(), [&](const FindResult& x) { return path == x.entry->name; });
    if (it == res.end()) return;
    const int at = int(it - res.begin());
    freeDirEntry(it->entry);
    res.erase(it);
    engine_.resultCount = int(res.size());
    for (int i = at; i + 1 < lineCount_; ++i) {
        lines_[i] = lines_[i + 1];
        texts_[i] = lines_[i].c_str();
    }
    if (lineCount_ > at) --lineCount_;
    if (toldCount_ > at) --toldCount_;
    // Deleting the last row selects the one before it; an emptied list goes back to 0.
    if (selected_ >= toldCount_) selected_ = std::max(0, toldCount_ - 1);
    DialogEvent e;
    e.type = EV_ITEM_COUNT;
    // The told count is sent, not lineCount_, so lines not announced yet are left for tellList.
    e.key = toldCount_;
    dialog_->sendEvent(listControl_, e);
    e.type = EV_FULL_REDRAW;
    dialog_->sendEvent(listControl_, e);
}

void FileFinder::sortResults(int key) {
    // A running search appends to the table and counts on the order of the lines already made.
    if (searching()) return;
    static const int orders[] = {SORT_NAME, SORT_EXTENSION, SORT_TIME, SORT_SIZE};
    // The four key codes are consecutive: Ctrl-F5, 1098, gives index 2, the order by time.
    const int order = orders[key - KEY_CTRL_F3];
    {
        std::lock_guard<std::mutex> g(engine_.resultsLock);
        // Being stable, it keeps the previous order among equals: by name first and then by
        // extension leaves names in order within each extension.
        std::stable_sort(engine_.results.begin(), engine_.results.end(), [&](const FindResult& a, const FindResult& b) {
            return compareEntries(order, a.entry, b.entry) < 0;
        });
        remakeLines();
        toldCount_ = lineCount_;
    }
    selected_ = 0;
    DialogEvent e;
    e.type = EV_ITEM_COUNT;
    e.key = lineCount_;
    dialog_->sendEvent(listControl_, e);
    e.type = EV_FULL_REDRAW;
    dialog_->sendEvent(listControl_, e);
}

void FileFinder::goToSelected() {
    FindResult r;
    if (!selectedResult(r)) return;
    std::string path = r.entry->name;
    const size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos) return;
    std::string dir = path.substr(0, cut);
    const std::string name = path.substr(cut + 1);
    // For a file in the root the cut leaves "C:", which would mean the drive's current directory;
    // the backslash makes it the root.
    if (dir.size() == 2 && dir[1] == ':') dir += '\\';
    PanelState& p = both_[side_];
    if (!changeDirectory(p, dir.c_str())) {
        messageBox("Invalid Directory", dir.c_str(), MB_OK);
        return;
    }
    p.top = 0;
    p.cursorRow = 0;
    p.cursorDepth = -1;
    changePanelDir(both_, side_, "");
    // The name is looked up last, once the panel has changed to the new directory.
    findName(p, name.c_str());
    if (p.showing) redrawPanel(p);
}

void FileFinder::run(bool showPrevious) {
    build();
    if (showPrevious && engine_.resultCount.load() > 0) {
        {
            std::lock_guard<std::mutex> g(engine_.resultsLock);
            remakeLines();
            toldCount_ = lineCount_;
        }
        // The remembered row may lie past the end of the list; at least one line exists here, so
        // the result is not negative.
        selected_ = std::min(memory().selection, lineCount_ - 1);
        DialogEvent e;
        e.type = EV_ITEM_COUNT;
        e.key = lineCount_;
        dialog_->sendEvent(listControl_, e);
        dialog_->setFocus(listControl_);
    }
    // Lowered again at the end only if raising it worked.
    const bool raised = raisePriority() == 0;
    int key = 0;
    for (;;) {
        key = dialog_->run();
        if (key == CODE_FIND) {
            if (memory().mask[0]) startSearch();
        } else if (key == KEY_ESC) {
            // During a search Esc only stops it; the next Esc leaves the dialog.
            if (!searching()) break;
            stopSearch();
        } else if (key == KEY_F1) {
            // Keeps the status and new results from being drawn over the help.
            std::lock_guard<std::timed_mutex> g(dialogLock_);
            showHelp(HELP_FILE_FIND);
        } else if (key == KEY_F3 || key == KEY_F4 || key == KEY_ALT_F3 || key == KEY_ALT_F4) {
            viewOrEdit(key);
        } else if (key == KEY_F8) {
            if (engine_.resultCount.load() > 0) deleteSelected();
        } else if (key >= KEY_CTRL_F3 && key <= KEY_CTRL_F6) {
            sortResults(key);
        } else if (key == CODE_GOTO) {
            break;
        }
    }
    if (raised) lowerPriority();
    // Both threads draw through dialog_, so they must have ended before it is destroyed below,
    // also when GoTo leaves in mid-search.
    stopSearch();
    {
        TCONFIG& c = config();
        c.FFRootSearch = rootSearch_;
        c.FFRecurse = recurse_;
        c.FFCase = caseSensitive_;
        c.FFWholeWord = wholeWord_;
    }
    dialog_.reset();
    memory().selection = selected_;
    // Runs after the dialog is gone, so the panel is redrawn on a clear screen; the results
    // themselves live on in memory().
    if (key == CODE_GOTO && engine_.resultCount.load() > 0) goToSelected();
}

}  // namespace

FindEngine& findResults() { return memory().engine; }
char* findMaskText() { return memory().mask; }
char* findContainingText() { return memory().containing; }

// Not for use during a search, whose threads work on the same engine and results.
void resetFileFind() {
    memory().engine.clearResults();
    memory().mask[0] = 0;
    memory().containing[0] = 0;
    memory().selection = 0;
}

int fileFindCommand(PanelState* both, int side, bool showPrevious) {
    FileFinder finder(both, side);
    finder.run(showPrevious);
    return finder.deleted();
}
