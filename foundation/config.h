#pragma once
// The configuration store: the process-wide TCONFIG record, the five archiver
// command sets, the colour table and the ten stored-directory slots. Fields that
// have an ini key carry the key's name, so the key table and the record read
// alike. Reading and writing the ini file is in shell/ini_file.h.

#include <cstdint>

#include "foundation/estring.h"

// Named colours: the slots of TCONFIG::Colours, in the colour dialog's order.
enum ColourSlot : int {
    COLOUR_PANEL,
    COLOUR_HIGHLIGHT,
    COLOUR_TAGGED,
    COLOUR_HIGHLIGHT_TAGGED,
    COLOUR_DIRECTORIES,
    COLOUR_DIRECTORY_HIGH,
    COLOUR_COMMAND_LINE,
    COLOUR_MESSAGES,
    COLOUR_ERRORS,
    COLOUR_INPUT_FIELDS,
    COLOUR_SCREEN_SAVER,
    COLOUR_MENU,
    COLOUR_MENU_BAR,
    COLOUR_MENU_HIGHLIGHT,
    COLOUR_MENU_QUICK_KEY,
    COLOUR_DISABLED_MENU,
    COLOUR_FILE_VIEWER,
    COLOUR_CLOCK,
    COLOUR_LINKS,  // symbolic links in the panels; last, so that older Colours lines still read
    COLOUR_SLOT_COUNT
};

// Captions of the colour dialog, indexed by ColourSlot ("Panel" ... "Links").
extern const char* const colourNames[COLOUR_SLOT_COUNT];
extern const uint8_t defaultColours[COLOUR_SLOT_COUNT];

// Bits of TCONFIG::Confirmations; a set bit switches that confirmation off.
enum : uint32_t {
    CONFIRM_DELETE_FILE = 0x01,        // "Delete File/Empty Directory"
    CONFIRM_DELETE_TAGGED = 0x02,      // "Delete Tagged Files"
    CONFIRM_DELETE_NON_EMPTY = 0x04,    // "Delete Non-empty Directory"
    CONFIRM_QUIT = 0x08,
    CONFIRM_YES_NON_EMPTY = 0x10        // "\"YES\" prompt for Non-Empty Directory"
};

// TCONFIG::ExactColours: the 16 colours sent as exact VGA values (24-bit colour
// sequences) or as the terminal's palette, whose theme may change them.
enum : uint8_t {
    EXACT_COLOURS_OFF = 0,
    EXACT_COLOURS_ON = 1,
    EXACT_COLOURS_AUTO = 2,  // exact when the terminal announces 24-bit colour
};

// Flags are 0 or 1. Sort orders, styles and panel types use the numbers of the
// directory model (sort 0 name ... 9; style 0 full, 1 brief, 2 wide, 3 tree;
// type 0 files, 1 info).
struct TCONFIG {
    Estring iniPath;            // ini file named on the command line, empty if none
    int32_t Lines = 0;          // 0: keep the current mode
    int32_t panelRows = 19;     // derived at start-up
    Estring Viewer;             // empty: internal viewer
    Estring Viewer2;
    Estring Editor;             // empty: internal editor
    Estring Editor2;
    Estring Left;               // start directories
    Estring Right;
    int32_t NumLock = 0;
    int32_t MouSpeed = 8;
    Estring Background;         // prefix for separate sessions
    int32_t Hidden = 0;         // hidden and system files shown
    int32_t Clock = 0;
    int32_t TimeMode = 12;      // 12 or 24
    int32_t Saver = 0;          // screen saver delay in minutes, 0 off
    int32_t ScrollDelay = 0;    // milliseconds
    uint8_t LeftSort = 0;
    uint8_t RightSort = 0;
    uint8_t LeftStyle = 0;
    uint8_t RightStyle = 0;
    uint8_t LeftType = 0;
    uint8_t RightType = 0;
    uint8_t FullScreen = 1;     // full-height panels
    Estring LeftFilter;
    Estring RightFilter;
    uint8_t PathPrompt = 1;     // full path in the command prompt
    uint8_t Colours[COLOUR_SLOT_COUNT] = {};
    uint32_t Confirmations = 0; // bits switch confirmations off
    Estring TreeDir;            // empty: the user's cache directory
    int32_t CodePage = 0;       // 0: leave the system's
    uint8_t LeftShowing = 1;
    uint8_t RightShowing = 1;
    uint8_t AutoSave = 0;
    uint8_t Use132 = 0;
    uint8_t FixedPanels = 0;    // panels 40 or 66 wide rather than half the screen each
    uint8_t StickyAlt = 1;
    uint8_t TagDirs = 0;
    uint8_t PMClip = 1;
    Estring CaseFilter;         // file systems whose names are case-converted
    uint8_t Shadows = 1;
    uint8_t ThousandSep = 0;
    uint8_t AutoIndent = 0;
    uint8_t OverStrike = 0;
    uint8_t CtrlRDriveChng = 0;
    uint8_t FFRootSearch = 1;
    uint8_t FFRecurse = 1;
    uint8_t FFCase = 0;
    uint8_t FFWholeWord = 0;
    uint8_t EscPanelSwitch = 0;
    uint8_t SaveTabs = 1;           // tabs kept over a restart
    uint8_t WaitDOS = 0;
    char CmdChar = '!';
    uint8_t SizeCountPause = 0;
    uint8_t BriefWordRight = 1;
    uint8_t RetainCount = 0;
    uint8_t ViewerWrap = 1;
    Estring PathAppend;
    Estring CaseMod;
    char StartupSide = 'L';
    uint8_t DisableInvert = 0;  // keypad star does not invert the tags
    uint8_t DeleteToTrash = 0;  // F8 moves to the freedesktop trash
    int32_t TabWidth = 8;
    int32_t IndentWidth = 1;
    int32_t CMPTime = 1;
    int32_t CMPSize = 0;
    uint8_t CMPContents = 0;
    uint8_t CMPUnmatched = 1;
    Estring CMPMask;
    Estring TranslateCP;
    uint8_t ExactColours = EXACT_COLOURS_AUTO;
    // The choices of the Copy and Move dialogs.
    uint8_t CopyFollowLinks = 0;     // a link is copied as the file it points to
    uint8_t CopyKeepAttributes = 1;  // modes, owner, times and extended attributes go along
    uint8_t CopyHardLinks = 1;       // names of one file stay names of one copy

    TCONFIG();                  // every setting at its default
    TCONFIG(const TCONFIG&) = default;
    TCONFIG& operator=(const TCONFIG&) = default;
    ~TCONFIG() = default;
};

struct ArchiverProgram;
enum { STORED_DIRECTORY_COUNT = 10 };

// The settings of a session: the record, the archiver command sets and the
// stored-directory slots, all at their defaults when made.
struct ConfigStore;
// Makes `store` the one config(), archiverProgram() and storedDirectory()
// answer from (null: a store of this process's own, for programs and tests
// without a session).
void bindConfigStore(ConfigStore* store);

// The bound store's record.
TCONFIG& config();

// Puts every setting, the archiver command sets and the colour table back to
// their defaults and empties the stored-directory slots (start-up and tests).
// Panel rows and the ini path are kept.
void resetConfig();

// True when the CaseFilter setting names a file system (fileSystemName's name
// such as "FAT", or one of the Linux types that give it, such as "vfat";
// without regard to case): names there are case-converted in panels, and the
// file system is taken to fold case when a target is named.
bool caseFilterNames(const char* fileSystemName);

// Convenience for drawing code: the attribute byte of a named colour.
inline uint8_t colour(int slot) { return slot >= 0 && slot < COLOUR_SLOT_COUNT ? config().Colours[slot] : 0x07; }

enum ArchiverIndex : int { ARCHIVER_ZIP, ARCHIVER_RAR, ARCHIVER_LHARC, ARCHIVER_ARJ, ARCHIVER_ACE, ARCHIVER_COUNT };

// Names used in the "[Archiver:...]" section headers, by ArchiverIndex.
extern const char* const archiverNames[ARCHIVER_COUNT];

// External archiver command lines for one archive type (used by the archive operations).
struct ArchiverProgram {
    Estring Extract;
    Estring ExtractWithoutPath;
    Estring ExtractListfileSwitch;
    Estring Compress;
    Estring CompressListfileSwitch;
    Estring Delete;
    Estring CompressDirSpec;
    Estring ExtractDirSpec;
};

// One of the five process-wide records; index is an ArchiverIndex.
ArchiverProgram& archiverProgram(int index);

// Stored directories 0 to 9 (Ctrl + keypad digit); an empty text means unset.
Estring& storedDirectory(int slot);

struct ConfigStore {
    TCONFIG record;
    ArchiverProgram archivers[ARCHIVER_COUNT];
    Estring stored[STORED_DIRECTORY_COUNT];
    ConfigStore();
};
