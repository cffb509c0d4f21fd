/*
 * Converts paths between the host's "/" form and the system form, builds member names, and runs an
 * archiver against a private copy of an archive rather than the file itself. A change goes through
 * three stages: the existing files are copied into a work directory, the caller's function runs
 * there, and the results are moved back only when it returned 0. The work directory is removed on
 * each path once it exists. The remaining functions turn missing archivers, read-only archives and
 * left-out members into message boxes, with stored names converted to "/" for display.
 */
#include "archives/archive_support.h"

#include <cstdio>

#include "archives/archive.h"
#include "archives/member_safety.h"
#include "dialogs/message_box.h"
#include "fileops/delete.h"
#include "foundation/os_services.h"
#include "platform/drives.h"
#include "platform/private_dir.h"

namespace archive_support {

// An empty string stands for a failed conversion, here and in systemOf.
std::string hostOf(const Estring& system) {
    std::string host;
    if (sys::toHost(system.c_str(), host) != 0) return std::string();
    return host;
}

Estring systemOf(const std::string& host) {
    std::string system;
    if (!sys::toSystem(host, system)) return Estring();
    return Estring(system.c_str());
}

// "/x/a.zip" gives "/x", "/a.zip" gives "/" rather than an empty string, and a bare "a.zip" gives
// ".", so the result can have "/" and a name appended.
std::string parentOf(const std::string& host) {
    const size_t cut = host.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? std::string("/") : host.substr(0, cut);
}

// Cuts at either separator, so host paths and stored member names both work; a path ending in a
// separator gives an empty name.
std::string leafOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// For "docs" the result is "docs\", or ".\docs\" with dotPrefix; at the archive's root it is empty
// or just ".\".
Estring memberPrefixOf(const Archive& a) {
    Estring prefix = a.currentDir;
    if (!prefix.empty()) prefix = prefix.withBackslash();
    if (a.dotPrefix) prefix = Estring(".\\") + prefix;
    return prefix;
}

// Repeated parts all go, so ".\.\a" becomes "a", while "..\a" stays as it is because its second
// character is not a backslash.
std::string stripDot(std::string s) {
    while (s.size() >= 2 && s[0] == '.' && s[1] == '\\') s.erase(0, 2);
    return s;
}

bool kindCan(const Estring& command, int type, const char* what) {
    // A command of blanks alone counts as not set.
    if (!command.trim().empty()) return true;
    std::string text =
        std::string("No archiver is set to ") + what + " " + Archive::typeNameOf(type) + " archives";
    messageBox(text.c_str(), "", MB_OK);
    return false;
}

bool refuseChange(const Archive* a) {
    if (!a || !a->readOnly()) return false;
    messageBox("This archive cannot be changed", a->fileName.c_str(), MB_OK);
    return true;
}

// Runs the archiver on a copy of the archive that replaces it on success;
// the archiver may also remove an archive it emptied.
bool changeOnCopy(const std::string& archiveHost, const std::vector<std::string>& alsoNames,
                  const std::function<int(const std::string& copy)>& run) {
    unsigned error = 0;
    const std::string dir = parentOf(archiveHost);
    const std::string work = sys::makePrivateDirectory(dir, ".vn-update-", &error);
    if (work.empty()) {
        messageBox("Unable to create temporary directory", systemOf(dir).c_str(), MB_OK);
        return false;
    }
    std::vector<std::string> names = alsoNames;
    // The archive's own name joins the list, so it is copied and brought back by the same rules as
    // the further names.
    names.insert(names.begin(), leafOf(archiveHost));
    std::vector<std::string> present;
    for (const std::string& n : names) {
        const unsigned r = sys::copyPlainFile(dir + "/" + n, work + "/" + n);
        if (r == 0) {
            present.push_back(n);
        } else if (r != 2 && r != 3) {
            int e = static_cast<int>(r);
            bool giveUp = false;
            reportFileError(e, giveUp, systemOf(dir + "/" + n).c_str());
            sys::removeTree(work);
            return false;
        }
    }
    // The archiver starts in the work directory unless run() moves it.
    Estring saved;
    // The current directory belongs to the whole process, so it is saved here and put back before
    // the work directory is removed.
    currentDirectory(saved, 0);
    setCurrentPath(systemOf(work));
    const int code = run(work + "/" + leafOf(archiveHost));
    if (!saved.empty()) setCurrentPath(saved);
    bool ok = code == 0;
    if (ok) {
        // Only the archive's own names come back (not an archiver's backup).
        std::vector<std::string> after;
        for (const std::string& n : sys::directoryNames(work))
            for (const std::string& wanted : names)
                if (n == wanted) after.push_back(n);
        // A failed replacement is reported and makes the result false, but the loop goes on with
        // the other names.
        for (const std::string& n : after) {
            const unsigned r = sys::replaceFile(work + "/" + n, dir + "/" + n);
            if (r != 0) {
                int e = static_cast<int>(r);
                bool giveUp = false;
                reportFileError(e, giveUp, systemOf(dir + "/" + n).c_str());
                ok = false;
            }
        }
        // An archive the archiver removed (it emptied it) goes too.
        for (const std::string& n : present) {
            // If a.zip was copied in and is gone after a successful run, present holds it and
            // after does not, so the original is deleted. A name whose replacement failed is still
            // in after and is therefore kept.
            bool still = false;
            for (const std::string& m : after) still = still || m == n;
            if (!still) {
                Estring gone = systemOf(dir + "/" + n);
                deleteFile(gone.c_str(), DELETE_SILENT_ALL);
            }
        }
    }
    sys::removeTree(work);
    return ok;
}

std::string shownNames(const std::vector<std::string>& stored) {
    std::string names;
    for (const std::string& s : stored) {
        if (!names.empty()) names += ", ";
        for (char c : s) names += c == '\\' ? '/' : c;  // shown in the host's form
        // Checked after a whole name is added, so no name is cut in the middle and the text can
        // run past 200 characters.
        if (names.size() > 200) {
            names += ", ...";
            break;
        }
    }
    return names;
}

void showSkipped(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return;
    messageBox("Not extracted: members that would be written outside the target", shownNames(skipped).c_str(),
               MB_OK);
}

void showOutsideMembers(const Archive& a) {
    const int32_t count = a.outsideCount();
    if (count == 0) return;
    std::vector<std::string> names;
    // At most 20 names are collected, while the message gives the full count.
    for (int32_t i = 0; i < a.entries.count && names.size() < 20; ++i) {
        const ArchiveEntry& e = *a.entries[i];
        if (!e.outside) continue;
        std::string stored = MemberSafety::storedName(e);
        // A root the split took off ("\x" became "x") is shown again.
        if (e.rooted && !MemberSafety::leadsOutside(stored)) stored.insert(0, 1, '\\');
        names.push_back(stored);
    }
    char text[120];
    if (count == 1)
        std::snprintf(text, sizeof text, "1 member left out: its name leads outside the archive's directory");
    else
        std::snprintf(text, sizeof text,
                      "%d members left out: their names lead outside the archive's directory",
                      static_cast<int>(count));
    messageBox(text, shownNames(names).c_str(), MB_OK);
}

}  // namespace archive_support
