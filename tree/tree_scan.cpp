// scanDrive: the walk over the whole drive that builds a panel's tree. The
// walk itself is the platform's (directories only, links not followed, pseudo
// file systems not entered); this side makes the nodes, keeps the count in
// the " Scanning directories" window and looks for Esc between directories.
// Both are done at most every 20 ms: the screen cannot show more, and a
// hundred thousand directories pass in well under a second.
#include "tree/dir_tree.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/os_services.h"
#include "panels/number_format.h"
#include "panels/panel_state.h"
#include "platform/tree_walk.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "foundation/config.h"

namespace {

constexpr double stepSeconds = 0.02;

class ScanWalker : public sys::TreeWalker {
public:
    ScanWalker(DirNode* root, Win* progress) : window(progress) { path.push_back(root); }

    void enter(const char* name) override
    {
        DirNode* parent = path.back();
        DirNode* node = makeDirNode(parent, name);
        if (tails.size() < path.size())
            tails.resize(path.size(), nullptr);
        DirNode*& tail = tails[path.size() - 1];
        if (tail && tail->parent == parent)
            tail->next = node;
        else
            parent->child = node;
        tail = node;
        ++count;
        path.push_back(node);
    }

    bool leave(uint64_t) override
    {
        if (path.size() > 1) {
            if (tails.size() > path.size() - 1)
                tails[path.size() - 1] = nullptr;  // the children of the node left are complete
            path.pop_back();
        }
        const double now = secondsNow();
        if (now - lastLook < stepSeconds)
            return true;
        lastLook = now;
        show();
        return !escPressed();
    }

    void show()
    {
        if (!window)
            return;
        window->print(0, 1, formatCount(static_cast<uint32_t>(count), 10).padRight(22));
        flushScreen();
    }

    int32_t count = 1;

private:
    Win* window;
    std::vector<DirNode*> path;   // the root, then each directory entered
    std::vector<DirNode*> tails;  // last child made, per level of `path`
    double lastLook = 0;
};

}  // namespace

void scanDrive(PanelState& panel)
{
    freeSubtree(panel.treeRoot);
    panel.treeRoot = nullptr;
    panel.treeNodeCount = 0;
    const char rootName[3] = {panel.path[0] ? panel.path[0] : 'C', ':', 0};
    DirNode* root = makeDirNode(nullptr, rootName);
    panel.treeRoot = root;
    panel.treeNodeCount = 1;

    std::unique_ptr<Win> window;
    if (screenRows > 0) {
        const int c = colour(COLOUR_MESSAGES);
        window = std::make_unique<Win>(-1, -2, 24, 4, c, c);
        window->print(1, 0, "Scanning directories");
    }
    ScanWalker walker(root, window.get());
    walker.show();
    // A resize during the scan: the window is centred again with its count.
    OnResize resize([&] {
        if (!window)
            return;
        const int c = colour(COLOUR_MESSAGES);
        window->relocate(-1, -2, 24, 4, c, c);
        window->print(1, 0, "Scanning directories");
        walker.show();
    });
    const unsigned flags = config().Hidden ? unsigned(sys::WALK_HIDDEN) : 0u;
    const unsigned rc = sys::walkTree(std::string(rootName) + "\\", flags, walker);
    window.reset();
    if (rc == 95) {
        freeSubtree(panel.treeRoot);
        panel.treeRoot = nullptr;
        panel.treeSerial = 0;
        panel.treeNodeCount = 0;
        panel.treeComplete = false;
        return;
    }
    panel.treeSerial = panel.volumeSerial;
    panel.treeNodeCount = walker.count;
    saveTree(panel);
}
