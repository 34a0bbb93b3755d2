// The parts of a path: the name after the last separator and the folder before it.
#pragma once
#include <string>

namespace crv {

// The name of path without its folder: all of path when it holds no '/'.
std::string NamePart(const std::string& path);
// The name of a name stored in a container, where names written on Windows separate with '\'.
std::string StoredNamePart(const std::string& stored);
// The folder of path without the last separator: empty when path holds no '/', "/" for a name
// directly under the root.
std::string FolderPart(const std::string& path);

}  // namespace crv
