#include "foundation/config.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/process.h"
#include "platform/volume.h"

const char* const colourNames[COLOUR_SLOT_COUNT] = {
    "Panel", "Highlight", "Tagged", "Highlight-Tagged", "Directories", "Directory High",
    "Command Line", "Messages", "Errors", "Input Fields", "Screen Saver", "Menu",
    "Menu Bar", "Menu Highlight", "Menu Quick Key", "Disabled Menu", "File Viewer", "Clock",
    "Links",
};

const uint8_t defaultColours[COLOUR_SLOT_COUNT] = {
    0x1B, 0x30, 0x1E, 0x3E, 0x1A, 0x20, 0x07, 0x70, 0x4F,
    0x30, 0x03, 0x3F, 0x30, 0x0F, 0x0E, 0x07, 0x1B, 0x30,
    0x1F,
};

const char* const archiverNames[ARCHIVER_COUNT] = {"ZIP", "RAR", "LHARC", "ARJ", "ACE"};

// The alternate viewer and editor and the session prefix are the host's own
// (its pager and editor, a tmux or terminal window); the case-folding list
// names the Linux file systems that ignore case in names.
TCONFIG::TCONFIG()
    : Viewer2(sys::pagerCommand().c_str()),
      Editor2(sys::editorCommand().c_str()),
      Background(sys::sessionPrefix().c_str()),
      LeftFilter("*"),
      RightFilter("*"),
      CaseFilter("vfat msdos exfat iso9660 udf ntfs ntfs3 cifs smb3"),
      CaseMod("ll"),
      CMPMask("*") {
    for (int i = 0; i < COLOUR_SLOT_COUNT; ++i) Colours[i] = defaultColours[i];
}

namespace {

struct ArchiverDefaults {
    const char* extract;
    const char* extractWithoutPath;
    const char* extractListfileSwitch;
    const char* compress;
    const char* compressListfileSwitch;
    const char* del;
    const char* compressDirSpec;
    const char* extractDirSpec;
};

// The Debian archivers of each kind. unrar-free and lha match no wildcards
// in member names, so their empty dirSpecs name a directory's members one by
// one (lha adds a named directory with its contents), and so does arj's,
// whose "dir\\*" reaches no deeper than one level when more names follow;
// members to delete are always named one by one. unace only extracts,
// and nothing in Debian writes ACE.
const ArchiverDefaults archiverDefaults[ARCHIVER_COUNT] = {
    {"unzip -o", "unzip -o -j", "", "zip -r", "-@ < ", "zip -d", "! !\\*", "!\\*"},
    {"unrar-free -x -f", "unrar-free -x -f --extract-no-paths", "", "rar a -r", "@", "rar d", "!\\*", ""},
    {"lha x", "lha e", "", "lha a", "", "lha d", "", ""},
    {"arj x -y", "arj e -y", "!", "arj a -r -y", "!", "arj d -y", "!\\*", ""},
    {"unace x -y", "unace e -y", "", "", "", "", "!", ""},
};

// The defaults of the five archiver command sets.
void resetArchivers(ArchiverProgram* archivers) {
    for (int i = 0; i < ARCHIVER_COUNT; ++i) {
        const ArchiverDefaults& d = archiverDefaults[i];
        ArchiverProgram& a = archivers[i];
        a.Extract = d.extract;
        a.ExtractWithoutPath = d.extractWithoutPath;
        a.ExtractListfileSwitch = d.extractListfileSwitch;
        a.Compress = d.compress;
        a.CompressListfileSwitch = d.compressListfileSwitch;
        a.Delete = d.del;
        a.CompressDirSpec = d.compressDirSpec;
        a.ExtractDirSpec = d.extractDirSpec;
    }
}

ConfigStore* bound = nullptr;

ConfigStore& store() {
    if (!bound) {
        static ConfigStore unbound;
        return unbound;
    }
    return *bound;
}

}  // namespace

ConfigStore::ConfigStore() { resetArchivers(archivers); }

void bindConfigStore(ConfigStore* store) { bound = store; }

TCONFIG& config() { return store().record; }

void resetConfig() {
    ConfigStore& s = store();
    TCONFIG fresh;
    fresh.iniPath = s.record.iniPath;
    fresh.panelRows = s.record.panelRows;
    s.record = fresh;
    resetArchivers(s.archivers);
    for (Estring& slot : s.stored) slot = "";
}

bool caseFilterNames(const char* fileSystemName) {
    // The setting lists names separated by blanks or commas: Linux types
    // ("vfat", "iso9660", "cifs"), or the names the drive information gives
    // them ("FAT", "CDFS", "LAN"), in any case.
    const std::string name = Estring(fileSystemName).upper().c_str();
    if (name.empty()) return false;
    const std::string list = config().CaseFilter.c_str();
    for (size_t at = 0; (at = list.find_first_not_of(" \t,;", at)) != std::string::npos;) {
        const size_t end = std::min(list.find_first_of(" \t,;", at), list.size());
        const std::string word = list.substr(at, end - at);
        if (Estring(word.c_str()).upper().c_str() == name || sys::fileSystemNameOfType(word) == name) return true;
        at = end;
    }
    return false;
}

ArchiverProgram& archiverProgram(int index) {
    if (index < 0) index = 0;
    if (index >= ARCHIVER_COUNT) index = ARCHIVER_COUNT - 1;
    return store().archivers[index];
}

Estring& storedDirectory(int slot) {
    if (slot < 0) slot = 0;
    if (slot >= STORED_DIRECTORY_COUNT) slot = STORED_DIRECTORY_COUNT - 1;
    return store().stored[slot];
}
