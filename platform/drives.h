#pragma once
// The drive table and the translation between system paths ("D:\dir\name", code
// page bytes, backslashes) and host paths ("/mnt/data/dir/name").
//
// C: is the host root; further letters come from VN_DRIVES ("D=/mnt/data;H=~").
// Every drive keeps its own current directory.
#include <string>

namespace sys {

// Re-reads VN_DRIVES and the process's working directory: the drive holding it
// becomes the current drive with that directory current, other drives their roots.
void resetDrives();

// Host root of a drive letter (either case), empty when the letter is not mapped.
std::string driveRoot(char letter);
// Bit 0 = A:, bit 2 = C:, ... for every mapped drive.
unsigned driveMap();

char currentDrive();                  // 'C', 'D', ...
unsigned setCurrentDrive(char letter);  // 15 when not mapped
// Current directory of a drive (0 = the current drive) without drive and leading
// backslash, as the original gave it: "" for the root, "home\ann" otherwise.
unsigned currentDir(char letter, std::string& dir);
// Makes a directory current on its drive (relative paths and "X:rel" allowed);
// 3 when it is not a directory. Does not change the current drive.
unsigned setCurrentDir(const std::string& systemPath);

// Full system form of a path: drive letter, ":\", components joined by "\",
// "." and ".." resolved, relative paths against the drive's current directory.
// "/" is taken as "\". No file-system access.
unsigned fullPath(const std::string& systemPath, std::string& full);

// System path to host path. A component that does not exist as written is looked
// up case-insensitively in its directory (an exact match always wins); stand-in
// names listed by find reach exactly their host file. Components that do not
// exist are converted literally, so the result can be created.
unsigned toHost(const std::string& systemPath, std::string& hostPath);
// As toHost, but the last component is never matched case-insensitively (targets
// of renames, so that "readme" can become "README").
unsigned toHostLiteralLeaf(const std::string& systemPath, std::string& hostPath);
// The entry of hostDir that a system name stands for without regard to case,
// under the host name the directory stores: one listed exactly as the name wins,
// else the first that differs only in case. False when there is none.
bool storedEntryName(const std::string& hostDir, const std::string& name, std::string& hostName);
// Host path (absolute) to system path: the longest mapped drive root wins.
// False when the path is not absolute.
bool toSystem(const std::string& hostPath, std::string& systemPath);

// Reversible name conversion for one directory entry. hostDir is the host path of
// the directory holding it. Pure printable ASCII is kept as it is; other names are
// converted to the process code page, with a stand-in character for what it lacks
// (such names are made unique within the directory and remembered).
void hostNameToSystem(const std::string& hostDir, const char* hostName, std::string& name);
// The host name a listed system name stands for in hostDir: the remembered one, or
// the literal conversion to UTF-8.
void systemNameToHost(const std::string& hostDir, const std::string& name, std::string& hostName);
// Forgets remembered stand-in names (tests; code page change).
void resetNameMemory();

}  // namespace sys
