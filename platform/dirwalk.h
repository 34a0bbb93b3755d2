// Folder enumeration and the find data of one path, for the folder walk of the file list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "filetime.h"

namespace crv {

struct FolderEntry {
  std::string name;
  bool is_folder = false;  // a folder, or a symbolic link to one
  bool is_link = false;    // a symbolic link (its target decides is_folder)
};

// The entries of folder without "." and "..", sorted by name (byte order) so that a walk visits
// them in the same order every time. Returns 1, or 0 with errno set when the folder cannot be
// read.
int ListFolder(const std::string& folder, std::vector<FolderEntry>* entries);

// What a directory search reports for one path (symbolic links followed).
struct FindData {
  bool is_folder = false;
  bool is_regular = false;  // a regular file (not a folder, device, pipe or socket)
  bool is_link = false;     // path itself is a symbolic link (the fields above describe its target)
  uint64_t size = 0;
  FILETIME write_time = 0;
  uint32_t attributes = 0;  // Win32 attribute bits
};

// Returns 1, or 0 with errno set when path cannot be found.
int FindFileData(const std::string& path, FindData* data);

}  // namespace crv
