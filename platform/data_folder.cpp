// The per-user data folder from the XDG variables and the home folder.
#include "data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace crv {

// A relative XDG_DATA_HOME is ignored, and an absolute one is used as it stands, without the
// "/.local/share" suffix.
std::string UserDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home && *home) {
      base = home;
    } else {
      // Without HOME, the password entry of the real user id gives the home folder, and "." is
      // used when that lookup fails.
      struct passwd pw;
      struct passwd* found = nullptr;
      std::vector<char> buffer(16384);
      base = getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found
                 ? found->pw_dir
                 : ".";
    }
    base += "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace crv
