#pragma once
// What a remote drive is attached to: the name of the remote resource.
#include <string>

namespace sys {

// For a drive on a remote file system (isRemoteDrive), the source of the mount
// holding the drive's current directory ("server:/export", "//host/share").
// 0 with the name; 0 with "" for a local drive; 15 or 21 as the volume queries.
unsigned attachedResource(char letter, std::string& name);

}  // namespace sys
