#pragma once
// Small pieces the archive operations share: system and host paths, the
// member prefix of a listing, the notice for a kind without an archiver,
// the lists of members not extracted and not listed, and changing an
// archive on a copy.
#include <functional>
#include <string>
#include <vector>

#include "foundation/estring.h"

class Archive;

namespace archive_support {

std::string hostOf(const Estring& system);
Estring systemOf(const std::string& host);
std::string parentOf(const std::string& host);
std::string leafOf(const std::string& path);

// The current directory of the listing with "\" added when not empty, and
// ".\" in front when the archive's names carried it.
Estring memberPrefixOf(const Archive& a);
// Without leading ".\" parts.
std::string stripDot(std::string s);

// False, after saying so, when the kind has no command for `what` ("add
// to", "delete from", "make").
bool kindCan(const Estring& command, int type, const char* what);
// A libarchive format cannot be changed: true, after saying so, for such an
// archive (null: none).
bool refuseChange(const Archive* a);

// Stored names as the host writes them ("/" separated), joined with ", "
// and cut after about 200 characters.
std::string shownNames(const std::vector<std::string>& stored);

// Tells the user which members were left out (nothing when none).
void showSkipped(const std::vector<std::string>& skipped);

// On entering an archive: tells the user how many members the listing
// leaves out because their names lead outside the archive's directory, and
// which (nothing when none).
void showOutsideMembers(const Archive& a);

// Runs run(copy) on a copy of the archive made in a private directory
// beside it (alsoNames: further names an archiver may write there, such as
// the name with its extension added). On success each of those names the
// directory then holds replaces the file of its name beside it (backups an
// archiver leaves there are dropped), and an archive the
// archiver removed (because it emptied it) is removed too. run gives 0 for
// success. True when the archive was changed.
bool changeOnCopy(const std::string& archiveHost, const std::vector<std::string>& alsoNames,
                  const std::function<int(const std::string& copy)>& run);

}  // namespace archive_support
