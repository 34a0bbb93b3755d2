// The file list: the chain of files a run works on, the folder walk that fills it, the list files
// it is saved to and loaded from, and the output list an encryption run is built from.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "job.h"

namespace crv {

struct FilterSet;

// One file of the list, filled from the file when it is inserted.
struct FileNode {
  std::string path;        // full path as added
  uint32_t size = 0;       // low 32 bits of the size
  uint64_t full_size = 0;  // the whole size, for the byte total and the size text
  std::string size_text;   // the whole size as "%10llu"
  int64_t time_value = 0;  // last-write time (UTC), seconds since 1970-01-01
  std::string date_text;   // last-write date and time, "%10s  %8s"
  std::string type_text;   // "File Folder", "<EXT> File" or "File"
};

// Orders paths the way the sorted chain keeps them: descending under the locale's collation.
struct PathCollateDescending {
  bool operator()(const std::string& a, const std::string& b) const;
};

// The chain after the head node: nodes.front() is the first node. Node addresses stay valid until
// the node is removed. The totals are kept by the add routine (AddToTotals).
struct FileList {
  std::list<FileNode> nodes;
  uint32_t count = 0;
  uint64_t byte_total = 0;

  // Lookup aids for long lists; they never change the chain's order or the duplicate rule.
  bool all_sorted = true;  // every insert so far was sorted: the chain is in collation order
  std::map<std::string, std::list<FileNode>::iterator, PathCollateDescending> sorted_index;
  std::multimap<std::string, std::list<FileNode>::iterator> path_index;
};

// Fills node from the file at path (size, size text, time value, date text, type text).
// Returns 1, or 0 when the file cannot be found or is neither a regular file nor a folder
// (no message).
int MakeFileNode(const std::string& path, FileNode* node);

// Inserts path. Sorted: keeps the chain in descending collation order and returns the existing
// node for a path already there. Unsorted: the new node goes in front, duplicates allowed.
// Returns the node, or nullptr when the file cannot be found.
FileNode* InsertFile(FileList& list, const std::string& path, bool sorted);
// The node of path, or nullptr. Sorted: the search stops at the first node below the key.
FileNode* FindFile(FileList& list, const std::string& path, bool sorted);
// Unlinks and frees the first node of path. Returns 1, or 0 when there is none.
int RemoveFile(FileList& list, const std::string& path, bool sorted);
// Keeps the first keep nodes of the chain and frees the rest.
void TruncateFileList(FileList& list, size_t keep);
// Frees every node and resets the totals.
void FreeFileList(FileList& list);
uint32_t CountFiles(const FileList& list);

// The add routine of a list view: called once for every node that is added to what the user
// sees. The default (an empty function) only counts the node into the list's totals.
using AddRoutine = std::function<void(FileList& list, FileNode& node)>;
// Counts node into list.count and list.byte_total, as every add routine does.
void AddToTotals(FileList& list, const FileNode& node);

// One folder walk: where the files go and how the folder is searched. The context the walk works
// under (its abort flag, its host's progress fields) is passed beside it.
struct WalkContext {
  FileList* list = nullptr;
  AddRoutine add;        // called for each new node after AddToTotals
  bool recurse = false;  // walk subfolders; when off, subfolders become entries themselves
  bool sorted = false;   // the operation's "Sort ListView"
  bool apply_filter = false;
  const FilterSet* filter = nullptr;  // the working set, used when apply_filter is on
};

// Adds the entries of folder (recursing as walk says) to the list. Entries are visited in name
// order; "." and ".." are never entries; a symbolic link to a folder is not followed when
// recursing. Progress shows in the fields 2188 and 2189 of ctx's host. Returns 1 when done, 0 when
// ctx's abort flag stopped it (the flag stays raised).
int AddFolderWalk(Context& ctx, WalkContext& walk, const std::string& folder);

// The adding step for one item chosen by the user: a file is added (through the filter when
// apply_filter is on) unless already listed; a folder is walked with recursion when recurse is
// on and skipped otherwise. Returns 1, or 0 when ctx's abort flag stopped it.
int AddItem(Context& ctx, WalkContext& walk, const std::string& path);

// Writes one path per line, each ended by LF. Failures report 2000 or 2001. Returns 1 or 0.
int SaveListToFile(const Context& ctx, const std::string& path, const FileList& list);

// Reads a list file into list (LF, CR or CR LF line ends, trailing blanks dropped, lines cut at
// PATH_MAX - 1 characters) and then passes every node of the list to add after resetting the
// totals. Returns 1 when at least one file was listed; 0 when the file cannot be opened (no
// message, last error 0), when none of its files exists (message 1711 shown with the caption
// "GetListFromFile()", last error 1711) or on a confirmed abort while adding (the list is cut
// after the last node added, last error 2581). ctx's abort flag is cleared at start and end;
// confirm_cancel is the operation's "Confirm Cancel": ctx's host is asked before stopping.
int GetListFromFile(Context& ctx, const std::string& path, FileList& list, bool sorted,
                    const AddRoutine& add = AddRoutine(), bool confirm_cancel = false);

// The files of list in chain order with every folder entry replaced by the regular files below
// it (walked recursively, without filters, files of a folder before its subfolders; a symbolic
// link to a folder stays an entry as it is, never walked). Returns 1, or 0 when ctx's abort flag
// stopped it (last error 2581).
int FlattenFileList(Context& ctx, const FileList& list, std::vector<std::string>* files);

// One output of an encryption run and the inputs that go into it.
struct OutputEntry {
  std::string name;
  std::vector<std::string> inputs;
};

// Builds the outputs of the run job for the files of list in chain order. kPerFile: one entry
// per input named "%s.%s" (input path, extension). kSingle: one entry named single_output_name
// with all inputs (no entry for an empty list). Inputs are the files of FlattenFileList. Sets
// job.files_left and job.total_bytes to the inputs' count and byte total. Runs on the worker
// thread and checks the job's abort flag. Returns 1, or 0 when the abort flag stopped it (last
// error 2581).
int BuildOutputList(Job& job, const FileList& list, OutputMode mode, const std::string& extension,
                    const std::string& single_output_name, std::vector<OutputEntry>* outputs);

}  // namespace crv
