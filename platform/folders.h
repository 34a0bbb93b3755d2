// Folders: creating one folder and asking whether a path names a folder.
#pragma once
#include <string>

namespace crv {

// Creates the folder path (its parent must exist). Returns 1, or 0 with errno set (EEXIST when
// something of that name is already there).
int CreateFolder(const std::string& path);
// 1 when path names an existing folder (following links), else 0.
int IsFolder(const std::string& path);

}  // namespace crv
