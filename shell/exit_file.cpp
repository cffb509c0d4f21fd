#include "shell/exit_file.h"

#include <cstring>
#include <string>

#include "panels/listing_source.h"
#include "panels/panel_state.h"
#include "platform/drives.h"
#include "platform/files.h"

Estring exitDirectory(const PanelState& p)
{
    Estring dir(p.path);
    if (p.archive) {
        const ListingSource* outer = p.archive;
        while (const ListingSource* up = outer->outerSource())
            outer = up;
        dir = outer->sourceFile();
        int cut = dir.findLast('\\');
        if (cut >= 0)
            dir = dir.left(cut <= 2 ? cut + 1 : cut);
    }
    return dir;
}

Estring exitFileText(const char* directory)
{
    Estring text;
    const char* rest = directory;
    if (directory[0] && directory[1] == ':') {
        text += directory[0];
        text += ':';
        rest = directory + 2;
    }
    text += "\r\ncd \"";
    text += rest;
    text += "\"\r\n";
    return text;
}

unsigned writeExitFile(const char* fileName, const PanelState& active)
{
    Estring text = exitFileText(exitDirectory(active));
    sys::FileHandle h = 0;
    unsigned rc = sys::openFile(fileName, sys::OPEN_ACTION_CREATE_IF_NEW | sys::OPEN_ACTION_REPLACE_IF_EXISTS,
                                sys::OPEN_ACCESS_WRITEONLY | sys::OPEN_SHARE_DENYWRITE, h);
    if (rc != 0)
        return rc;
    uint32_t done = 0;
    rc = sys::writeFile(h, text.c_str(), uint32_t(text.length()), done);
    sys::closeFile(h);
    return rc;
}

unsigned writeDirectoryFile(const char* fileName, const PanelState& active)
{
    std::string host;
    if (unsigned rc = sys::toHost(exitDirectory(active).c_str(), host))
        return rc;
    host += '\n';
    sys::FileHandle h = 0;
    unsigned rc = sys::openFile(fileName, sys::OPEN_ACTION_CREATE_IF_NEW | sys::OPEN_ACTION_REPLACE_IF_EXISTS,
                                sys::OPEN_ACCESS_WRITEONLY | sys::OPEN_SHARE_DENYWRITE, h);
    if (rc != 0)
        return rc;
    uint32_t done = 0;
    rc = sys::writeFile(h, host.data(), uint32_t(host.size()), done);
    sys::closeFile(h);
    return rc;
}
