/*
 * Lists a disk directory one item at a time, turning each find record into a DirEntry. DiskListing
 * creates a Directory for each listing and passes its results on, while Directory keeps the find
 * handle between calls. findFirst has to come before findNext; both give their record to deliver,
 * which fills a new block or the one inline entry.
 */
#include "panels/directory.h"

#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/volume.h"

namespace {

bool isOldFindFileSystem(const char* name)
{
    return Estring::compare(name, "NFS") == 0 || Estring::compare(name, "SERVICE") == 0 ||
           Estring::compare(name, "NETWARE") == 0;
}

}  // namespace

Directory::Directory(const char* dirPath, const char* fileSystem) : path(dirPath)
{
    if (fileSystem) {
        fsName = fileSystem;
    } else if (path.length() >= 2 && path[1] == ':') {
        std::string name;
        // A failed query leaves fsName empty, which matches none of the old-find names.
        if (sys::fileSystemName(path[0], name) == 0)
            fsName = name.c_str();
    }
    useOldFind = isOldFindFileSystem(fsName);
}

Directory::~Directory() { close(); }

void Directory::close()
{
    if (handle) {
        sys::findClose(handle);
        handle = 0;
    }
}

DirEntry* Directory::deliver(const void* raw)
{
    const auto& rec = *static_cast<const sys::FindRecord*>(raw);
    size_t len = rec.name.size();
    DirEntry* e;
    if (allocateEntries) {
        e = allocateDirEntry(rec.name.data(), len);
    } else {
        // A longer name is cut to 266 characters; the terminator at index 266 still fits because
        // name starts ahead of room.
        if (len > sizeof entry.room)
            len = sizeof entry.room;
        e = &entry.entry;
        char* text = e->name;
        std::memcpy(text, rec.name.data(), len);
        text[len] = 0;
    }
    e->attributes = static_cast<uint16_t>(rec.attributes);
    e->date = rec.writeDate;
    e->time = rec.writeTime;
    e->size = (rec.attributes & sys::FILE_DIRECTORY) ? 0 : rec.size;
    e->tagged = 0;
    e->previouslyTagged = 0;
    e->sizeKnown = 0;
    e->sortGroup = 0;
    e->link = rec.link;
    return e;
}

unsigned Directory::findFirst(const char* pattern, uint32_t attrs, DirEntry** out)
{
    close();
    // The mask keeps the allocate flag from the find services: 0x10037 searches with 0x37 and sets
    // allocateEntries.
    attributes = attrs & 0xFFFF;
    allocateEntries = (attrs & allocateFlag) != 0;
    std::string search(path.c_str());
    // "C:\" keeps its backslash, "C:\SRC" gains one, and an empty path becomes "\".
    if (search.empty() || search.back() != '\\')
        search += '\\';
    search += pattern;

    sys::FindRecord rec;
    sys::FindHandle h = 0;
    error = sys::findFirst(search, attributes, h, rec);
    if (error != 0) {
        handle = 0;
        return error;
    }
    handle = h;
    DirEntry* e = deliver(&rec);
    if (out)
        *out = e;
    return 0;
}

unsigned Directory::findNext(DirEntry** out)
{
    // An error sticks: after any failed call this returns 18 until findFirst succeeds.
    if (error != 0 || handle == 0)
        return sys::ERROR_NO_MORE_FILES;
    sys::FindRecord rec;
    error = sys::findNext(handle, rec);
    if (error != 0)
        return error;
    DirEntry* e = deliver(&rec);
    if (out)
        *out = e;
    return 0;
}

// The search stays open afterwards, until the next find, close or destruction.
unsigned Directory::findOne(const char* pattern, uint32_t attrs, DirEntry** out)
{
    uint32_t saved = batch;
    batch = 1;
    unsigned rc = findFirst(pattern, attrs, out);
    batch = saved;
    return rc;
}

unsigned DiskListing::first(const char* dir, uint32_t attributes, DirEntry** out)
{
    close();
    path_ = dir;
    dir_ = new Directory(dir, fsName_);
    return dir_->findFirst("*", attributes | Directory::allocateFlag, out);
}

unsigned DiskListing::next(DirEntry** out) { return dir_ ? dir_->findNext(out) : 18u; }

void DiskListing::close()
{
    // Directory's destructor closes the find handle.
    delete dir_;
    dir_ = nullptr;
}
