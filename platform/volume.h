#pragma once
// Volume queries of a drive. Space, label and file-system name answer for the file
// system holding the drive's current directory; the serial for the one at its root.
#include <cstdint>
#include <string>

namespace sys {

struct DiskSpace {
    uint64_t total = 0, free = 0;
    uint32_t clusterSize = 0;
};

// letter 0 = current drive. 15 for a letter that is not mapped, 21 when the
// directory cannot be reached.
unsigned diskSpace(char letter, DiskSpace& space);
// Label from the block device where one can be read; 125 when there is none.
unsigned volumeLabel(char letter, std::string& label);
unsigned setVolumeLabel(char letter, const std::string& label);  // always 5
// Serial of the file system at the drive's root; 0 for remote file systems.
unsigned volumeSerial(char letter, uint32_t& serial);
// Host file-system type in upper case; vfat/msdos "FAT", iso9660/udf "CDFS",
// nfs* "NFS", cifs/smb3 "LAN".
unsigned fileSystemName(char letter, std::string& name);
// The same name for the file system holding a host path; empty when the path
// cannot be reached.
std::string fileSystemNameAt(const std::string& hostPath);
// The name fileSystemName gives a file system of a Linux type ("vfat" gives
// "FAT", "ntfs3" "NTFS3"), so that a list of Linux types can be matched.
std::string fileSystemNameOfType(const std::string& linuxType);
// True when two system paths lie on one file system (a path that does not
// exist yet counts by the nearest directory above it that does). Drive letters
// do not tell: every mount below the root is on drive C:.
bool onOneFileSystem(const std::string& systemA, const std::string& systemB);
// True for file systems the original would call remote (NFS, LAN, ...).
bool isRemoteDrive(char letter);
// True for /proc, /sys, /dev, /run and other pseudo file systems (host path), which
// a walk over a whole drive does not enter.
bool isPseudoFileSystem(const std::string& systemPath);

}  // namespace sys
