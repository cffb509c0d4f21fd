#include "tree/dir_tree.h"

// Placeholder bodies until the tree scanner and its data file are built.
void scanDrive(PanelState&) {}
DirNode* loadTree(char drive, uint32_t, int32_t& nodeCount)
{
    DirNode* root = new DirNode;
    const char name[3] = {drive, ':', 0};
    root->name = name;
    nodeCount = 1;
    return root;
}
void saveTree(PanelState&) {}
void treeFileName(Estring& out, const char* rootName) { out = rootName; }
DirNode* findDirNode(DirNode*, const char*, bool) { return nullptr; }
bool findInTree(DirNode*, const char*, Estring&, bool) { return false; }
DirNode* addDirNode(PanelState&, const char*, const char*) { return nullptr; }
void moveTreeNode(const char*, const char*, int) {}
bool syncDirNode(PanelState&) { return false; }
int32_t freeSubtree(DirNode* first)
{
    int32_t count = 0;
    while (first) {
        DirNode* next = first->next;
        count += freeSubtree(first->child) + 1;
        delete first;
        first = next;
    }
    return count;
}
void sortTree(DirNode*) {}
