/*
 * Makes symbolic or hard links to the cursor entry or to the tagged ones. The command asks for a
 * destination and a kind, resolves the destination once, and then passes each source through
 * linkEntry to linkOne, which makes the link and settles conflicts with the user. The result of
 * linkOne steers the rest: 1 may set the cursor name and leads on to setTag, 0 goes on to the next
 * tagged entry, and -1 ends the loop.
 */
#include "fileops/make_link.h"

#include <cstdio>
#include <cstring>

#include "dialogs/message_box.h"
#include "fileops/answers.h"
#include "fileops/copy_engine.h"
#include "fileops/destination_dialog.h"
#include "fileops/file_prompts.h"
#include "fileops/tree_services.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "panels/panel_tags.h"
#include "panels/resolve_path.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/links.h"

namespace {

const char* const kindLabels[] = {"Symbolic, absolute", "Symbolic, relative", "Hard"};

// The kind chosen last time is offered again.
int32_t& lastKind() {
    static int32_t kind = sys::LINK_SYMBOLIC_ABSOLUTE;
    return kind;
}

const char* leafOf(const char* path) {
    const char* s = std::strrchr(path, '\\');
    return s ? s + 1 : path;
}

bool isDirectoryPath(const char* path) {
    sys::FileStatus st;
    return sys::pathInfo(path, st) == 0 && (st.attributes & sys::FILE_DIRECTORY);
}

// One link: 1 made, 0 not made (skipped, kept), -1 the command stops.
int linkOne(const Estring& source, const Estring& target, sys::LinkKind kind) {
    // Has to come before any link is made: with replace set, the source could otherwise give way
    // to a link to itself.
    if (sys::sameEntry(source.c_str(), target.c_str())) {
        return askUser("File cannot overwrite itself", target, MB_OK_CANCEL) == MB_RESULT_CANCEL ? -1 : 0;
    }
    // The first attempt is made without replacing. A positive answer from askOverwrite allows the
    // next one to replace the target, and the flag stays set through later retries, so the
    // question comes once per target.
    bool replace = false;
    for (;;) {
        int rc = int(sys::makeLink(source.c_str(), target.c_str(), kind, replace));
        if (rc == 0) return 1;
        if (rc == int(sys::ERROR_FILE_EXISTS) && !replace) {
            if (isDirectoryPath(target)) {
                askUser("Directory already exists", target, MB_OK);
                return 0;
            }
            const int answer = askOverwrite(target);
            if (answer <= 0) return answer;
            replace = true;
            continue;
        }
        // Retry could not cure this, so the question has OK to skip the entry and Cancel to stop.
        if (kind == sys::LINK_HARD && rc == int(sys::ERROR_NOT_SAME_DEVICE))
            return askUser("Cannot make a hard link to another file system", target, MB_OK_CANCEL) ==
                           MB_RESULT_CANCEL
                       ? -1
                       : 0;
        if (kind == sys::LINK_HARD && rc == int(sys::ERROR_ACCESS_DENIED) && isDirectoryPath(source))
            return askUser("Cannot make a hard link to a directory", source, MB_OK_CANCEL) == MB_RESULT_CANCEL
                       ? -1
                       : 0;
        bool giveUp = false;
        reportError(rc, giveUp, target);
        if (rc < 0) return -1;
        if (giveUp) return 0;
    }
}

}  // namespace

void makeLinkCommand(PanelState* both, int side, Estring& newName) {
    newName = "";
    PanelState& p = both[side];
    PanelState& other = both[side ^ 1];
    if (p.count == 0 || p.archive) return;
    DirEntry* cursor = p.current();
    const bool tagged = p.taggedCount > 0;
    if (!tagged && (!cursor || cursor->isDotDot())) return;
    setCurrentPath(Estring(p.path));
    resetAnswers();

    const Estring cursorName = !cursor ? Estring() : p.style == STYLE_TREE ? treeCursorPath(p) : Estring(cursor->name);
    Estring dest;
    if (other.showing && other.panelType == PANEL_FILES && !other.archive) dest = panelDirectory(other).withBackslash();
    if (!tagged) dest += leafOf(cursorName);
    char title[400];
    if (tagged)
        std::snprintf(title, sizeof title, "Link %d file%s in", p.taggedCount, p.taggedCount > 1 ? "s" : "");
    else
        std::snprintf(title, sizeof title, "Link \"%s\" as", leafOf(cursorName));
    int32_t kind = lastKind();
    if (!askDestinationText(p, title, tagged ? nullptr : &other, dest, DestinationChoice{kindLabels, 3, &kind}))
        return;
    // Kept as soon as the dialog is confirmed, even if the path then proves invalid.
    lastKind() = kind;
    if (dest.empty()) return;
    const int n = dest.length();
    const bool typedDirectory = dest[n - 1] == '\\' || dest[n - 1] == '/' || dest == "..";
    Estring resolved = dest;
    if (resolvePath(resolved, &p) != 0) {
        askUser("Invalid path", dest, MB_OK);
        return;
    }
    // For a.txt and D:\x, the link becomes D:\x\a.txt if D:\x is a directory and D:\x itself if
    // not. Tagged entries go the first way regardless, as several links cannot share one name.
    const bool dirTarget = tagged || typedDirectory || isDirectoryPath(resolved);
    const Estring own = Estring(p.path).withBackslash();
    auto linkEntry = [&](const char* name) {
        Estring source = name;
        if (resolvePath(source, &p) != 0) {
            askUser("Invalid path", name, MB_OK);
            return 0;
        }
        const Estring target = dirTarget ? resolved.withBackslash() + leafOf(name) : resolved;
        const int r = linkOne(source, target, sys::LinkKind(kind));
        const int slash = target.findLast('\\');
        // The first link made in the panel's own directory gives the cursor name; later ones and
        // those made elsewhere leave newName alone.
        if (r > 0 && newName.empty() && Estring::compare(target.left(slash + 1).c_str(), own.c_str()) == 0)
            newName = target.mid(unsigned(slash + 1));
        return r;
    };
    if (!tagged) {
        linkEntry(cursorName);
        return;
    }
    for (int i = 0; i < p.count; ++i) {
        DirEntry* e = p.entries[i];
        if (!e->tagged) continue;
        const int r = linkEntry(e->name);
        // Skipped entries, and those not reached after a Cancel, keep their tags.
        if (r > 0) setTag(p, i, -1);
        if (r < 0) break;
    }
}
