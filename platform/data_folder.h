// The per-user data folder of the desktop, where file types and menu entries are registered.
#pragma once
#include <string>

namespace crv {

// $XDG_DATA_HOME, else ~/.local/share (a relative XDG_DATA_HOME is ignored, as the XDG rules
// say); without trailing slashes.
std::string UserDataFolder();

}  // namespace crv
