#include "shell/ini_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/message_box.h"
#include "foundation/os_services.h"
#include "foundation/std_file.h"
#include "panels/panel_state.h"
#include "panels/wildcard.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/safe_write.h"
#include "foundation/config.h"
#include "screen/screen.h"
#include "shell/config_keys.h"
#include "panels/associations.h"

ConfigLoadEffects configLoadEffects;


namespace {

// Lines are read as into a 199-byte buffer: at most 198 bytes, so a longer line
// arrives in pieces, each handled as a line of its own.
constexpr size_t linePiece = 198;
// After this many bad directives in one file the user may stop the reports.
constexpr int badDirectivesBeforeOffer = 5;

enum Section {
    SECTION_ZIP, SECTION_RAR, SECTION_LHARC, SECTION_ARJ, SECTION_ACE,
    SECTION_ASSOCIATIONS, SECTION_VIEWER, SECTION_EDITOR, SECTION_COLOURS, SECTION_GENERAL,
};

const char* const sectionHeaders[] = {
    "[Archiver:ZIP]", "[Archiver:RAR]", "[Archiver:LHARC]", "[Archiver:ARJ]", "[Archiver:ACE]",
    "[Associations]", "[Viewer Associations]", "[Editor Associations]", "[Colours]", "[General Options]",
};

AssociationSet& listOf(Section s) {
    switch (s) {
    case SECTION_VIEWER: return viewerAssociations();
    case SECTION_EDITOR: return editorAssociations();
    case SECTION_COLOURS: return colourAssociations();
    default: return associations();
    }
}

struct ArchiverField {
    const char* name;
    Estring ArchiverProgram::*field;
};

// In the order they are written.
const ArchiverField archiverFields[] = {
    {"Compress", &ArchiverProgram::Compress},
    {"CompressListfileSwitch", &ArchiverProgram::CompressListfileSwitch},
    {"Extract", &ArchiverProgram::Extract},
    {"ExtractWithoutPath", &ArchiverProgram::ExtractWithoutPath},
    {"ExtractListfileSwitch", &ArchiverProgram::ExtractListfileSwitch},
    {"Delete", &ArchiverProgram::Delete},
    {"CompressDirSpec", &ArchiverProgram::CompressDirSpec},
    {"ExtractDirSpec", &ArchiverProgram::ExtractDirSpec},
};

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

class IniReader {
public:
    explicit IniReader(bool reload) : reloading(reload) {}

    // Bytes of the file; pieces go to handleLine as they complete.
    void feed(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n') {
                endPiece();
                ++physicalLine;
                continue;
            }
            piece[fill++] = c;
            if (fill == linePiece) endPiece();
        }
    }
    void finish() {
        if (fill > 0) endPiece();
    }

private:
    bool reloading;
    Section section = SECTION_GENERAL;
    int lineNumber = 0;
    int physicalLine = 0;     // pieces of one long line share it
    int reportedLine = -1;    // the physical line last reported as bad
    int badReported = 0;
    bool reportsStopped = false;
    char piece[linePiece + 1];
    size_t fill = 0;

    void endPiece() {
        piece[fill] = 0;  // a NUL byte inside ends the text there
        fill = 0;
        ++lineNumber;
        handleLine(piece);
    }

    void handleLine(const char* raw) {
        const Estring line = Estring(raw).trim();
        if (line[0] == '[') {
            for (int s = 0; s <= SECTION_GENERAL; ++s) {
                if (std::strcmp(line, sectionHeaders[s]) == 0) {
                    section = static_cast<Section>(s);
                    return;
                }
            }
        }
        const int eq = line.find('=');
        const int colon = line.find(':');
        int at = -1;
        bool pair = false;
        if (section <= SECTION_ACE) {
            at = eq;
        } else if (section == SECTION_GENERAL) {
            at = eq >= 0 && (colon < 0 || eq < colon) ? eq : colon;
            pair = at >= 0 && at == colon;
        } else {
            at = colon;
            pair = true;
        }
        if (at < 0) return;
        const Estring key = line.left(at).trim();
        Estring value = line.mid(static_cast<unsigned>(at + 1)).trim();
        if (section <= SECTION_ACE) value = archiverValue(raw);
        handle(key, value, pair, line);
    }

    // An archiver field is a piece of a command line: a blank at its end
    // parts it from what follows ("-@ < " before the list file's name), so
    // only the line's end is taken off, and a value survives a save and a read.
    static Estring archiverValue(const char* raw) {
        const char* at = std::strchr(raw, '=');
        Estring value = Estring(at ? at + 1 : "").trimLeft();
        const size_t len = value.length();
        return len > 0 && value[len - 1] == '\r' ? value.dropRight(1) : value;
    }

    void handle(const Estring& key, const Estring& value, bool pair, const Estring& line) {
        if (pair) {
            if (std::strncmp(line, "[Archiver", 9) == 0) return;
            listOf(section).addPair(key, value);
            return;
        }
        if (section <= SECTION_ACE) {
            ArchiverProgram& a = archiverProgram(section);
            for (const ArchiverField& f : archiverFields) {
                if (key == f.name) {
                    a.*f.field = value;
                    return;
                }
            }
            return;
        }
        if (reloading) return;
        if (const ConfigKey* k = findConfigKey(key)) {
            readConfigValue(config(), *k, value);
            return;
        }
        if (wildcardMatch("d[0-9]", key)) {
            Estring& slot = storedDirectory(key[1] - '0');
            slot = value;
            slot[0] = upperAscii(slot[0]);
            return;
        }
        reportBadDirective(key);
    }

    // One report per line of the file, however many pieces it arrived in;
    // after a handful the user may stop them for the rest of the file.
    void reportBadDirective(const Estring& key) {
        if (reportsStopped || reportedLine == physicalLine) return;
        reportedLine = physicalLine;
        char message[240];
        std::snprintf(message, sizeof message, "Bad directive (%.200s) in vn.ini, line %d", key.c_str(), lineNumber);
        messageBox(message, nullptr, MB_OK);
        if (++badReported % badDirectivesBeforeOffer == 0 &&
            messageBox("Stop reporting bad directives in vn.ini?", "", MB_OK_CANCEL) == MB_RESULT_OK)
            reportsStopped = true;
    }
};

void showFileError(unsigned code, const char* path) {
    Estring text;
    systemMessage(text, code);
    messageBox(text, path, MB_OK);
}

void correctFreshLoad() {
    TCONFIG& c = config();
    c.Left[0] = upperAscii(c.Left[0]);
    c.Right[0] = upperAscii(c.Right[0]);
    if (c.NumLock && configLoadEffects.applyNumLock) configLoadEffects.applyNumLock();
    // Compared unsigned, as the original's field was: a negative speed is far too fast.
    if (c.MouSpeed <= 0 || c.MouSpeed > 1000) c.MouSpeed = 8;
    const int rows = c.Lines != 0 ? c.Lines : screenRows;
    if ((rows != screenRows || (c.Use132 && screenCols < 132)) && configLoadEffects.setScreenLines)
        configLoadEffects.setScreenLines(rows, c.Use132 != 0);
    if (c.TabWidth < 1 || c.TabWidth > 8) c.TabWidth = 8;
    setExactColours(c.ExactColours);
}

void writeLine(Estring& out, const char* a, const char* b = "", const char* c = "") {
    out += a;
    out += b;
    out += c;
    out += "\r\n";
}

Estring iniText() {
    Estring out(8192u);
    const char* listHeaders[] = {"[Associations]", "[Viewer Associations]", "[Editor Associations]", "[Colours]"};
    AssociationSet* lists[] = {&associations(), &viewerAssociations(), &editorAssociations(), &colourAssociations()};
    for (int i = 0; i < 4; ++i) {
        writeLine(out, listHeaders[i]);
        for (EstringPair* p = lists[i]->first(); p; p = lists[i]->next()) writeLine(out, p->key, ": ", p->value);
        writeLine(out, "");
    }
    for (int i = 0; i < ARCHIVER_COUNT; ++i) {
        writeLine(out, "[Archiver:", archiverNames[i], "]");
        const ArchiverProgram& a = archiverProgram(i);
        for (const ArchiverField& f : archiverFields) writeLine(out, f.name, "=", a.*f.field);
        writeLine(out, "");
    }
    writeLine(out, "[General Options]");
    const TCONFIG& c = config();
    // The settings whose defaults come from the host (its pager and editor,
    // its way of opening a session) are written only when they differ from
    // it, so that the next start, outside tmux or with another $EDITOR,
    // follows the host again.
    const TCONFIG host;
    auto hostDefault = [&](const ConfigKey& k) {
        return (k.text == &TCONFIG::Viewer2 || k.text == &TCONFIG::Editor2 || k.text == &TCONFIG::Background) &&
               std::strcmp((c.*k.text).c_str(), (host.*k.text).c_str()) == 0;
    };
    for (int i = 0; i < configKeyCount; ++i) {
        const ConfigKey& k = configKeys[i];
        if (k.type == ConfigKeyType::IGNORED || hostDefault(k)) continue;
        writeLine(out, k.name, "=", writeConfigValue(c, k));
    }
    writeLine(out, "");
    for (int i = 0; i < STORED_DIRECTORY_COUNT; ++i) {
        if (storedDirectory(i).empty()) continue;
        char key[4] = {'d', char('0' + i), '=', 0};
        writeLine(out, key, storedDirectory(i));
    }
    return out;
}

// The whole text, flushed to the disk before the file is closed, so that the
// rename that follows can never put an empty or partial file in place.
unsigned writeWhole(const char* path, const Estring& text, const char* carryFrom) {
    StdFile f(path, StdFile::OPEN_WRITE | StdFile::OPEN_CREATE, StdFile::DENY_WRITE);
    if (f.error != 0) return static_cast<unsigned>(f.error);
    f.writeText(text);
    int written = f.flush();
    if (written == 0) written = static_cast<int>(sys::syncFile(f.handle));
    if (written == 0 && carryFrom && sys::pathExists(carryFrom)) sys::carryMetadata(carryFrom, f.handle);
    const int closed = f.close();
    return static_cast<unsigned>(written != 0 ? written : closed);
}

}  // namespace

void readIniText(const char* data, size_t size, bool reloading) {
    IniReader reader(reloading);
    reader.feed(data, size);
    reader.finish();
}

Estring iniPath(bool forWriting) {
    const Estring& named = config().iniPath;
    if (!named.empty() && (forWriting || sys::pathExists(named.c_str()))) return named;
    return programFile(INI_FILE_KIND);
}

void loadConfig(bool reloading) {
    // The lists are emptied on a fresh load too, so that loading twice does not
    // double them.
    associations().clear();
    viewerAssociations().clear();
    editorAssociations().clear();
    colourAssociations().clear();
    if (!reloading) resetConfig();

    const Estring path = iniPath(false);
    StdFile f;
    const int rc = f.open(path, StdFile::OPEN_READ, StdFile::DENY_WRITE);
    if (rc == 0) {
        IniReader reader(reloading);
        char buffer[StdFile::bufferSize];
        uint32_t got = 0;
        while (f.read(buffer, sizeof buffer, &got) == 0 && got > 0) reader.feed(buffer, got);
        reader.finish();
        f.close();
    } else if (rc != sys::ERROR_FILE_NOT_FOUND && rc != sys::ERROR_PATH_NOT_FOUND) {
        showFileError(static_cast<unsigned>(rc), path);
    }
    if (!reloading) correctFreshLoad();
}

namespace {
unsigned replaceIni(const Estring& path, const Estring& temp, const Estring& text);
}  // namespace

unsigned saveConfig() {
    loadConfig(true);
    TCONFIG& c = config();
    if (c.Lines != 0 && c.Lines != screenRows) c.Lines = screenRows;

    const Estring path = iniPath(true);
    Estring temp = path.dropRight(3) + "!!!";
    if (temp == path) temp = path + "!!!";  // an ini file that itself ends in "!!!"

    if (panels) {
        c.LeftStyle = panels[0].style;
        c.RightStyle = panels[1].style;
        c.LeftType = panels[0].panelType;
        c.RightType = panels[1].panelType;
        c.LeftShowing = panels[0].showing;
        c.RightShowing = panels[1].showing;
    }

    return replaceIni(path, temp, iniText());
}

namespace {

// The whole text through the temporary file, renamed over the ini file.
unsigned replaceIni(const Estring& path, const Estring& temp, const Estring& text) {
    const unsigned rc = writeWhole(temp, text, path);
    if (rc != 0) {
        // A half-written temporary file is worth nothing; the old ini file stays.
        showFileError(rc, path);
        sys::forceDelete(temp.c_str());
        return rc;
    }
    // The new file is renamed over the old one, so that a crash at any moment
    // leaves one of them whole under the name. A read-only ini file stays (the
    // original system refused to replace those), and the new settings remain in
    // the temporary file; the user is told, since the save did not take effect.
    sys::FileStatus st;
    unsigned rc2 = 0;
    if (sys::pathInfo(path.c_str(), st) == 0 && (st.attributes & sys::FILE_READONLY))
        rc2 = sys::ERROR_ACCESS_DENIED;
    if (rc2 == 0) rc2 = sys::replacePath(temp.c_str(), path.c_str());
    if (rc2 != 0) showFileError(rc2, path);
    return rc2;
}

}  // namespace

unsigned saveConfigKeys(const char* const* names, int count) {
    std::string old;
    {
        StdFile f;
        if (f.open(iniPath(false), StdFile::OPEN_READ, StdFile::DENY_WRITE) != 0) return saveConfig();
        char buffer[StdFile::bufferSize];
        uint32_t got = 0;
        while (f.read(buffer, sizeof buffer, &got) == 0 && got > 0) old.append(buffer, got);
        f.close();
    }
    std::vector<bool> done(size_t(count), false);
    std::string out;
    auto keyLine = [&](int i) {
        const ConfigKey* k = findConfigKey(names[i]);
        out += std::string(names[i]) + "=" + (k ? writeConfigValue(config(), *k).c_str() : "") + "\r\n";
        done[size_t(i)] = true;
    };
    auto addMissing = [&] {
        for (int i = 0; i < count; ++i)
            if (!done[size_t(i)]) keyLine(i);
    };
    bool inGeneral = false, sawGeneral = false;
    std::string blanks;
    size_t at = 0;
    while (at < old.size()) {
        size_t end = old.find('\n', at);
        if (end == std::string::npos) end = old.size();
        std::string line = old.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const Estring trimmed = Estring(line.c_str()).trim();
        // Blank lines at the end of the section stay after the keys added to it.
        if (inGeneral && trimmed.length() == 0) {
            blanks += line + "\r\n";
            continue;
        }
        if (trimmed.length() > 0 && trimmed[0] == '[' && inGeneral) addMissing();
        out += blanks;
        blanks.clear();
        if (trimmed.length() > 0 && trimmed[0] == '[') {
            inGeneral = Estring::compare(trimmed, "[General Options]") == 0;
            sawGeneral = sawGeneral || inGeneral;
        } else if (inGeneral) {
            const int eq = trimmed.find('=');
            const int colon = trimmed.find(':');
            if (eq > 0 && (colon < 0 || eq < colon)) {
                const Estring key = trimmed.left(eq).trim();
                int match = -1;
                for (int i = 0; i < count && match < 0; ++i)
                    if (Estring::compare(key, names[i]) == 0) match = i;
                if (match >= 0) {
                    if (!done[size_t(match)]) keyLine(match);
                    continue;
                }
            }
        }
        out += line + "\r\n";
    }
    if (!sawGeneral) out += "[General Options]\r\n";
    addMissing();
    out += blanks;
    const Estring path = iniPath(true);
    Estring temp = path.dropRight(3) + "!!!";
    if (temp == path) temp = path + "!!!";
    return replaceIni(path, temp, Estring(out.c_str()));
}
