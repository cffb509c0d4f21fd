/*
 * Changes the attributes, permissions and ownership of the cursor entry or of the tagged entries,
 * and sets a disk's label. attributesCommand loads the present state into a UnixPart and four
 * state bytes, and runAttributesDialog binds its controls to them while UnixSync keeps dependent
 * boxes and the octal text in step. After OK, the difference from the starting state becomes a
 * ModeChange for applyModeChange, and the four attributes follow through setAttributes. In the
 * error loops a negative code means Cancel and a positive one a skipped error.
 */
#include "fileops/property_commands.h"

#include "dialogs/controls.h"
#include "dialogs/string_field.h"
#include "dialogs/dialog.h"
#include "dialogs/field_histories.h"
#include "dialogs/menu_bar.h"
#include "dialogs/message_box.h"
#include "dialogs/message_lines.h"
#include "fileops/file_prompts.h"
#include "fileops/tree_services.h"
#include "foundation/os_services.h"
#include "panels/panel_state.h"
#include "platform/files.h"
#include "platform/errors.h"
#include "platform/owners.h"
#include "foundation/config.h"
#include "foundation/display_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t bits[4] = {sys::FILE_READONLY, sys::FILE_ARCHIVED, sys::FILE_HIDDEN, sys::FILE_SYSTEM};
constexpr const char* labels[4] = {"Read Only", "Archive", "Hidden", "System"};

constexpr int KEY_HELP = 1059, HELP_ATTRIBUTES = 8;
constexpr int KEY_USERS = 1995, KEY_GROUPS = 1996;  // the list buttons end the run with these

// An archive listing is refused, since the command changes entries through the current directory
// and their names.
bool listsFiles(const PanelState& p) { return p.showing && p.panelType == PANEL_FILES && !p.archive; }

// Applies the result of the dialog; state per box: 0 clear, 1 keep, 2 set.
uint32_t applyStates(uint32_t attributes, const uint8_t* states) {
    // State 1 touches nothing, so tagged files keep their differences: states {0, 1, 1, 2} on a
    // read-only, hidden file remove Read Only, keep Hidden and add System.
    for (int i = 0; i < 4; ++i) {
        if (states[i] == 2) attributes |= bits[i];
        else if (states[i] == 0) attributes &= ~bits[i];
    }
    return attributes;
}

// The twelve permission boxes: read, write, execute of owner, group and
// others, then set-user-ID, set-group-ID and sticky.
constexpr int PERMISSIONS = 12, OWNER_WRITE = 1;
// Index 0 gives 0400 and index 8 gives 0001; from 9 the shift starts again at 04000, so 11 gives
// 01000.
constexpr uint32_t permissionBit(int i) { return i < 9 ? 0400u >> i : 04000u >> (i - 9); }

// The dialog's Unix part, for one entry (two-state boxes: 0 off, 1 on) or for
// tagged entries (three-state: 0 off, 1 as each file has it, 2 on).
struct UnixPart {
    // Must be set before begin runs, since the value stored for a set box comes from on().
    bool several = false;
    uint8_t readOnly = 1;
    uint8_t boxes[PERMISSIONS] = {};
    uint8_t start[PERMISSIONS] = {};  // as the dialog opened
    // Four digits and the terminator. This is also the edit buffer of the octal field, so typing
    // lands here directly.
    char octal[5] = "";
    Estring owner, group;             // "" for tagged entries of differing owners
    // Compared with owner and group after OK, so a field left as it opened asks for no change,
    // even when it opened blank for differing owners.
    Estring startOwner, startGroup;
    // Both stay 0 when no directory is involved, because their check boxes are then not added.
    uint8_t inside = 0, directoriesOnly = 0;

    uint8_t on() const { return several ? 2 : 1; }
    bool isOn(uint8_t v) const { return v == on(); }
    // Value 1 is "on" in the two-state dialog, so it counts as the middle state only with several
    // set.
    bool isMiddle(uint8_t v) const { return several && v == 1; }

    // One box per bit from the modes of the entries.
    void begin(const std::vector<uint32_t>& modes) {
        for (int i = 0; i < PERMISSIONS; ++i) {
            int count = 0;
            for (uint32_t m : modes) count += (m & permissionBit(i)) != 0;
            // A bit held by two of three entries gives the middle state 1; held by all three it
            // gives 2. With a single entry the count is 0 or 1, so the box is plainly off or on.
            boxes[i] = count == 0 ? 0 : count == int(modes.size()) ? on() : 1;
            start[i] = boxes[i];
        }
        formatOctal();
    }

    // Four digits, "?" where a box of the digit is in the middle state.
    void formatOctal() {
        for (int d = 0; d < 4; ++d) {
            int digit = 0;
            bool middle = false;
            for (int k = 0; k < 3; ++k) {
                // The first digit is built from boxes 9 to 11 and the other three from boxes 0 to
                // 8 in threes. Read and write on without execute give 4 | 2, the digit 6.
                const int i = d == 0 ? 9 + k : (d - 1) * 3 + k;
                middle |= isMiddle(boxes[i]);
                if (isOn(boxes[i])) digit |= 4 >> k;
            }
            octal[d] = middle ? '?' : char('0' + digit);
        }
        octal[4] = 0;
    }

    // The boxes from digits typed: up to four, the missing leading ones 0;
    // "?" (tagged entries) leaves its three bits as each file has them.
    bool parseOctal(const char* text) {
        // The whole text is checked before the first box is written, so a rejected text leaves the
        // boxes as they were.
        const size_t n = std::strlen(text);
        if (n == 0 || n > 4) return false;
        char digits[4] = {'0', '0', '0', '0'};
        for (size_t k = 0; k < n; ++k) {
            const char c = text[k];
            if (!((c >= '0' && c <= '7') || (c == '?' && several))) return false;
            // Digits are aligned to the right: "755" fills places 1 to 3, and the '0' left in
            // place 0 turns off set-user-ID, set-group-ID and sticky.
            digits[4 - n + k] = c;
        }
        for (int d = 0; d < 4; ++d)
            for (int k = 0; k < 3; ++k) {
                const int i = d == 0 ? 9 + k : (d - 1) * 3 + k;
                boxes[i] = digits[d] == '?' ? 1 : ((digits[d] - '0') & (4 >> k)) ? on() : 0;
            }
        return true;
    }

    // The change the boxes ask for: only what the user moved away from the
    // starting state, so that a bit every entry shares is not forced on the
    // contents of a directory.
    sys::ModeChange change() const {
        sys::ModeChange c;
        for (int i = 0; i < PERMISSIONS; ++i) {
            // A box that opened at 2 and now holds 0 puts its bit in clear; one moved to the
            // middle state asks for nothing. No bit can therefore land in both set and clear.
            if (boxes[i] == start[i] || isMiddle(boxes[i])) continue;
            (isOn(boxes[i]) ? c.set : c.clear) |= permissionBit(i);
        }
        c.executeDirectoriesOnly = directoriesOnly != 0;
        return c;
    }
};

// The octal field from the boxes, ready to be typed over.
void showOctal(Dialog& d, int field, UnixPart& u) {
    u.formatOctal();
    if (auto* f = static_cast<StringField*>(d.control(field))) {
        f->cursor = f->length();
        f->scroll = 0;
        f->fresh = 1;
    }
    d.redraw(field);
}

// Keeps Read Only, the owner's write box and the octal digits in step after
// each event of the dialog.
struct UnixSync {
    Dialog& d;
    UnixPart& u;
    int readOnlyBox, firstBox, octalField;
    // The values seen after the previous event show which control the latest one changed. They
    // must be brought up to date after the updates made here, or those would look like new edits
    // by the user.
    uint8_t lastReadOnly;
    uint8_t last[PERMISSIONS];
    std::string lastOctal;

    UnixSync(Dialog& dialog, UnixPart& part, int ro, int first, int field)
        : d(dialog), u(part), readOnlyBox(ro), firstBox(first), octalField(field), lastReadOnly(part.readOnly),
          lastOctal(part.octal) {
        std::memcpy(last, u.boxes, sizeof last);
    }

    void operator()() {
        // A changed text is parsed into the boxes first, so the Read Only step below already sees
        // the owner's write bit that was typed. Incomplete or invalid text leaves the boxes alone.
        const bool typed = lastOctal != u.octal && u.parseOctal(u.octal);
        lastOctal = u.octal;
        if (u.readOnly != lastReadOnly) {
            // Read only takes every write permission away; clearing it gives
            // the owner's back.
            const int writes[3] = {1, 4, 7};
            // Boxes 1, 4 and 7 are the write boxes. The last branch is the middle state, which
            // only tagged entries have; it returns all three to what they were when the dialog
            // opened.
            if (u.isOn(u.readOnly))
                for (int i : writes) u.boxes[i] = 0;
            else if (u.readOnly == 0)
                u.boxes[OWNER_WRITE] = u.on();
            else
                for (int i : writes) u.boxes[i] = u.start[i];
        } else if (u.boxes[OWNER_WRITE] != last[OWNER_WRITE]) {
            // Read Only is the reverse of the owner's write box. For tagged entries 2 - value maps
            // 2 to 0 and 0 to 2 and keeps the middle state 1.
            u.readOnly = u.several ? uint8_t(2 - u.boxes[OWNER_WRITE]) : uint8_t(!u.boxes[OWNER_WRITE]);
            d.redraw(readOnlyBox);
        }
        lastReadOnly = u.readOnly;
        // When no box moved, the octal text is left alone; typing "755" over "0755" ends here, as
        // both stand for the same boxes.
        if (std::memcmp(last, u.boxes, sizeof last) == 0) return;
        std::memcpy(last, u.boxes, sizeof last);
        for (int i = 0; i < PERMISSIONS; ++i) d.redraw(firstBox + i);
        if (typed) return;  // the field keeps what is being typed
        showOctal(d, octalField, u);
        // The text just generated counts as seen; otherwise the next event would take it for
        // typing and parse it again.
        lastOctal = u.octal;
    }
};

// A small list of names to pick one from; false when left with Esc.
bool chooseName(const char* title, const std::vector<std::string>& names, Estring& chosen) {
    // With no names there is nothing to show, and chosen stays as it was, just as after Esc.
    if (names.empty()) return false;
    int32_t selected = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == chosen.c_str()) selected = int32_t(i);
    // These pointers lead into the strings of names, which must stay unchanged until the dialog
    // has run.
    std::vector<const char*> texts;
    for (const std::string& n : names) texts.push_back(n.c_str());
    const int rows = std::min(int(names.size()), 14);
    Dialog d(-1, -3, 28, rows + 2, colour(COLOUR_MENU));
    d.printCentred(-1, title);
    d.addListBox(1, 0, true, 24, rows, texts.data(), int(texts.size()), selected, KEY_ENTER);
    if (d.run() != KEY_ENTER || selected < 0 || selected >= int32_t(names.size())) return false;
    chosen = Estring(names[size_t(selected)].c_str());
    return true;
}

// The " File  Attributes " dialog with the Unix part; true on OK. boxes are the
// four attribute states.
bool runAttributesDialog(const char* heading, uint8_t* boxes, UnixPart& u, bool anyDirectory) {
    Dialog d(-1, -3, 68, 17, colour(COLOUR_MESSAGES));
    d.printCentred(-1, " File  Attributes ");
    std::vector<char> hot;
    // Letters are stored by control number. Controls without one leave a zero in the vector, which
    // becomes a space before setHotKeys receives it.
    auto put = [&](int index, char letter) {
        if (int(hot.size()) <= index) hot.resize(size_t(index) + 1, 0);
        hot[size_t(index)] = letter;
    };
    d.addStaticText(1, 0, heading);
    static const char attributeHot[4] = {'r', 'a', 'h', 's'};
    int readOnlyBox = -1;
    u.readOnly = boxes[0];  // Read Only is watched by the Unix part
    for (int i = 0; i < 4; ++i) {
        uint8_t& value = i == 0 ? u.readOnly : boxes[i];
        const int c = u.several ? d.addCheckBox3S(2, 2 + i, i == 0, value, labels[i], true)
                                : d.addCheckBox(2, 2 + i, i == 0, value, labels[i], true);
        if (i == 0) readOnlyBox = c;
        put(c, attributeHot[i]);
    }
    d.addStaticText(27, 2, "Read Write Exec");
    static const char* const classes[3] = {"Owner", "Group", "Others"};
    static const char* const special[3] = {"Set user ID", "Set group ID", "Sticky"};
    int firstBox = -1;
    for (int i = 0; i < PERMISSIONS; ++i) {
        // The first nine boxes form a grid: index 5 lands at x 37, y 4, which is the Exec column
        // of the Group row. Indexes 9 to 11 stand below each other at x 44.
        const int x = i < 9 ? 27 + 5 * (i % 3) : 44;
        const int y = 3 + (i < 9 ? i / 3 : i - 9);
        const char* label = i < 9 ? "" : special[i - 9];
        const int c = u.several ? d.addCheckBox3S(x, y, i == 0 || i == 9, u.boxes[i], label, true)
                                : d.addCheckBox(x, y, i == 0 || i == 9, u.boxes[i], label, true);
        if (i == 0) firstBox = c;
    }
    for (int k = 0; k < 3; ++k) d.addStaticText(19, 3 + k, classes[k]);
    d.addStaticText(2, 7, "Octal");
    const int octal = d.addStringField(9, 7, true, u.octal, 5, 4, NO_HISTORY);
    put(octal, 't');
    d.addStaticText(2, 8, "Owner");
    put(d.addEstringField(9, 8, true, u.owner, 20, NO_HISTORY), 'w');
    put(d.addPushButton(31, 8, true, KEY_USERS, "Users"), 'u');
    d.addStaticText(2, 9, "Group");
    put(d.addEstringField(9, 9, true, u.group, 20, NO_HISTORY), 'g');
    put(d.addPushButton(31, 9, true, KEY_GROUPS, "Groups"), 'p');
    if (anyDirectory) {
        put(d.addCheckBox(2, 11, true, u.inside, "Everything inside the directories too", true), 'e');
        put(d.addCheckBox(6, 12, true, u.directoriesOnly, "Execute only for directories (X)", true), 'x');
    }
    const int ok = d.addPushButton(2, 14, true, KEY_ENTER, "OK");
    put(ok, 'o');
    d.addPushButton(10, 14, true, KEY_ESC, "Cancel");
    if (u.several) put(d.addPushButton(22, 14, true, KEY_HELP, "Help"), 'h');
    for (char& c : hot)
        if (!c) c = ' ';
    d.setHotKeys(hot.data(), int(hot.size()));
    d.setDefaultButton(ok);
    // Set only after the controls are added, because it needs their numbers. It takes the boxes
    // and octal text of this moment as its first "last seen" values.
    d.afterEvent = UnixSync(d, u, readOnlyBox, firstBox, octal);
    // Help, Users and Groups end a run without closing the matter: the same dialog runs again, and
    // the edits survive because the controls write into u and boxes.
    for (;;) {
        const int key = d.run();
        if (key == KEY_HELP) {
            if (menuHooks().showHelp) menuHooks().showHelp(HELP_ATTRIBUTES);
            continue;
        }
        if (key == KEY_USERS || key == KEY_GROUPS) {
            const bool users = key == KEY_USERS;
            // The pick is written straight into the string behind the owner or group field, so a
            // redraw is enough to show it.
            chooseName(users ? " Choose a user " : " Choose a group ", users ? sys::userNames() : sys::groupNames(),
                       users ? u.owner : u.group);
            d.redraw(-1);
            continue;
        }
        if (key != KEY_ENTER) return false;
        // The octal text may still be one that UnixSync could not parse, such as an empty field.
        // Parsing into a copy tests it without disturbing the boxes.
        if (UnixPart probe = u; !probe.parseOctal(u.octal)) {
            askUser("Invalid mode", u.octal, MB_OK);
            showOctal(d, octal, u);  // back to what the boxes say
            continue;
        }
        // Hands the Read Only state back to the caller's array, since its check box worked on
        // u.readOnly.
        boxes[0] = u.readOnly;
        uint32_t id = 0;
        // The number found is thrown away; this lookup only stops the dialog from closing on an
        // unknown name. ownerChange looks the name up again for the value.
        if (u.owner != u.startOwner && !sys::userId(u.owner.c_str(), id)) {
            askUser("Unknown user", u.owner.c_str(), MB_OK);
            continue;
        }
        if (u.group != u.startGroup && !sys::groupId(u.group.c_str(), id)) {
            askUser("Unknown group", u.group.c_str(), MB_OK);
            continue;
        }
        return true;
    }
}

// Runs one change of the host file until it succeeds or the user gives up
// (Retry, Skip, Cancel); 0, or the last code (negative for Cancel).
template <class Call>
int retrying(const char* name, Call call) {
    // reportError may turn rc negative for Cancel or set giveUp for Skip; with neither, the call
    // is made again. After Skip the positive code goes back, so callers can carry on with their
    // next step.
    for (;;) {
        int rc = int(call());
        if (rc == 0) return 0;
        bool giveUp = false;
        reportError(rc, giveUp, name);
        if (rc < 0 || giveUp) return rc;
    }
}

// The owner and group fields of the dialog as numbers (KEEP_ID: unchanged).
void ownerChange(const UnixPart& u, sys::ModeChange& c) {
    // Relies on the dialog having accepted the names, so the results of the lookups are not
    // checked. An unchanged field leaves its number at KEEP_ID.
    if (u.owner != u.startOwner && !u.owner.empty()) sys::userId(u.owner.c_str(), c.uid);
    if (u.group != u.startGroup && !u.group.empty()) sys::groupId(u.group.c_str(), c.gid);
}

}  // namespace

// Owner first: chown clears set-user-ID.
int applyModeChange(const char* name, const sys::ModeChange& change, bool inside) {
    sys::HostOwnership h;
    // The present owner, mode and kind of the entry are needed for every decision below, so
    // without them nothing is changed.
    if (int rc = retrying(name, [&] { return sys::hostOwnership(name, h); })) return rc;
    int last = 0;
    if (change.uid != sys::KEEP_ID || change.gid != sys::KEEP_ID) {
        // An ID the entry already has is replaced by KEEP_ID, and when both are kept no owner call
        // is made for the entry itself. The original change still goes to the contents.
        const uint32_t uid = change.uid == h.uid ? sys::KEEP_ID : change.uid;
        const uint32_t gid = change.gid == h.gid ? sys::KEEP_ID : change.gid;
        if (uid != sys::KEEP_ID || gid != sys::KEEP_ID) {
            last = retrying(name, [&] { return sys::setHostOwner(name, uid, gid); });
            if (last < 0) return last;
            // Read again because changing the owner can alter the mode, and both wanted and the
            // comparison with h.mode must start from what is on disk now.
            if (int rc = retrying(name, [&] { return sys::hostOwnership(name, h); })) return rc;
        }
    }
    sys::ModeChange top = change;
    top.executeDirectoriesOnly = false;  // the entry itself gets what its boxes show
    const uint32_t wanted = sys::changedMode(h.mode, h.directory, top);
    auto setMode = [&]() {
        const int rc = retrying(name, [&] { return sys::setHostMode(name, wanted); });
        // Success does not reset last, so an owner change the user skipped still shows in the
        // result.
        if (rc) last = rc;
        return rc;
    };
    // A directory that loses its owner's read or search right is changed
    // after its contents, which could not be reached otherwise.
    const bool after = inside && h.directory && (h.mode & 0500 & ~wanted);
    // Going from 0755 to 0355 loses 0400, so the mode waits until the contents are done when
    // inside is asked for. In other cases it is set now, and Cancel ends the work before the
    // contents are touched.
    if (wanted != h.mode && !after && setMode() < 0) return last;
    if (!inside || !h.directory) return last;
    // Translates the user's reply for each entry that fails: Cancel stops the walk, Skip passes
    // over the entry, and anything else tries it again.
    const unsigned rc = sys::changeTree(name, change, [](const std::string& path, unsigned code) {
        int error = int(code);
        bool giveUp = false;
        reportError(error, giveUp, path.c_str());
        return error < 0 ? sys::CHANGE_CANCEL : giveUp ? sys::CHANGE_SKIP : sys::CHANGE_RETRY;
    });
    // An interrupted walk is reported like Cancel, and a directory whose own mode was put off
    // until now keeps its old one.
    if (rc == sys::ERROR_INTERRUPT) return -1;
    if (rc && (last = retrying(name, [&] { return rc; })) < 0) return last;
    if (after) setMode();
    return last;
}

// Uses the same Retry, Skip, Cancel rules as retrying. The directory bit is masked out, so a
// caller can pass a directory's attributes as they stand.
unsigned setAttributes(const char* name, uint32_t attributes) {
    for (;;) {
        int rc = int(sys::setPathAttributes(name, attributes & ~uint32_t(sys::FILE_DIRECTORY)));
        if (rc == 0) return 0;
        bool giveUp = false;
        reportError(rc, giveUp, name);
        // A negative Cancel code becomes a large unsigned number, so callers should test only for
        // zero or not zero.
        if (rc < 0 || giveUp) return unsigned(rc);
    }
}

void attributesCommand(PanelState& p) {
    if (!listsFiles(p) || p.count == 0) return;
    // Tagged entries are later named without a path, so the panel's directory has to be the
    // current one.
    setCurrentPath(Estring(p.path));
    // Value 1 means keep in the three-state dialog, so attributes the user does not touch stay as
    // each tagged file has them.
    uint8_t states[4] = {1, 1, 1, 1};
    UnixPart u;
    if (p.taggedCount > 0) {
        u.several = true;
        std::vector<uint32_t> modes;
        std::string owner, group;
        bool sameOwner = true, sameGroup = true, anyDirectory = false;
        for (int i = 0; i < p.count; ++i) {
            DirEntry* e = p.entries[i];
            sys::HostOwnership h;
            // Entries whose ownership cannot be read do not count towards the starting boxes, but
            // they are still tagged and take part in the second loop.
            if (!e->tagged || sys::hostOwnership(e->name, h) != 0) continue;
            const std::string o = sys::userName(h.uid), g = sys::groupName(h.gid);
            // The first readable entry supplies the names that the others are compared with; one
            // difference leaves that field blank.
            if (modes.empty()) owner = o, group = g;
            sameOwner &= o == owner;
            sameGroup &= g == group;
            anyDirectory |= h.directory;
            modes.push_back(h.mode);
        }
        u.begin(modes);
        u.owner = u.startOwner = Estring(sameOwner ? owner.c_str() : "");
        u.group = u.startGroup = Estring(sameGroup ? group.c_str() : "");
        char heading[32];
        std::snprintf(heading, sizeof heading, "%d file%s", int(p.taggedCount), p.taggedCount == 1 ? "" : "s");
        if (!runAttributesDialog(heading, states, u, anyDirectory)) return;
        sys::ModeChange change = u.change();
        ownerChange(u, change);
        // Without a permission or owner change the host files are not opened to applyModeChange at
        // all, and only the attributes are compared.
        const bool unixChanges = change.set || change.clear || change.uid != sys::KEEP_ID ||
                                 change.gid != sys::KEEP_ID;
        for (int i = 0; i < p.count; ++i) {
            DirEntry* e = p.entries[i];
            if (!e->tagged) continue;
            if (unixChanges && applyModeChange(e->name, change, u.inside != 0) < 0) continue;
            const uint32_t wanted = applyStates(e->attributes, states);
            if (wanted == e->attributes) continue;
            // The listing entry takes the new attributes only after the write succeeded, so a
            // skipped file still shows its old ones.
            if (setAttributes(e->name, wanted) == 0) e->attributes = uint16_t(wanted);
        }
        return;
    }
    DirEntry* e = p.current();
    if (!e || e->isDotDot()) return;
    Estring name(e->name);
    uint32_t current = e->attributes;
    sys::HostOwnership h;
    // In a tree panel the full path comes from the tree cursor, and the attributes are read from
    // disk instead of being taken from the listing entry.
    if (p.style == STYLE_TREE) {
        name = treeCursorPath(p);
        if (pathAttributes(name, current) != 0) {
            askUser("Unable to retrieve attributes for", name, MB_OK);
            return;
        }
    }
    if (sys::hostOwnership(name.c_str(), h) != 0) {
        askUser("Unable to retrieve attributes for", name, MB_OK);
        return;
    }
    // For one entry the boxes have two states, 0 off and 1 on. The result is therefore applied by
    // its own loop further down and not by applyStates, where 1 would mean keep.
    for (int i = 0; i < 4; ++i) states[i] = (current & bits[i]) ? 1 : 0;
    u.begin({h.mode});
    u.owner = u.startOwner = Estring(sys::userName(h.uid).c_str());
    u.group = u.startGroup = Estring(sys::groupName(h.gid).c_str());
    if (!runAttributesDialog(shortenPath(name, 60).c_str(), states, u, h.directory)) return;
    sys::ModeChange change = u.change();
    ownerChange(u, change);
    if ((change.set || change.clear || change.uid != sys::KEEP_ID || change.gid != sys::KEEP_ID) &&
        applyModeChange(name.c_str(), change, u.inside != 0) < 0)
        return;
    uint32_t wanted = current;
    for (int i = 0; i < 4; ++i) wanted = states[i] ? wanted | bits[i] : wanted & ~bits[i];
    if (wanted == current) return;
    // A tree panel's entry is left alone, matching the fact that its attributes were not read from
    // there.
    if (setAttributes(name, wanted) == 0 && p.style != STYLE_TREE) e->attributes = uint16_t(wanted);
}

void labelCommand(PanelState& p) {
    const char letter = p.path[0];
    Estring label;
    volumeLabel(letter, label);
    char text[13] = "";
    const std::string_view held(label.c_str());
    // Up to 12 bytes are copied, cut at a whole character. copy adds no terminator, but text
    // starts out all zeros and its thirteenth byte is never written here.
    held.copy(text, wholeCharsWithin(held, sizeof text - 1));
    {
        // The dialog goes before an error is shown.
        Dialog d(-1, -3, 22, 6, colour(COLOUR_MESSAGES));
        d.printCentred(-1, " Change Disk Label ");
        const int field = d.addStringField(4, 1, true, text, 12, 12, 12);
        const int ok = d.addPushButton(1, 3, true, KEY_ENTER, "OK");
        d.addPushButton(9, 3, true, KEY_ESC, "Cancel");
        d.setDefaultButton(ok);
        d.setFocus(field);
        if (d.run() != KEY_ENTER) return;
    }
    // A nonzero code is shown as system text and the function ends, so the panel keeps its old
    // label unless the disk accepted the new one.
    if (unsigned rc = setVolumeLabel(letter, text)) {
        Estring message;
        systemMessage(message, rc);
        askUser((Estring("Error setting disk label: ") + message).c_str(), "", MB_OK);
        return;
    }
    copyText(p.volumeLabel, sizeof p.volumeLabel, text);
}
