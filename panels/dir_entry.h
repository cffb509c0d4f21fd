#pragma once
// One listed item of a panel and the small vocabularies that describe a panel:
// sort orders, styles and panel types with the names the ini file uses.
//
// A DirEntry is a fixed head followed by its NUL-terminated name in the same
// block; found entries get exactly the room their name needs (name length + 32
// bytes), so a listing of 100,000 names costs 100,000 small blocks and nothing
// else. Always reach the name through `name` as a pointer (it runs past the
// declared array).
#include <cstddef>
#include <cstdint>

struct DirEntry {
    uint64_t size;              // bytes; 0 for a directory unless sizeKnown; tree listings: branch bits
    uint16_t attributes;        // 0x01 RO, 0x02 hidden, 0x04 system, 0x10 dir, 0x20 archived
    uint16_t time;              // packed: seconds/2 bits 0-4, minutes 5-10, hours 11-15
    uint16_t date;              // packed: day bits 0-4, month 5-8, years since 1980 9-15
    uint8_t tagged;             // 1 when tagged
    uint8_t previouslyTagged;   // the tag a file operation cleared
    uint8_t sizeKnown;          // directory size computed; tree listings: the entry's level
    char sortGroup;             // 'A' directory, 'B' hidden non-directory, 'C' other file
    uint8_t link;               // sys::LinkKind: a symbolic link, or one whose target is missing
    char name[1];               // NUL-terminated, continues past the struct

    bool isDirectory() const { return (attributes & 0x10) != 0; }
    bool isLink() const { return link != 0; }
    bool isDotDot() const { return name[0] == '.' && name[1] == '.' && name[2] == 0; }
};

static_assert(offsetof(DirEntry, name) + 1 <= 32, "a found entry must fit in name length + 32 bytes");

// Block size of an entry holding a name of `nameLength` characters.
constexpr size_t dirEntryBlockSize(size_t nameLength) { return nameLength + 32; }

// A new entry in its own block with all fields cleared and the name copied.
// Released with freeDirEntry.
DirEntry* allocateDirEntry(const char* name, size_t nameLength);
DirEntry* allocateDirEntry(const char* name);
DirEntry* copyDirEntry(const DirEntry& e);
void freeDirEntry(DirEntry* e);

// The ".." entry a panel puts in front of a subdirectory's listing (34 bytes).
DirEntry* makeDotDotEntry();

// 'A' for a directory, 'B' for a hidden file that is not a directory, 'C' otherwise.
char sortGroupOf(uint16_t attributes);

// An entry with room for the longest name the find services give (266
// characters); used when entries are not allocated one by one.
struct DirEntryBuffer {
    DirEntry entry;
    char room[266];
};

enum SortOrder : uint8_t {
    SORT_NAME = 0, SORT_EXTENSION = 1, SORT_TIME = 2, SORT_SIZE = 3, SORT_UNSORTED = 4,
    SORT_RNAME = 5, SORT_REXTENSION = 6, SORT_RTIME = 7, SORT_RSIZE = 8, SORT_RUNSORTED = 9,
    SORT_ORDER_COUNT = 10,
};

enum PanelStyle : uint8_t { STYLE_FULL = 0, STYLE_BRIEF = 1, STYLE_WIDE = 2, STYLE_TREE = 3, STYLE_COUNT = 4 };

enum PanelType : uint8_t { PANEL_FILES = 0, PANEL_INFO = 1, PANEL_TYPE_COUNT = 2 };

// Names as the ini file and the configuration dialog write them. Order 9
// (reversed unsorted) is written as "unsorted". Unknown numbers give "name",
// "full" and "files".
const char* sortOrderName(int order);
const char* styleName(int style);
const char* panelTypeName(int type);
// Case-insensitive look-up of a name; -1 when it is none of them.
int sortOrderFromName(const char* name);
int styleFromName(const char* name);
int panelTypeFromName(const char* name);
