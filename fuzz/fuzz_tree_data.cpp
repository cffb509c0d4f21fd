// The tree data file on arbitrary bytes: the tree read back is well formed
// (each node one level below its parent, names the file can hold), its node
// count is right, and writing it and reading that again gives the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tree/dir_tree.h"

namespace {

int32_t check(const DirNode* node, int depth) {
    int32_t count = 0;
    for (; node; node = node->next) {
        if (node->depth != depth || node->name.empty() || node->name.length() > 300 || node->name.find('\n') >= 0)
            std::abort();
        for (const DirNode* c = node->child; c; c = c->next)
            if (c->parent != node) std::abort();
        count += 1 + check(node->child, depth + 1);
        if (depth == 0) break;  // the root has no siblings
    }
    return count;
}

bool same(const DirNode* a, const DirNode* b) {
    for (; a && b; a = a->next, b = b->next)
        if (a->name != b->name || !same(a->child, b->child)) return false;
    return !a && !b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    uint32_t serial = 0;
    for (size_t i = 0; i < 4 && i < size; ++i) serial |= uint32_t(data[i]) << (8 * i);
    int32_t count = 0;
    DirNode* tree = readTreeData(bytes, 'T', serial, count);
    if (!tree || tree->name[0] != 'T' || tree->next || check(tree, 0) != count) std::abort();

    std::string written(bytes.substr(0, 4));
    written.resize(4, '\0');
    appendTreeRecords(tree, written);
    int32_t again = 0;
    DirNode* reread = readTreeData(written, 'T', serial, again);
    if (again != count || !same(tree, reread)) std::abort();
    freeSubtree(tree);
    freeSubtree(reread);
    return 0;
}
