// The per-user settings folder and the creation of private folders.
#pragma once
#include <string>

namespace crv {

// The folder of this user's settings: $XDG_CONFIG_HOME/corvid98, else ~/.config/corvid98 (a
// relative XDG_CONFIG_HOME is ignored, as the XDG rules say).
std::string SettingsFolder();

// Creates path and its missing parents with mode 0700. Returns 1 (also when it exists), or 0
// with errno set.
int CreatePrivateFolders(const std::string& path);

}  // namespace crv
