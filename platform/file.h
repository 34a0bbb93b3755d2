// Files: an owning descriptor and the open, read, write, seek, size, flush, truncate, delete and
// whole-or-nothing copy operations, with a fault switch that tests use to fail the Nth write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace crv {

// Owns one POSIX file descriptor; closes it when it goes out of scope.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  ~File() { Close(); }

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Returns 1 (also when nothing was open), or 0 with errno set when the close failed.
  int Close();

 private:
  int fd_ = -1;
};

// All operations return 1 on success and 0 on failure with errno left set.
int OpenFileRead(const std::string& path, File* file);
// Creates or truncates; mode applies only when the file is created.
int CreateFileWrite(const std::string& path, File* file, unsigned mode = 0644);
// Opens for reading and writing, creating the file when missing.
int OpenFileReadWrite(const std::string& path, File* file, unsigned mode = 0644);

// Reads up to count bytes, retrying short reads until count or end of file: returns the bytes
// read (0 at end of file), or -1 on error.
long ReadFile(File& file, void* buffer, size_t count);
// Writes all count bytes: returns count, or -1 on error (errno set; ENOSPC for a full disk).
long WriteFile(File& file, const void* buffer, size_t count);
int SeekFile(File& file, int64_t offset, int whence, int64_t* position = nullptr);
int GetFileSize(File& file, uint64_t* size);
int GetFileSizeByName(const std::string& path, uint64_t* size);
int FlushFile(File& file);
int TruncateFile(File& file, uint64_t length);
int DeleteFile(const std::string& path);
int FileExists(const std::string& path);
// Copies source over destination: written to a temporary file in the destination's folder,
// flushed, then renamed over it, so the destination is replaced whole or not at all.
int CopyFileReplace(const std::string& source, const std::string& destination);

// Test switch: the Nth write from now (1 = the next one) fails with error_code (EIO, ENOSPC).
// A full disk (ENOSPC) first writes what fits of the failing call, as a real disk would.
// 0 turns the switch off.
void SetWriteFault(unsigned nth_write, int error_code);
// The same for the Nth ReadFile (returns -1) and the Nth FlushFile (returns 0).
void SetReadFault(unsigned nth_read, int error_code);
void SetFileFlushFault(unsigned nth_flush, int error_code);
// Turns every file fault switch off.
void ClearFileFaults();

}  // namespace crv
