// The tree data file of a drive: 4 bytes of volume serial (little-endian),
// then one record per node in depth-first order, each the character '0' plus
// the level, the name and a line feed.
//
// The file is rewritten through a temporary file in the same directory that
// then takes the old file's place, so a failed write never leaves a cut file.
// Two kinds of node are not written, because the reader could not give them
// back: nodes below level 63 (a deeper record ends the reading), and names
// holding a line feed or ending in a carriage return (the record would split
// or change). Their subtrees stay out with them.
#include "tree/dir_tree.h"

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/message_box.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "panels/panel_state.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"
#include "foundation/config.h"

namespace {

constexpr int maxLevel = 63;
constexpr size_t maxRecordName = 300;

bool writableName(const Estring& name)
{
    const int n = name.length();
    return n > 0 && static_cast<size_t>(n) <= maxRecordName && name.find('\n') < 0 && name[n - 1] != '\r';
}

}  // namespace

void appendTreeRecords(const DirNode* root, std::string& out)
{
    struct Item {
        const DirNode* node;
        int level;
    };
    std::vector<Item> stack{{root, 0}};
    std::vector<const DirNode*> children;
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        out += static_cast<char>('0' + item.level);
        out += item.node->name.c_str();
        out += '\n';
        if (item.level >= maxLevel)
            continue;
        children.clear();
        for (const DirNode* c = item.node->child; c; c = c->next)
            if (writableName(c->name))
                children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, item.level + 1});
    }
}

namespace {

// Writes the bytes to a new temporary file beside `name`, then renames it over.
unsigned writeReplacing(const Estring& name, const std::string& bytes)
{
    std::string temp;
    sys::FileHandle h = 0;
    unsigned rc = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = std::string(name.c_str()) + ".$" + std::to_string(attempt);
        rc = sys::openFile(temp, sys::OPEN_ACTION_CREATE_IF_NEW | sys::OPEN_ACTION_FAIL_IF_EXISTS,
                           sys::OPEN_ACCESS_WRITEONLY | sys::OPEN_SHARE_DENYREADWRITE | sys::OPEN_FLAGS_NOINHERIT, h);
        if (rc != sys::ERROR_OPEN_FAILED && rc != sys::ERROR_FILE_EXISTS)
            break;
    }
    if (rc)
        return rc;
    uint32_t done = 0;
    rc = sys::writeFile(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done);
    if (!rc && done != bytes.size())
        rc = sys::ERROR_DISK_FULL;
    const unsigned closed = sys::closeFile(h);
    if (!rc)
        rc = closed;
    if (!rc)
        rc = sys::renameOver(temp, name.c_str());
    if (rc) {
        sys::forceDelete(temp);
        return rc;
    }
    // Hidden as the original kept it; where the host cannot record that, the
    // file is still whole and usable.
    uint32_t attributes = 0;
    if (pathAttributes(name, attributes) == 0)
        setPathAttributes(name, attributes | 0x02);
    return 0;
}

}  // namespace

void treeFileName(Estring& out, const char* rootName)
{
    char fileName[] = "zo2treea.dat";
    fileName[7] = rootName && rootName[0] ? rootName[0] : 'C';
    Estring dir = config().TreeDir;
    if (dir.empty())
        dir = sys::cacheDirectory().c_str();
    if (dir.empty()) {
        out = "";
        return;
    }
    out = dir.withBackslash() + fileName;
}

void saveTree(PanelState& panel)
{
    if (!panel.treeRoot)
        return;
    sortTree(panel.treeRoot);
    if (!panel.treeComplete)
        return;
    Estring name;
    treeFileName(name, panel.treeRoot->name);
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((panel.treeSerial >> (8 * i)) & 0xFF);
    appendTreeRecords(panel.treeRoot, bytes);
    const unsigned rc = name.empty() ? unsigned(sys::ERROR_PATH_NOT_FOUND) : writeReplacing(name, bytes);
    if (rc) {
        Estring message;
        systemMessage(message, rc);
        messageBox(Estring("Error writing tree data file:\n") + message, name, MB_OK);
    }
}

DirNode* loadTree(char drive, uint32_t serial, int32_t& nodeCount)
{
    const char rootName[3] = {drive, ':', 0};
    Estring name;
    treeFileName(name, rootName);
    std::string bytes;
    if (!name.empty()) {
        StdFile file;
        if (file.open(name, StdFile::OPEN_READ, StdFile::DENY_WRITE) == 0) {
            char buffer[StdFile::bufferSize];
            uint32_t got = 0;
            while (file.read(buffer, sizeof buffer, &got) == 0 && got > 0)
                bytes.append(buffer, got);
            file.close();
        }
    }
    return readTreeData(bytes, drive, serial, nodeCount);
}

DirNode* readTreeData(const std::string& bytes, char drive, uint32_t serial, int32_t& nodeCount)
{
    const char rootName[3] = {drive, ':', 0};
    DirNode* root = nullptr;
    nodeCount = 0;
    uint32_t stored = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        stored |= uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    if (bytes.size() > 4 && stored == serial) {
        DirNode* previous = nullptr;
        int previousLevel = 0;
        size_t pos = 4;
        while (pos < bytes.size()) {
            size_t end = bytes.find('\n', pos);
            if (end == std::string::npos)
                end = bytes.size();
            std::string line = bytes.substr(pos, end - pos);
            pos = end + 1;
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                break;
            const int level = static_cast<unsigned char>(line[0]) - '0';
            const std::string recordName = line.substr(1);
            // A name no directory can have (empty, holding a NUL) is damage.
            if (level < 0 || level > maxLevel || recordName.size() > maxRecordName || recordName.empty() ||
                recordName.find('\0') != std::string::npos)
                break;
            if (!root) {
                root = makeDirNode(nullptr, rootName);  // the drive asked for, whatever the record says
                previous = root;
                previousLevel = 0;
                nodeCount = 1;
                continue;
            }
            if (level == 0)
                break;  // a second root: the rest is damaged
            DirNode* node;
            if (level > previousLevel) {
                node = makeDirNode(previous, recordName.c_str());
                node->next = previous->child;
                previous->child = node;
            } else {
                DirNode* at = previous;
                int atLevel = previousLevel;
                while (atLevel > level && at->parent) {
                    at = at->parent;
                    atLevel = at->depth;
                }
                if (!at->parent)
                    break;
                node = makeDirNode(at->parent, recordName.c_str());
                node->next = at->next;
                at->next = node;
            }
            // Its depth is where it went (a deeper jump made it the first
            // child), so the levels read next compare with the real nesting.
            previous = node;
            previousLevel = node->depth;
            ++nodeCount;
        }
    }
    if (!root) {
        root = makeDirNode(nullptr, rootName);
        nodeCount = 1;
    }
    return root;
}
