#include "foundation/config.h"

const char* const colourNames[colourSlotCount] = {
    "Panel", "Highlight", "Tagged", "Highlight-Tagged", "Directories", "Directory High",
    "Command Line", "Messages", "Errors", "Input Fields", "Screen Saver", "Menu",
    "Menu Bar", "Menu Highlight", "Menu Quick Key", "Disabled Menu", "File Viewer", "Clock",
};

const uint8_t defaultColours[colourSlotCount] = {
    0x1B, 0x30, 0x1E, 0x3E, 0x1A, 0x20, 0x07, 0x70, 0x4F,
    0x30, 0x03, 0x3F, 0x30, 0x0F, 0x0E, 0x07, 0x1B, 0x30,
};

const char* const archiverNames[archiverCount] = {"ZIP", "RAR", "LHARC", "ARJ", "ACE"};

TCONFIG::TCONFIG()
    : Viewer2("list"),
      Editor2("e"),
      Background("start /f"),
      LeftFilter("*"),
      RightFilter("*"),
      CaseFilter("FAT CDFS NETWARE"),
      CaseMod("ll"),
      CMPMask("*") {
    for (int i = 0; i < colourSlotCount; ++i) Colours[i] = defaultColours[i];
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

const ArchiverDefaults archiverDefaults[archiverCount] = {
    {"unzip --z", "unzip --z -j", "", "zip -r", "-@ < ", "zip -d", "! !\\*", "!\\*"},
    {"rar x -std", "rar e -std", "@", "rar a -std -r", "@", "rar d -std -r", "!\\*", "!\\*"},
    {"lh2 x /s", "lh2 x", "", "lh2 a /s /e", "", "lh2 d /s", "!\\*", "!\\*"},
    {"arj x", "arj e", "!", "arj a -r", "!", "arj d", "!\\*.*", "!\\*.*"},
    {"ace2 x", "ace2 e", "@", "ace2 a -r", "@", "ace2 d", "!", "!"},
};

// The defaults of the five archiver command sets.
void resetArchivers(ArchiverProgram* archivers) {
    for (int i = 0; i < archiverCount; ++i) {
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

ArchiverProgram& archiverProgram(int index) {
    if (index < 0) index = 0;
    if (index >= archiverCount) index = archiverCount - 1;
    return store().archivers[index];
}

Estring& storedDirectory(int slot) {
    if (slot < 0) slot = 0;
    if (slot >= storedDirectoryCount) slot = storedDirectoryCount - 1;
    return store().stored[slot];
}
