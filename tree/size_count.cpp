// computeDirectorySizes: the interface thread walks the directories (the
// platform's walk: files stat'ed once, links counted as themselves, pseudo
// file systems not entered) and raises three counters; a display thread shows
// them every 100 ms in the " Reading Directories " window. Each directory's
// total goes into its tree node, nodes missing from the tree are added under
// their parent, and the counted entries of the panel show their totals.
#include <algorithm>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dialogs/message_lines.h"
#include "foundation/os_services.h"
#include "panels/number_format.h"
#include "panels/listing_source.h"
#include "panels/panel_display.h"
#include "panels/panel_state.h"
#include "panels/read_panel.h"
#include "panels/sort_panel.h"
#include "platform/tree_walk.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"
#include "foundation/display_text.h"
#include "tree/dir_tree.h"
#include "tree/tree_view.h"

namespace {

// Least time in seconds between two looks at the keyboard and updates of the path line, so that
// many small directories do not spend the walk on drawing.
constexpr double stepSeconds = 0.02;
constexpr int pathWidth = 50;

// The counters of one count, raised by the walk and read by the display.
struct Counters {
    // The three counters are independent and only shown, so relaxed access is enough; a drawing
    // may mix values from slightly different moments.
    std::atomic<uint32_t> directories{0};
    std::atomic<uint32_t> files{0};
    std::atomic<uint64_t> bytes{0};
};

// The display link: the window, the lock both threads draw under, the event
// that ends the display thread.
struct StatsInfo {
    Win* window = nullptr;
    std::mutex drawLock;
    EventSem done;
    Counters* counters = nullptr;
};

void drawCounters(StatsInfo& s)
{
    char line[120];
    std::snprintf(line, sizeof line, "Directories: %s   Files: %s",
                  formatCount(s.counters->directories.load(std::memory_order_relaxed), 14).padLeft(14).c_str(),
                  formatCount(s.counters->files.load(std::memory_order_relaxed), 14).padLeft(14).c_str());
    // Held through both prints and the flush, so the walk's path line and a resize cannot come in
    // between.
    std::lock_guard<std::mutex> g(s.drawLock);
    s.window->print(1, 1, line);
    std::snprintf(line, sizeof line, "Total Size: %s",
                  formatSize(s.counters->bytes.load(std::memory_order_relaxed), 14).padLeft(14).c_str());
    s.window->print(1, 2, line);
    flushScreen();
}

void displayThread(void* arg)
{
    StatsInfo& s = *static_cast<StatsInfo*>(arg);
    raisePriority();
    // Draws before the first wait, so even a very short count shows figures; wait gives 0 once
    // done is posted, which ends the loop.
    do
        drawCounters(s);
    while (s.done.wait(100) != 0);
}

// Children of one node by name, built only for nodes with many children so
// that counting a directory of thousands of subdirectories stays linear.
struct Frame {
    explicit Frame(DirNode* n) : node(n) {}
    DirNode* node;
    // The keys are views into the nodes' own names, so a node must neither be renamed nor freed
    // while its frame is in use.
    std::unordered_map<std::string_view, DirNode*> index;
    bool indexed = false;
    DirNode* tail = nullptr;  // last child, once looked for
};

// Follows the walk with two parallel stacks, frames and paths, whose last elements stand for the
// directory being counted. The constructor pushes the top directory, enter pushes a subdirectory
// and leave pops it, so the bottom pair stays for the walker's whole life. A frame without a node
// still counts; its subdirectories then have no nodes either.
class CountWalker : public sys::TreeWalker {
public:
    CountWalker(PanelState& owner, DirNode* top, const std::string& topPath, StatsInfo* display, Counters& counts)
        : panel(owner), stats(display), counters(counts)
    {
        frames.emplace_back(top);
        paths.push_back(topPath);
    }

    void enter(const char* name) override
    {
        counters.directories.fetch_add(1, std::memory_order_relaxed);
        // This reference is good only until emplace_back below, which may move the frames; childOf
        // has to finish with it first.
        Frame& parent = frames.back();
        DirNode* node = parent.node ? childOf(parent, name) : nullptr;
        frames.emplace_back(node);
        // A root such as "C:\" has 3 characters and already ends in a backslash: it gives "C:\a",
        // and "C:\a" then gives "C:\a\b".
        paths.push_back(paths.back().size() > 3 ? paths.back() + "\\" + name : paths.back() + name);
    }

    bool leave(uint64_t total) override
    {
        // The total is stored before the pop, while the last frame is still the directory being
        // left.
        if (frames.back().node)
            frames.back().node->size = static_cast<int64_t>(total);
        if (frames.size() == 1)
            topTotal = total;
        // The top frame is not popped, so paths.back() below has an element even after the last
        // leave.
        if (frames.size() > 1) {
            frames.pop_back();
            paths.pop_back();
        }
        const double now = secondsNow();
        // After a look at 1.000 s, a leave at 1.010 returns at once and one at 1.025 looks again.
        // Esc is therefore noticed only when a directory is left.
        if (now - lastLook < stepSeconds)
            return true;
        lastLook = now;
        showPath(paths.back());
        return !escPressed();
    }

    void file(uint64_t size) override
    {
        counters.files.fetch_add(1, std::memory_order_relaxed);
        counters.bytes.fetch_add(size, std::memory_order_relaxed);
    }

    uint64_t topTotal = 0;

    void showPath(const std::string& path)
    {
        if (!stats)
            return;
        std::lock_guard<std::mutex> g(stats->drawLock);
        stats->window->print(1, 4, padCells(shortenPath(path.c_str(), pathWidth).c_str(), pathWidth).c_str());
    }

private:
    DirNode* childOf(Frame& parent, const char* name)
    {
        // The first request walks the whole child list once, filling the index and finding the
        // tail; later lookups and additions need no walk. Names must match exactly, case included.
        if (!parent.indexed) {
            for (DirNode* c = parent.node->child; c; c = c->next) {
                parent.tail = c;
                parent.index.emplace(std::string_view(c->name.c_str()), c);
            }
            parent.indexed = true;
        }
        auto it = parent.index.find(std::string_view(name));
        if (it != parent.index.end())
            return it->second;
        // Not in the tree yet: a new last child, as addDirNode makes it.
        DirNode* node = makeDirNode(parent.node, name);
        if (parent.tail)
            parent.tail->next = node;
        else
            parent.node->child = node;
        parent.tail = node;
        // Keyed by the node's copy of the name, since the caller's text need not outlive this
        // call.
        parent.index.emplace(std::string_view(node->name.c_str()), node);
        // computeDirectorySizes compares this count with its earlier value to decide whether to
        // save the tree.
        ++panel.treeNodeCount;
        return node;
    }

    PanelState& panel;
    StatsInfo* stats;
    Counters& counters;
    std::vector<Frame> frames;
    std::vector<std::string> paths;
    double lastLook = 0;
};

std::string joinPath(const char* dir, const char* name)
{
    std::string full(dir);
    if (full.empty() || full.back() != '\\')
        full += '\\';
    return full + name;
}

// The total bytes below one directory of the panel, or -1 when stopped.
int64_t countDirectory(PanelState& panel, const char* name, StatsInfo* stats, Counters& counters)
{
    const std::string full = joinPath(panel.path, name);
    DirNode* node = findDirNode(panel.treeRoot, full.c_str(), false);
    // When addDirNode gives none as well, the walk still returns the total; it is just not kept in
    // a tree.
    if (!node)
        node = addDirNode(panel, panel.path, name);
    CountWalker walker(panel, node, full, stats, counters);
    walker.showPath(full);
    const unsigned rc = sys::walkTree(full, sys::WALK_HIDDEN | sys::WALK_SIZES, walker);
    if (rc == 95)
        return -1;
    return static_cast<int64_t>(walker.topTotal);
}

bool sortsBySize(const PanelState& p) { return p.sortOrder == SORT_SIZE || p.sortOrder == SORT_RSIZE; }

void drawOk(Win& w)
{
    // Clears the row where showPath left the last path.
    w.print(0, 4, Estring(pathWidth, ' '));
    w.print(23, 5, "[ OK ]", colour(COLOUR_INPUT_FIELDS));
}

void waitForOk(Win& w)
{
    drawOk(w);
    for (;;) {
        uint8_t scan = 0;
        MouseEvent m;
        const int key = readEvent(&scan, &m);
        if (key == 13 || key == 27 || key == ' ')
            return;
        if (key == KEY_MOUSE && (m.kind == 5 || m.kind == 6))
            return;
    }
}

ArchiveDirectoryTotals archiveTotals = nullptr;

// The count inside an archive: the listing has every size already.
int countInArchive(PanelState& panel, const std::vector<int>& chosen)
{
    Estring shown;
    panel.archive->displayPath(shown);
    // If displayPath gives "C:\a.zip" and the panel is at "C:\a.zip\docs", this leaves "\docs",
    // which becomes "docs\" below. At the archive's top it stays empty and the entry name is used
    // alone.
    std::string inner = std::strlen(panel.path) > size_t(shown.length()) ? panel.path + shown.length() : "";
    while (!inner.empty() && inner[0] == '\\')
        inner.erase(0, 1);
    if (!inner.empty())
        inner += '\\';
    for (int index : chosen) {
        DirEntry* e = panel.entries[index];
        uint64_t files = 0, directories = 0;
        const uint64_t total = archiveTotals(*panel.archive, (inner + e->name).c_str(), files, directories);
        // The old size is taken out before the new one goes in, so counting twice does not add
        // twice: 1000 tagged bytes with this entry at 200 and a new total of 500 give 1300.
        if (e->tagged)
            panel.taggedBytes = panel.taggedBytes - e->size + total;
        e->size = total;
        e->sizeKnown = 1;
    }
    // Sorting waits until the loop is over, because chosen holds positions in the unsorted
    // listing.
    if (sortsBySize(panel))
        sortKeepingCursor(panel);
    redrawPanel(panel);
    return static_cast<int>(chosen.size());
}

}  // namespace

void setArchiveDirectoryTotals(ArchiveDirectoryTotals totals) { archiveTotals = totals; }

// Returns the number of directories counted, 0 when there is nothing to count, or -1 when stopped;
// totals finished before a stop stay in the listing.
int computeDirectorySizes(PanelState& panel, bool quiet)
{
    if (panel.count == 0 || panel.panelType != PANEL_FILES || panel.style == STYLE_TREE || !panel.showing)
        return 0;
    if (panel.archive && !archiveTotals)
        return 0;
    std::vector<int> chosen;
    // Tagged entries take precedence over the cursor: if only files are tagged, nothing is chosen
    // and the result is 0.
    if (panel.taggedCount > 0) {
        for (int i = 0; i < panel.count; ++i)
            if (panel.entries[i]->tagged && panel.entries[i]->isDirectory() && !panel.entries[i]->isDotDot())
                chosen.push_back(i);
    } else if (DirEntry* e = panel.current(); e && e->isDirectory() && !e->isDotDot()) {
        chosen.push_back(panel.currentIndex());
    }
    if (chosen.empty())
        return 0;
    if (panel.archive)
        return countInArchive(panel, chosen);

    const int32_t nodesBefore = panel.treeNodeCount;
    Counters counters;
    const uint8_t c = colour(COLOUR_MESSAGES);
    auto window = std::make_unique<Win>(-1, -2, 54, 8, c, c);
    window->printCentred(-1, " Reading Directories ");
    StatsInfo stats;
    stats.window = window.get();
    stats.counters = &counters;
    bool askingOk = false;
    // A resize while the window is open: centred again with its counts (and
    // its OK button once the count is done).
    OnResize resize([&] {
        // The handler outlives the window, which is reset before the function ends.
        if (!window)
            return;
        {
            std::lock_guard<std::mutex> g(stats.drawLock);
            window->relocate(-1, -2, 54, 8, c, c);
            window->printCentred(-1, " Reading Directories ");
        }
        // Called after the block above has released drawLock, because drawCounters takes it itself
        // and a std::mutex cannot be locked twice by one thread.
        drawCounters(stats);
        if (askingOk)
            drawOk(*window);
    });
    ThreadHandle display;
    display.set(beginThread(displayThread, &stats));

    int counted = 0;
    bool stopped = false;
    for (int index : chosen) {
        DirEntry* e = panel.entries[index];
        const std::string name(e->name);
        const int64_t total = countDirectory(panel, name.c_str(), &stats, counters);
        if (total < 0) {
            stopped = true;
            break;
        }
        if (e->tagged)
            panel.taggedBytes = panel.taggedBytes - e->size + static_cast<uint64_t>(total);
        e->size = static_cast<uint64_t>(total);
        e->sizeKnown = 1;
        ++counted;
    }
    // The display thread uses stats and the window, so it must be told to end and waited for
    // before either goes. If it is not running, the figures are drawn once here.
    stats.done.post();
    if (display.isRunning())
        display.wait();
    else
        drawCounters(stats);
    if (config().SizeCountPause && !quiet && !stopped) {
        askingOk = true;
        waitForOk(*window);
    }
    window.reset();

    // Only added nodes call for a save: the tree file holds levels and names, not sizes. The other
    // panel is rebuilt if it shows a tree, so that it gets the new nodes.
    if (panel.treeNodeCount != nodesBefore && panel.treeRoot) {
        saveTree(panel);
        if (panels && (&panel == &panels[0] || &panel == &panels[1])) {
            PanelState& other = otherPanel(panel);
            if (other.showing && other.panelType == PANEL_FILES && other.style == STYLE_TREE) {
                showTreeInPanel(other);
                redrawPanel(other);
            }
        }
    }
    if (sortsBySize(panel))
        sortKeepingCursor(panel);
    redrawPanel(panel);
    return stopped ? -1 : counted;
}
