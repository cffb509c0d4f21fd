#pragma once
// The running program.
#include <string>

namespace sys {

// Full path of the running program in system form ("C:\opt\vn\vn").
std::string programPath();
// Test hook: makes programPath answer a fixed path (empty restores the real one).
void setProgramPathForTest(const std::string& systemPath);
// The user's configuration directory for vn ($XDG_CONFIG_HOME/vn, default
// ~/.config/vn), created when missing; system form, "" when it cannot be made.
std::string configDirectory();
// The user's state directory for vn ($XDG_STATE_HOME/vn, default
// ~/.local/state/vn), where the history goes; created when missing; system
// form, "" when it cannot be made.
std::string stateDirectory();
// The user's cache directory for vn ($XDG_CACHE_HOME/vn, default ~/.cache/vn),
// where the tree data files go; created when missing; system form, "" when it
// cannot be made.
std::string cacheDirectory();

}  // namespace sys
