#pragma once
// One item of a file operation: the name it is shown and reported by, and the
// host file it stands for. The children of a directory are made from their
// parent's item, so a walk over a tree never resolves a name twice.
#include <string>

#include "foundation/estring.h"
#include "platform/file_tree.h"
#include "platform/target_path.h"

// parent + "\\" + name, without doubling a trailing backslash (a drive root).
inline Estring joinName(const Estring& parent, const char* name) {
    const int n = parent.length();
    if (n == 0) return Estring(name);
    return parent[n - 1] == '\\' ? parent + name : parent + "\\" + name;
}

struct FileItem {
    Estring name;      // system path, as given (relative to the current directory or full)
    sys::FileRef ref;

    // The entry of this directory with the listed name and host name.
    FileItem child(const Estring& listedName, const std::string& hostName) const {
        return {joinName(name, listedName), sys::childRef(ref, hostName)};
    }
    // The entry of this directory named by a system name (matched exactly).
    FileItem childNamed(const Estring& systemName) const {
        return {joinName(name, systemName), sys::childRefNamed(ref, systemName.c_str())};
    }
    // The entry of this directory that a file written as systemName replaces
    // (folds: the directory's file system folds case).
    FileItem targetChild(const Estring& systemName, bool folds) const {
        return {joinName(name, systemName), sys::childTargetRef(ref, systemName.c_str(), folds)};
    }
};

// The item of a typed or listed system path; the look-up is case-insensitive
// unless literalLeaf. False when the path cannot be resolved.
bool makeItem(const char* name, FileItem& item, bool literalLeaf = false);
// The item a copy, move or extraction writes to: the last component is the
// name as written, or on a file system that folds case the entry of any case
// that is there (a look-up without regard to case only finds what was typed,
// it never chooses which file is replaced).
bool makeTargetItem(const char* name, FileItem& item);
// The target path as the file it names is listed: an existing target of
// another spelling (a file system that folds case) is named as it really is.
Estring existingName(const FileItem& target);
