#pragma once
#include <string>
// The thin layer over the operating system's services that the rest of the
// program speaks: Estrings, drive letters and the original result codes (0 =
// success). Everything here calls the platform layer (namespace sys).
#include "foundation/estring.h"

#include <cstdint>

// A drive letter (either case) to its number: A = 1, B = 2, ...
inline int driveNumber(char letter) { return (letter & ~0x20) - 64; }

// Current drive and directory.
unsigned setCurrentPath(const Estring& path);  // drive of the first byte, then the directory
unsigned setCurrentDrive(char letter);
char currentDrive();
// "X:\dir" of a drive (0 = current); "X:\" for its root; empty on failure.
unsigned currentDirectory(Estring& out, char letter);
// Bit 0 = A:, bit 1 = B:, ... for every drive that exists.
uint32_t logicalDrives();

// Files and paths.
unsigned pathDateTime(const Estring& path, uint16_t& date, uint16_t& time);  // last write
unsigned pathAttributes(const Estring& path, uint32_t& attributes);
unsigned setPathAttributes(const Estring& path, uint32_t attributes);  // dates untouched
bool isCharacterDevice(const Estring& name);

// Drives and volumes.
unsigned driveSerialAndLabel(char letter, uint32_t& serial, Estring& label);
unsigned volumeLabel(char letter, Estring& label);             // no label: "" and 0
unsigned setVolumeLabel(char letter, const Estring& label);    // first 11 bytes
unsigned fileSystemName(Estring& out, char letter);            // "" on failure
unsigned diskSpace(char letter, uint64_t& total, uint64_t& free, uint32_t& clusterSize);

// The .LONGNAME extended attribute (value: type word, length word, text).
enum : uint16_t { EAT_ASCII = 0xFFFD };
unsigned readLongName(Estring& out, const Estring& path, const char* attributeName);
unsigned writeLongName(const Estring& path, const char* attributeName, const Estring& text);  // "" removes
void dropStaleLongName(const Estring& oldPath, const Estring& newPath);

// Threads and priorities.
using ThreadFunction = void (*)(void*);
uint32_t beginThread(ThreadFunction function, void* argument);  // thread id, 0 on failure
unsigned raisePriority();
unsigned lowerPriority();

class ThreadHandle {
public:
    ThreadHandle() = default;
    void set(uint32_t id) { threadId = id; }
    bool isRunning() const { return threadId != 0; }
    unsigned wait();  // blocks until the thread has ended; then the id becomes 0

    uint32_t threadId = 0;
};

class EventSem {
public:
    EventSem();
    ~EventSem();
    EventSem(const EventSem&) = delete;
    EventSem& operator=(const EventSem&) = delete;
    unsigned post();
    unsigned reset();
    unsigned wait(int32_t timeoutMs = -1);  // 0 posted, 640 time-out

    uint32_t handle = 0;
};

class MutexSem {
public:
    MutexSem();
    ~MutexSem();
    MutexSem(const MutexSem&) = delete;
    MutexSem& operator=(const MutexSem&) = delete;
    unsigned request(int32_t timeoutMs = -1);
    unsigned release();

    uint32_t handle = 0;
};

// National case mapping of the process code page.
extern unsigned char upperCase[256];
extern unsigned char lowerCase[256];
void buildCaseTables();
void toUpperText(char* text);
void toLowerText(char* text);
// The bytes names compare by: ASCII through upperCase; under UTF-8 a
// character as the UTF-8 of its upper-case form, a byte that is not UTF-8 as
// itself. Both comparisons and the sort keys read names through it.
class FoldedBytes {
public:
    explicit FoldedBytes(const char* text);
    // The next byte, 0 at the end.
    int next() {
        if (at_ < count_) return pending_[at_++];
        if (!*p_) return 0;
        if (*p_ < 0x80 || !utf8_) return upperCase[*p_++];
        return unit();
    }

private:
    int unit();
    const unsigned char* p_;
    unsigned char pending_[4];
    int count_ = 0, at_ = 0;
    bool utf8_;
};
// Upper-cases a name into its folded bytes (for matching without case).
std::string foldedName(const char* text);

int compareNational(const char* a, const char* b);
int compareNames(const char* a, const char* b);  // '_' sorts before everything

// Program data files.
enum ProgramFileKind { HELP_FILE_KIND = 0, MANUAL_KIND = 1, MENU_FILE_KIND = 2, INI_FILE_KIND = 3, HISTORY_FILE_KIND = 4 };
Estring programFile(int kind);
// The ini file named on the command line; "" for none. Menu and history follow it.
void setIniFileOverride(const Estring& iniPath);

// Messages, time, code pages.
void systemMessage(Estring& out, unsigned error);
// The same message as a value.
Estring systemMessageText(unsigned error);
double secondsNow();
unsigned translateCodePage(Estring& text, unsigned fromCodePage, unsigned toCodePage);
