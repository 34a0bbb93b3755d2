// Folder enumeration with opendir/readdir and find data from stat.
#include "dirwalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace crv {

namespace {
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// A '/' is added only when folder does not already end in one, so "a" and "a/" both give "a/name".
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}
}  // namespace

int ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  // The unique_ptr with DirCloser closes the folder on every return path, including the error
  // returns inside the loop.
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return 0;
  for (;;) {
    // readdir returns null both at the end and on error, and clearing errno first is the only way
    // to tell the two apart.
    errno = 0;
    struct dirent* ent = readdir(dir.get());
    if (!ent) {
      if (errno != 0) return 0;
      break;
    }
    std::string name = ent->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    unsigned char type = ent->d_type;
    // File systems that report DT_UNKNOWN, and every link, need an lstat. A link is then followed
    // with stat, so a broken link counts as no folder.
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat st;
      std::string path = JoinPath(folder, name);
      // An entry removed after readdir listed it is skipped rather than failing the whole listing.
      if (lstat(path.c_str(), &st) != 0) continue;  // gone since readdir
      if (S_ISLNK(st.st_mode)) {
        entry.is_link = true;
        entry.is_folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      } else {
        entry.is_folder = S_ISDIR(st.st_mode);
      }
    } else {
      entry.is_folder = type == DT_DIR;
    }
    entries->push_back(std::move(entry));
  }
  // Sorting after the walk makes the result independent of the order readdir happens to return.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return 1;
}

int FindFileData(const std::string& path, FindData* data) {
  struct stat st;
  if (path.empty()) {
    errno = ENOENT;
    return 0;
  }
  // lstat first records whether path itself is a link, and stat then describes its target, so a
  // link whose target is missing fails the call.
  if (lstat(path.c_str(), &st) != 0) return 0;
  data->is_link = S_ISLNK(st.st_mode);
  if (data->is_link && stat(path.c_str(), &st) != 0) return 0;
  data->is_folder = S_ISDIR(st.st_mode);
  data->is_regular = S_ISREG(st.st_mode);
  // Folders, devices and the like report size 0.
  data->size = data->is_regular ? static_cast<uint64_t>(st.st_size) : 0;
  data->write_time = FileTimeFromTimespec(st.st_mtim);
  // The attribute bits come from a separate stat of the same path.
  if (!GetFileAttributesW32(path, &data->attributes)) return 0;
  return 1;
}

}  // namespace crv
