// File operations of wiping: opening an existing file for overwriting in place, shared mappings
// of a file, whole or a window at a time, flushed to disk on demand, and removing an empty folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "file.h"

namespace crv {

// Neither open follows a symbolic link (ELOOP): wiping a link must not destroy the file it
// points to. Both return 1, or 0 with errno set.
// Opens an existing file for reading.
int OpenFileExamine(const std::string& path, File* file);
// Opens an existing file for reading and writing (never creates it).
int OpenFileOverwrite(const std::string& path, File* file);

// A shared read-write mapping of a file; unmapped when it goes out of scope.
class FileMapping {
 public:
  FileMapping() = default;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping() { Unmap(); }

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  void Unmap();

 private:
  friend int MapFileShared(File& file, uint64_t length, FileMapping* mapping);
  friend int MapFileWindow(File& file, uint64_t offset, size_t length, FileMapping* mapping);
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Maps the first length bytes of the file (length > 0), first allocating disk space for all of
// them and extending the file with zero bytes to length when it is shorter, so that what is
// written reaches the file's slack too. Returns 1, or 0 with errno set (ENOSPC for a full disk).
int MapFileShared(File& file, uint64_t length, FileMapping* mapping);

// Allocates disk space for the first length bytes of the file, extending it with zero bytes to
// length when it is shorter, so that stores through a mapping of that range cannot meet a full
// disk. Returns 1, or 0 with errno set (ENOSPC for a full disk).
int ReserveFileSpace(File& file, uint64_t length);

// Maps length bytes of the file from offset (a multiple of the page size), with the pages read in
// at once: a window that is written whole, flushed and unmapped keeps the memory used bounded
// whatever the file's size. The range must lie within the file (see ReserveFileSpace). Returns
// 1, or 0 with errno set.
int MapFileWindow(File& file, uint64_t offset, size_t length, FileMapping* mapping);

// Writes the mapping's changed pages to the disk and waits for them. Returns 1, or 0 with errno
// set.
int FlushMapping(FileMapping& mapping);

// Removes the folder path when it is empty. Returns 1, or 0 with errno set.
int RemoveFolder(const std::string& path);

// Test switch: the Nth mapping flush from now (1 = the next one) fails with EIO; 0 turns the
// switch off.
void SetFlushFault(unsigned nth_flush);

}  // namespace crv
