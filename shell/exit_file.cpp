#include "shell/exit_file.h"

#include <cstring>
#include <string>

#include "panels/listing_source.h"
#include "panels/panel_state.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/safe_write.h"

Estring exitDirectory(const PanelState& p)
{
    Estring dir(p.path);
    if (p.archive) {
        const ListingSource* outer = p.archive;
        // Archives can be nested, so the walk goes out to the last one before its file name is
        // taken.
        while (const ListingSource* up = outer->outerSource())
            outer = up;
        dir = outer->sourceFile();
        int cut = dir.findLast('\\');
        // The backslash stays only for a root: E:\A.ZIP cuts at 2 and gives E:\, while
        // E:\SRC\A.ZIP cuts at 6 and gives E:\SRC.
        if (cut >= 0)
            dir = dir.left(cut <= 2 ? cut + 1 : cut);
    }
    return dir;
}

unsigned exitFileText(const char* directory, std::string& text)
{
    std::string host;
    if (unsigned rc = sys::toHost(directory, host))
        return rc;
    // Single quotes keep every byte as it is; a quote inside ends them, is
    // written escaped, and opens them again.
    text = "cd -- '";
    for (char c : host)
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += "'\n";
    return 0;
}

namespace {

// The file given its new text whole: written beside it, flushed and renamed
// over it, so a failure leaves the old file as it was. Where no file can be
// made beside it (a directory the user may not write) it is rewritten in place.
unsigned replaceWhole(const char* fileName, const std::string& text)
{
    sys::FileHandle h = 0;
    std::string temp;
    unsigned rc = sys::createSibling(fileName, h, temp);
    if (rc == 0) {
        uint32_t done = 0;
        rc = sys::writeFile(h, text.data(), uint32_t(text.size()), done);
        if (rc == 0)
            rc = sys::syncFile(h);
        if (rc == 0 && sys::pathExists(fileName))
            sys::carryMetadata(fileName, h);
        const unsigned closed = sys::closeFile(h);
        if (rc == 0)
            rc = closed;
        if (rc == 0)
            rc = sys::replacePath(temp, fileName);
        if (rc != 0)
            sys::discardTemporary(temp);
        return rc;
    }
    rc = sys::openFile(fileName, sys::OPEN_ACTION_CREATE_IF_NEW | sys::OPEN_ACTION_REPLACE_IF_EXISTS,
                       sys::OPEN_ACCESS_WRITEONLY | sys::OPEN_SHARE_DENYWRITE, h);
    if (rc != 0)
        return rc;
    uint32_t done = 0;
    rc = sys::writeFile(h, text.data(), uint32_t(text.size()), done);
    const unsigned closed = sys::closeFile(h);
    return rc != 0 ? rc : closed;
}

}  // namespace

unsigned writeExitFile(const char* fileName, const PanelState& active)
{
    std::string text;
    if (unsigned rc = exitFileText(exitDirectory(active).c_str(), text))
        return rc;
    return replaceWhole(fileName, text);
}

unsigned writeDirectoryFile(const char* fileName, const PanelState& active)
{
    std::string host;
    // A failed conversion returns here, before the file is touched.
    if (unsigned rc = sys::toHost(exitDirectory(active).c_str(), host))
        return rc;
    return replaceWhole(fileName, host + '\n');
}
