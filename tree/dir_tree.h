#pragma once
// The directory tree of a drive: one DirNode per directory, kept by the panel
// that shows the drive, stored in a small data file per drive and kept in step
// with listings and file operations.
#include <cstdint>
#include <string>

#include "foundation/estring.h"

struct PanelState;

class DirNode {
public:
    Estring name;               // the directory's name; "C:" for the root
    DirNode* next = nullptr;    // next sibling
    DirNode* child = nullptr;   // first child
    DirNode* parent = nullptr;  // none for the root
    uint8_t depth = 0;          // level below the root when made or loaded
    int32_t line = 0;           // index of the node's line in a tree listing
    int64_t size = -1;          // cached total size, -1 when not counted
};

// Builds a new tree of the panel's drive by scanning it; Esc stops the scan.
void scanDrive(PanelState& panel);
// Reads the drive's tree data file; returns the root (never none).
DirNode* loadTree(char drive, uint32_t serial, int32_t& nodeCount);
// The tree held in the bytes of a tree data file: the root alone when the
// serial differs; the records up to the first damaged one otherwise.
DirNode* readTreeData(const std::string& bytes, char drive, uint32_t serial, int32_t& nodeCount);
// The records of the tree data file for the tree under root, appended to out.
void appendTreeRecords(const DirNode* root, std::string& out);
// Sorts and writes the panel's tree (only a complete tree is written).
void saveTree(PanelState& panel);
void treeFileName(Estring& out, const char* rootName);
DirNode* findDirNode(DirNode* first, const char* path, bool ignoreCase);
bool findInTree(DirNode* root, const char* tail, Estring& fullPath, bool ignoreCase);
// Appends a new last child under the parent's node, if the panel has a tree and
// the parent is in it; returns the new node or none.
DirNode* addDirNode(PanelState& panel, const char* parentPath, const char* name);
// Moves or renames a directory's node after a successful move.
void moveTreeNode(const char* oldName, const char* newName, int sourcePanel);
// Brings the node of the panel's current directory in line with its listing;
// true when anything changed.
bool syncDirNode(PanelState& panel);
// Frees a sibling chain and everything below it; the number of nodes freed.
int32_t freeSubtree(DirNode* first);
// Sorts every child list below the node by name (byte-wise), recursively.
void sortTree(DirNode* node);

// A new node below parent (none: a root) with depth and size set; not linked.
DirNode* makeDirNode(DirNode* parent, const char* name);
// The full path of a node ("C:\dir\sub"; the root gives "C:\").
void dirNodePath(const DirNode* node, Estring& out);
// After a directory was deleted: its node (national case-insensitive name)
// is taken out of the panel's tree with everything below; false when absent.
bool removeDirNode(PanelState& panel, const char* parentPath, const char* name);
