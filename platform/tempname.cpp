// Temporary file names with mkstemp.
#include "tempname.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "status.h"

std::string SystemTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

int GetFileNameTemp(std::string* out, const std::string& folder) {
  std::string dir = folder.empty() ? SystemTempFolder() : folder;
  struct stat st;
  if (folder.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return ReportFailure("GetFileNameTemp", 2009, {static_cast<long>(errno ? errno : ENOTDIR)});
  std::string pattern = dir;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "crv98cXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp creates the file with mode 0600: intermediate files may hold plaintext.
  int fd = mkstemp(name.data());
  if (fd < 0) return ReportFailure("GetFileNameTemp", 2011, {dir, static_cast<long>(errno)});
  close(fd);
  *out = name.data();
  return 1;
}
