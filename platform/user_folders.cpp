// The per-user settings folder from the XDG variables, the home folder and the password database.
#include "user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "path.h"

namespace crv {

namespace {
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd pw;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_dir;
  return ".";
}
}  // namespace

std::string SettingsFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : HomeFolder() + "/.config";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/corvid98";
}

int CreatePrivateFolders(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return 1;
    errno = ENOTDIR;
    return 0;
  }
  std::string parent = FolderPart(path);
  if (!parent.empty() && parent != "/" && !CreatePrivateFolders(parent)) return 0;
  // Another process may create the same folder between the test and the mkdir.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return 0;
  return 1;
}

}  // namespace crv
