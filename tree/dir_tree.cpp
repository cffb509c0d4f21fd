// The operations on a panel's tree in memory: finding, adding, removing,
// moving and sorting nodes, and bringing one node in line with a listing.
// Child lists are singly linked; operations that touch many children at once
// (sorting, syncing) gather them into a vector first so that they stay linear.
#include "tree/dir_tree.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/os_services.h"
#include "panels/panel_state.h"

namespace {

bool sameName(const char* a, const char* b, bool ignoreCase)
{
    return ignoreCase ? compareNational(a, b) == 0 : std::strcmp(a, b) == 0;
}

// The same byte order as the merge in syncDirNode() uses; the two must agree.
bool byteLess(const DirNode* a, const DirNode* b) { return std::strcmp(a->name, b->name) < 0; }

DirNode* findChild(DirNode* parent, const char* name, bool ignoreCase)
{
    for (DirNode* c = parent->child; c; c = c->next)
        if (sameName(c->name, name, ignoreCase))
            return c;
    return nullptr;
}

// Takes a node out of its parent's child list (it keeps its own children).
void unlinkNode(DirNode* node)
{
    // A node without a parent is in no child list and is left as it is.
    DirNode* parent = node->parent;
    if (!parent)
        return;
    // Walks the links rather than the nodes, so that removing the first child needs no case of its
    // own.
    DirNode** link = &parent->child;
    while (*link && *link != node)
        link = &(*link)->next;
    if (*link)
        *link = node->next;
    // Cleared so that a later freeSubtree() on this node does not run on into its former siblings.
    node->next = nullptr;
}

// The path cut into its components; a trailing backslash is ignored.
std::vector<std::string> components(const char* path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\') {
            // Empty parts are dropped: "C:\A\\B\" gives "C:", "A" and "B", and "\" alone gives
            // none.
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

}  // namespace

// Sets only the upward link; the caller must put the node into the parent's child list and count
// it.
DirNode* makeDirNode(DirNode* parent, const char* name)
{
    DirNode* node = new DirNode;
    node->name = name;
    node->parent = parent;
    // Held at 255, the most a byte takes, instead of wrapping to 0 for deeper nodes.
    node->depth = parent ? static_cast<uint8_t>(std::min(255, parent->depth + 1)) : 0;
    return node;
}

// Gathers the names upwards, then joins them from the root down: nodes "C:", "A" and "B" give
// "C:\A\B".
void dirNodePath(const DirNode* node, Estring& out)
{
    std::vector<const DirNode*> chain;
    for (; node; node = node->parent)
        chain.push_back(node);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '\\';
        path += (*it)->name.c_str();
    }
    // A drive alone, such as "C:", becomes "C:\"; longer paths get no trailing backslash.
    if (path.size() == 2)
        path += '\\';
    out = path.c_str();
}

// Goes down one level per component. `first` is searched together with its siblings, so it may
// head a list. A path without components, such as "\", finds nothing.
DirNode* findDirNode(DirNode* first, const char* path, bool ignoreCase)
{
    if (!first || !path)
        return nullptr;
    DirNode* level = first;
    DirNode* found = nullptr;
    for (const std::string& part : components(path)) {
        found = nullptr;
        for (DirNode* n = level; n; n = n->next)
            if (sameName(n->name, part.c_str(), ignoreCase)) {
                found = n;
                break;
            }
        if (!found)
            return nullptr;
        level = found->child;
    }
    return found;
}

// Looks for the first node, parents before children, whose path ends in the components of `tail`;
// an empty tail matches nothing.
bool findInTree(DirNode* root, const char* tail, Estring& fullPath, bool ignoreCase)
{
    const std::vector<std::string> parts = components(tail ? tail : "");
    if (!root || parts.empty())
        return false;
    std::vector<DirNode*> stack{root};
    while (!stack.empty()) {
        DirNode* node = stack.back();
        stack.pop_back();
        // The node's path must end with the components, the last one being the node.
        const DirNode* up = node;
        size_t matched = 0;
        // Compares upwards from the node: for the tail "A\B" the node must be "B" and its parent
        // "A". A node with too few ancestors runs out of parents before all parts match.
        while (up && matched < parts.size() && sameName(up->name, parts[parts.size() - 1 - matched].c_str(), ignoreCase)) {
            ++matched;
            up = up->parent;
        }
        if (matched == parts.size()) {
            dirNodePath(node, fullPath);
            fullPath = fullPath.withoutBackslash();
            return true;
        }
        // Children go on the stack last first, so the first child is looked at next.
        std::vector<DirNode*> children;
        for (DirNode* c = node->child; c; c = c->next)
            children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    return false;
}

// Appends the node after the last child, leaving the sort order to sortTree(). The parent must
// match in case, and a child already bearing the name is not looked for.
DirNode* addDirNode(PanelState& panel, const char* parentPath, const char* name)
{
    if (!panel.treeRoot || !name || !name[0])
        return nullptr;
    DirNode* parent = findDirNode(panel.treeRoot, parentPath, false);
    if (!parent)
        return nullptr;
    DirNode* node = makeDirNode(parent, name);
    DirNode** link = &parent->child;
    while (*link)
        link = &(*link)->next;
    *link = node;
    ++panel.treeNodeCount;
    return node;
}

bool removeDirNode(PanelState& panel, const char* parentPath, const char* name)
{
    if (!panel.treeRoot)
        return false;
    DirNode* parent = findDirNode(panel.treeRoot, parentPath, false);
    // The parent is matched exactly, the child without regard to case; the first match in list
    // order goes.
    DirNode* node = parent ? findChild(parent, name, true) : nullptr;
    if (!node)
        return false;
    unlinkNode(node);
    DirNode* below = node->child;
    node->child = nullptr;
    // freeSubtree() also frees the siblings of its argument, so it gets the first child and takes
    // the whole level. With three nodes below, the count drops by four, the node itself included.
    panel.treeNodeCount -= freeSubtree(below) + 1;
    delete node;
    return true;
}

namespace {

// A name of moveTreeNode made full: relative names get `dir` in front, names
// beginning with a backslash only its drive, and ".." (new names) is the parent.
std::string fullTreeName(const char* name, const char* dir, bool isNew)
{
    std::string d(dir);
    if (isNew && std::strcmp(name, "..") == 0) {
        const size_t cut = d.find_last_of('\\');
        // "C:\A\B" is cut to "C:\A", and "C:\A" to "C:\" with its backslash kept; a root is its
        // own parent.
        if (d.size() > 3 && cut != std::string::npos)
            d.resize(cut <= 2 ? 3 : cut);
        return d;
    }
    if (std::strchr(name, ':'))
        return name;
    if (name[0] == '\\')
        return d.substr(0, 2) + name;
    // Only a root already ends in a backslash: "C:\" and "X" give "C:\X".
    if (d.size() > 3)
        d += '\\';
    return d + name;
}

}  // namespace

// Renames or moves a node with all that is below it; treeNodeCount stays as it is, since no node
// is made or freed.
void moveTreeNode(const char* oldName, const char* newName, int sourcePanel)
{
    if (!panels || !oldName || !newName)
        return;
    PanelState& source = panels[sourcePanel & 1];
    // From a panel in tree style, the other panel's tree is changed. The old name is then relative
    // to the source's path, the new one to that other panel's.
    PanelState& holder = source.style == STYLE_TREE ? otherPanel(source) : source;
    if (!holder.treeRoot)
        return;
    const std::string from = fullTreeName(oldName, source.path, false);
    std::string to = fullTreeName(newName, holder.path, true);
    DirNode* node = findDirNode(holder.treeRoot, from.c_str(), false);
    DirNode* target;
    // If the new path is not in the tree, its last part is the new name and the rest the target:
    // "C:\A" to "C:\B\D" renames A to D below B. If "C:\B\D" exists, A keeps its name and goes
    // below D. Paths that differ in case alone count as a rename.
    if (compareNational(from.c_str(), to.c_str()) == 0 || !findDirNode(holder.treeRoot, to.c_str(), false)) {
        // Otherwise "C:\B\" would be cut at its final backslash and leave an empty name.
        while (to.size() > 3 && to.back() == '\\')
            to.pop_back();
        const size_t cut = to.find_last_of('\\');
        if (cut == std::string::npos)
            return;
        if (node)
            node->name = to.substr(cut + 1).c_str();
        target = findDirNode(holder.treeRoot, to.substr(0, cut <= 2 ? 3 : cut).c_str(), false);
    } else {
        target = findDirNode(holder.treeRoot, to.c_str(), false);
    }
    if (!node || !target || node == target || !node->parent)
        return;
    // Linking a node below its own descendant would detach both from the root and close a cycle.
    for (DirNode* up = target; up; up = up->parent)
        if (up == node)
            return;  // a directory cannot go below itself
    // Must come before the new parent is set, because unlinkNode() searches the list of
    // node->parent.
    unlinkNode(node);
    node->parent = target;
    node->next = target->child;
    target->child = node;
}

// Frees `first`, the siblings after it and everything below them, and returns how many nodes that
// was; null gives 0. Links to `first` are not cleared, so the caller must drop or replace them.
int32_t freeSubtree(DirNode* first)
{
    // An explicit stack: trees of any depth are freed without deep recursion.
    int32_t count = 0;
    std::vector<DirNode*> stack;
    if (first)
        stack.push_back(first);
    while (!stack.empty()) {
        DirNode* node = stack.back();
        stack.pop_back();
        // Both links are saved on the stack before the node is deleted.
        if (node->next)
            stack.push_back(node->next);
        if (node->child)
            stack.push_back(node->child);
        delete node;
        ++count;
    }
    return count;
}

namespace {

void sortChildren(DirNode* parent, std::vector<DirNode*>& scratch)
{
    scratch.clear();
    for (DirNode* c = parent->child; c; c = c->next)
        scratch.push_back(c);
    if (scratch.size() < 2)
        return;
    // A list already in order skips the sort; equal names keep their order.
    if (!std::is_sorted(scratch.begin(), scratch.end(), byteLess))
        std::stable_sort(scratch.begin(), scratch.end(), byteLess);
    for (size_t i = 0; i + 1 < scratch.size(); ++i)
        scratch[i]->next = scratch[i + 1];
    // The last node still has its old link: B, A sorted to A, B would leave B pointing to A and
    // make the list endless.
    scratch.back()->next = nullptr;
    parent->child = scratch.front();
}

}  // namespace

// Orders the children of `node` and of everything below it, but not the siblings of `node`.
void sortTree(DirNode* node)
{
    if (!node)
        return;
    std::vector<DirNode*> stack{node}, scratch;
    while (!stack.empty()) {
        DirNode* n = stack.back();
        stack.pop_back();
        sortChildren(n, scratch);
        for (DirNode* c = n->child; c; c = c->next)
            if (c->child)
                stack.push_back(c);
    }
}

// Makes the children of the panel's directory match the subdirectories listed in it, and saves the
// tree if any were added or removed. Children that stay keep their own subtrees.
bool syncDirNode(PanelState& panel)
{
    if (!panel.treeRoot || panel.style == STYLE_TREE || panel.panelType != PANEL_FILES || panel.archive)
        return false;
    DirNode* node = findDirNode(panel.treeRoot, panel.path, false);
    if (!node)
        return false;
    // Holds pointers into the panel's entries, which must stay in place until the nodes are made.
    std::vector<const char*> listed;
    for (int i = 0; i < panel.count; ++i) {
        const DirEntry* e = panel.entries[i];
        if (e->isDirectory() && !e->isDotDot())
            listed.push_back(e->name);
    }
    std::sort(listed.begin(), listed.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    std::vector<DirNode*> children;
    for (DirNode* c = node->child; c; c = c->next)
        children.push_back(c);
    std::stable_sort(children.begin(), children.end(), byteLess);

    bool changed = false;
    std::vector<DirNode*> kept;
    std::vector<const char*> added;
    size_t i = 0, j = 0;
    while (i < listed.size() || j < children.size()) {
        // Merges two sorted lists; a list that has run out counts as greater. Listed A, C against
        // children A, B: A is kept, B comes before C and is freed, then C is added.
        const int order = i == listed.size()      ? 1
                          : j == children.size() ? -1
                                                 : std::strcmp(listed[i], children[j]->name);
        if (order < 0) {
            added.push_back(listed[i++]);
        } else if (order > 0) {
            DirNode* gone = children[j++];
            DirNode* below = gone->child;
            panel.treeNodeCount -= freeSubtree(below) + 1;
            // Not unlinked first: the child list is rebuilt from `kept` below, so no link to a
            // freed node remains.
            delete gone;
            changed = true;
        } else {
            kept.push_back(children[j++]);
            ++i;
        }
    }
    node->child = nullptr;
    // Goes backwards because each node is put in front, which leaves the kept children in byte
    // order.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        (*it)->next = node->child;
        node->child = *it;
    }
    for (const char* name : added) {
        DirNode* fresh = makeDirNode(node, name);
        // New nodes go in front one by one: kept A with added C and D gives D, C, A until the tree
        // is next sorted.
        fresh->next = node->child;
        node->child = fresh;
        ++panel.treeNodeCount;
        changed = true;
    }
    // A listing that agrees with the tree causes no save.
    if (changed)
        saveTree(panel);
    return changed;
}
