// The file list's nodes and the chain operations in both orders.
#include "filelist.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "dirwalk.h"
#include "display.h"
#include "path.h"

namespace crv {

namespace {
using NodeIter = std::list<FileNode>::iterator;

// The locale's order; names it holds equal (bytes that are no valid text in the locale's
// encoding compare equal in some locales) fall back to their bytes, so two different files are
// never taken for one.
int Collate(const std::string& a, const std::string& b) {
  int order = std::strcoll(a.c_str(), b.c_str());
  return order != 0 ? order : a.compare(b);
}

std::string TypeText(const std::string& path, bool is_folder) {
  if (is_folder) return "File Folder";
  const std::string name = NamePart(path);
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return "File";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext + " File";
}

void IndexNode(FileList& list, NodeIter it) {
  list.path_index.emplace(it->path, it);
  if (list.all_sorted) list.sorted_index.emplace(it->path, it);
}

void UnindexNode(FileList& list, NodeIter it) {
  auto range = list.path_index.equal_range(it->path);
  for (auto i = range.first; i != range.second; ++i) {
    if (i->second == it) {
      list.path_index.erase(i);
      break;
    }
  }
  if (list.all_sorted) list.sorted_index.erase(it->path);
}

// The first node of path in chain order, or end().
NodeIter FindNode(FileList& list, const std::string& path, bool sorted) {
  if (sorted) {
    if (list.all_sorted) {
      auto found = list.sorted_index.find(path);
      return found == list.sorted_index.end() ? list.nodes.end() : found->second;
    }
    for (auto it = list.nodes.begin(); it != list.nodes.end(); ++it) {
      int c = Collate(it->path, path);
      if (c == 0) return it;
      if (c < 0) break;  // the chain is below the key from here on
    }
    return list.nodes.end();
  }
  // Several nodes of one path only come from unsorted inserts, newest first in the chain: the
  // last one indexed is the first in the chain.
  auto range = list.path_index.equal_range(path);
  if (range.first == range.second) return list.nodes.end();
  return std::prev(range.second)->second;
}
}  // namespace

bool PathCollateDescending::operator()(const std::string& a, const std::string& b) const {
  return Collate(a, b) > 0;
}

int MakeFileNode(const std::string& path, FileNode* node) {
  FindData find;
  if (!FindFileData(path, &find)) return 0;
  if (!find.is_regular && !find.is_folder) return 0;
  node->path = path;
  node->full_size = find.size;
  node->size = static_cast<uint32_t>(find.size);
  char text[32];
  std::snprintf(text, sizeof text, "%10llu", static_cast<unsigned long long>(find.size));
  node->size_text = text;
  node->time_value = FileTimeToSeconds(find.write_time);
  node->date_text = FormatDateText(find.write_time);
  node->type_text = TypeText(path, find.is_folder);
  return 1;
}

FileNode* InsertFile(FileList& list, const std::string& path, bool sorted) {
  NodeIter position = list.nodes.begin();
  if (sorted) {
    if (list.all_sorted) {
      auto found = list.sorted_index.lower_bound(path);
      if (found != list.sorted_index.end() && Collate(found->first, path) == 0)
        return &*found->second;
      if (found != list.sorted_index.end())
        position = found->second;
      else
        position = list.nodes.end();
    } else {
      for (; position != list.nodes.end(); ++position) {
        int c = Collate(position->path, path);
        if (c == 0) return &*position;
        if (c < 0) break;
      }
    }
  }
  FileNode node;
  if (!MakeFileNode(path, &node)) return nullptr;
  if (!sorted) {
    // From here on the chain need not be in collation order.
    list.all_sorted = false;
    list.sorted_index.clear();
  }
  NodeIter it = list.nodes.insert(position, std::move(node));
  IndexNode(list, it);
  return &*it;
}

FileNode* FindFile(FileList& list, const std::string& path, bool sorted) {
  NodeIter it = FindNode(list, path, sorted);
  return it == list.nodes.end() ? nullptr : &*it;
}

int RemoveFile(FileList& list, const std::string& path, bool sorted) {
  NodeIter it = FindNode(list, path, sorted);
  if (it == list.nodes.end()) return 0;
  UnindexNode(list, it);
  list.nodes.erase(it);
  return 1;
}

void TruncateFileList(FileList& list, size_t keep) {
  while (list.nodes.size() > keep) {
    NodeIter last = std::prev(list.nodes.end());
    UnindexNode(list, last);
    list.nodes.erase(last);
  }
}

void FreeFileList(FileList& list) {
  list.nodes.clear();
  list.sorted_index.clear();
  list.path_index.clear();
  list.all_sorted = true;
  list.count = 0;
  list.byte_total = 0;
}

uint32_t CountFiles(const FileList& list) {
  return static_cast<uint32_t>(list.nodes.size());
}

void AddToTotals(FileList& list, const FileNode& node) {
  ++list.count;
  list.byte_total += node.full_size;
}

}  // namespace crv
