/*
 * Builds, copies and frees entries whose name shares a heap block with the fixed fields, and maps
 * sort orders, styles and panel types to names and back. Copies and the ".." entry get their block
 * from the same allocator as found items, so freeDirEntry releases them all.
 */
#include "panels/dir_entry.h"

#include <cstring>
#include <new>

#include "foundation/estring.h"

DirEntry* allocateDirEntry(const char* name, size_t nameLength)
{
    // A five-character name gives 37 bytes. The fields before the name take at most 31, so the
    // closing NUL always fits.
    void* block = ::operator new(dirEntryBlockSize(nameLength));
    std::memset(block, 0, offsetof(DirEntry, name));
    DirEntry* e = static_cast<DirEntry*>(block);
    char* text = e->name;
    std::memcpy(text, name, nameLength);
    text[nameLength] = 0;
    return e;
}

DirEntry* allocateDirEntry(const char* name) { return allocateDirEntry(name, std::strlen(name)); }

DirEntry* copyDirEntry(const DirEntry& e)
{
    size_t len = std::strlen(e.name);
    DirEntry* copy = allocateDirEntry(e.name, len);
    // The name is already in place, so only the fields before it are copied, tags and sort group
    // included.
    std::memcpy(copy, &e, offsetof(DirEntry, name));
    return copy;
}

void freeDirEntry(DirEntry* e) { ::operator delete(static_cast<void*>(e)); }

DirEntry* makeDotDotEntry()
{
    DirEntry* e = allocateDirEntry("..", 2);
    e->attributes = 0x10;
    e->sortGroup = 'A';
    return e;
}

char sortGroupOf(uint16_t attributes)
{
    // The directory bit is tested first: 0x12, a hidden directory, gives 'A' and not 'B'.
    if (attributes & 0x10)
        return 'A';
    return (attributes & 0x02) ? 'B' : 'C';
}

namespace {

const char* const sortNames[SORT_ORDER_COUNT] = {
    "name", "extension", "time", "size", "unsorted",
    "rname", "rextension", "rtime", "rsize", "unsorted",
};
const char* const styleNames[STYLE_COUNT] = {"full", "brief", "wide", "tree"};
const char* const typeNames[PANEL_TYPE_COUNT] = {"files", "info"};

int lookUp(const char* const* names, int n, const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < n; ++i)
        if (Estring::compare(names[i], name) == 0)
            return i;
    return -1;
}

}  // namespace

const char* sortOrderName(int order) { return order >= 0 && order < SORT_ORDER_COUNT ? sortNames[order] : sortNames[0]; }
const char* styleName(int style) { return style >= 0 && style < STYLE_COUNT ? styleNames[style] : styleNames[0]; }
const char* panelTypeName(int type) { return type >= 0 && type < PANEL_TYPE_COUNT ? typeNames[type] : typeNames[0]; }

// "unsorted" reads back as 4: the reversed form is never written.
int sortOrderFromName(const char* name) { return lookUp(sortNames, SORT_ORDER_COUNT - 1, name); }
int styleFromName(const char* name) { return lookUp(styleNames, STYLE_COUNT, name); }
int panelTypeFromName(const char* name) { return lookUp(typeNames, PANEL_TYPE_COUNT, name); }
