// POSIX implementation of the file operations.
#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "path.h"

namespace crv {

namespace {
// A test switch: the Nth call from now fails with a chosen error.
struct FaultPoint {
  // Calls left until the failing one, where 0 means the switch is off.
  std::atomic<unsigned> countdown{0};
  std::atomic<int> error{0};

  void Set(unsigned nth, int code) {
    error.store(code, std::memory_order_relaxed);
    countdown.store(nth, std::memory_order_relaxed);
  }
  // Whether this call is the one that must fail: its error, or 0.
  int Take() {
    unsigned n = countdown.load(std::memory_order_relaxed);
    // compare_exchange_weak reloads n when it fails, so concurrent callers each take a distinct
    // count. After Set(3, EIO), calls see 3, 2 and 1, and only the third (taking 1 to 0) returns
    // EIO. Later calls see 0 and return 0.
    while (n > 0) {
      if (countdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed))
        return n == 1 ? error.load(std::memory_order_relaxed) : 0;
    }
    return 0;
  }
};

// There is one switch each for writes, reads and flushes, and each counts only its own calls.
FaultPoint g_write_fault, g_read_fault, g_flush_fault;
}  // namespace

File& File::operator=(File&& other) noexcept {
  // The self check keeps a self-move from closing the descriptor it would then keep.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int File::Close() {
  // A File without a descriptor counts as closed, so calling Close twice, or the destructor after
  // Close, does nothing.
  if (fd_ < 0) return 1;
  int rc = ::close(fd_);
  // fd_ is cleared even when close fails, so the destructor never closes the same number again.
  fd_ = -1;
  return rc == 0 ? 1 : 0;
}

static int OpenWith(const std::string& path, File* file, int flags, unsigned mode) {
  // O_CLOEXEC keeps the descriptor from passing into programs started with exec.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return 0;
  *file = File(fd);
  return 1;
}

int OpenFileRead(const std::string& path, File* file) {
  return OpenWith(path, file, O_RDONLY, 0);
}

int CreateFileWrite(const std::string& path, File* file, unsigned mode) {
  return OpenWith(path, file, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int OpenFileReadWrite(const std::string& path, File* file, unsigned mode) {
  return OpenWith(path, file, O_RDWR | O_CREAT, mode);
}

long ReadFile(File& file, void* buffer, size_t count) {
  if (int fault = g_read_fault.Take()) {
    errno = fault;
    return -1;
  }
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(file.fd(), p + done, count - done);
    if (n < 0) {
      // A read interrupted by a signal before any data arrives is retried rather than reported.
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file stops the loop early, so a result below count means end of file, not an error.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long WriteFile(File& file, const void* buffer, size_t count) {
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  if (int fault = g_write_fault.Take()) {
    // A full disk takes part of the data before refusing the rest.
    if (fault == ENOSPC && count > 1) {
      // For example, a faulted ENOSPC write of 10 bytes first writes 5. The result is ignored
      // because the call fails either way.
      ssize_t n = ::write(file.fd(), p, count / 2);
      (void)n;
    }
    errno = fault;
    return -1;
  }
  while (done < count) {
    ssize_t n = ::write(file.fd(), p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // write may accept fewer bytes than asked, so the loop resumes where it stopped.
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

int SeekFile(File& file, int64_t offset, int whence, int64_t* position) {
  off_t pos = ::lseek(file.fd(), static_cast<off_t>(offset), whence);
  if (pos < 0) return 0;
  if (position) *position = pos;
  return 1;
}

int GetFileSize(File& file, uint64_t* size) {
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) return 0;
  *size = static_cast<uint64_t>(st.st_size);
  return 1;
}

int GetFileSizeByName(const std::string& path, uint64_t* size) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  *size = static_cast<uint64_t>(st.st_size);
  return 1;
}

int FlushFile(File& file) {
  if (int fault = g_flush_fault.Take()) {
    errno = fault;
    return 0;
  }
  return ::fsync(file.fd()) == 0 ? 1 : 0;
}

int TruncateFile(File& file, uint64_t length) {
  return ::ftruncate(file.fd(), static_cast<off_t>(length)) == 0 ? 1 : 0;
}

int DeleteFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 1 : 0;
}

int FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? 1 : 0;
}

int CopyFileReplace(const std::string& source, const std::string& destination) {
  File in;
  if (!OpenFileRead(source, &in)) return 0;
  struct stat st;
  if (::fstat(in.fd(), &st) != 0) return 0;

  // The temporary file sits in the destination's folder so that the final rename stays within one
  // file system. An empty folder part means the current folder.
  std::string folder = FolderPart(destination);
  if (folder.empty()) folder = ".";
  std::string temp = folder + "/.crv98c-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  // mkstemp replaces the six X characters and creates the file, so the chosen name is read back
  // into temp.
  int fd = ::mkstemp(name.data());
  if (fd < 0) return 0;
  File out(fd);
  temp = name.data();

  std::vector<char> buffer(65536);
  int saved = 0;
  for (;;) {
    long n = ReadFile(in, buffer.data(), buffer.size());
    // A short write counts as failure. errno is saved at once because later cleanup calls may
    // change it.
    if (n < 0 || (n > 0 && WriteFile(out, buffer.data(), static_cast<size_t>(n)) != n)) {
      saved = errno;
      break;
    }
    if (n == 0) {
      // The source's permission bits are copied and the data flushed before the rename, so the
      // destination never shows partial content.
      if (::fchmod(out.fd(), st.st_mode & 07777) != 0 || !FlushFile(out)) saved = errno;
      break;
    }
  }
  // A failed close can report a write that was lost, so it also blocks the rename.
  if (saved == 0 && !out.Close()) saved = errno;
  if (saved == 0 && ::rename(temp.c_str(), destination.c_str()) == 0) return 1;
  if (saved == 0) saved = errno;
  // On any failure, the temporary file is closed and removed, and the first error is restored to
  // errno for the caller.
  out.Close();
  ::unlink(temp.c_str());
  errno = saved;
  return 0;
}

void SetWriteFault(unsigned nth_write, int error_code) {
  g_write_fault.Set(nth_write, error_code);
}

void SetReadFault(unsigned nth_read, int error_code) {
  g_read_fault.Set(nth_read, error_code);
}

void SetFileFlushFault(unsigned nth_flush, int error_code) {
  g_flush_fault.Set(nth_flush, error_code);
}

void ClearFileFaults() {
  // A count of 0 turns a switch off, so later Take calls return 0.
  g_write_fault.Set(0, 0);
  g_read_fault.Set(0, 0);
  g_flush_fault.Set(0, 0);
}

}  // namespace crv
