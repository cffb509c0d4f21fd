#pragma once
// Extended attributes of the original system, kept as host attributes in the
// "user." namespace: ".LONGNAME" is "user..LONGNAME". Values are the original value
// bytes (type word, length, data), stored as they are.
#include <string>
#include <vector>

namespace sys {

// Value of one attribute; a missing attribute gives 0 and an empty value.
// 282 when the file system has no extended attributes.
unsigned readXattr(const std::string& path, const std::string& name, std::string& value);
// Writes an attribute; an empty value removes it (no error when it was absent).
unsigned writeXattr(const std::string& path, const std::string& name, const std::string& value);
// Names (without "user.") of every attribute of a path.
unsigned listXattrs(const std::string& path, std::vector<std::string>& names);
// Host-level form used by the attribute mapping: name is the full host name.
unsigned readHostXattr(const std::string& hostPath, const char* hostName, std::string& value);
unsigned writeHostXattr(const std::string& hostPath, const char* hostName, const std::string& value);

}  // namespace sys
