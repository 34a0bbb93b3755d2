// POSIX implementation of the wiping file operations: open without create, mmap, msync, rmdir.
#include "wipe_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace crv {

namespace {
std::atomic<unsigned> g_flush_countdown{0};

bool TakeFlushFault() {
  unsigned n = g_flush_countdown.load(std::memory_order_relaxed);
  while (n > 0) {
    if (g_flush_countdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return n == 1;
  }
  return false;
}
}  // namespace

static int OpenNoFollow(const std::string& path, File* file, int flags) {
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  *file = File(fd);
  return 1;
}

int OpenFileExamine(const std::string& path, File* file) {
  return OpenNoFollow(path, file, O_RDONLY);
}

int OpenFileOverwrite(const std::string& path, File* file) {
  return OpenNoFollow(path, file, O_RDWR);
}

void FileMapping::Unmap() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

int ReserveFileSpace(File& file, uint64_t length) {
  // Every block of the range is allocated before it is mapped: a store into a hole that the
  // disk has no room for would kill the process (SIGBUS) instead of failing.
  // posix_fallocate also extends a shorter file with zero bytes.
  if (int rc = ::posix_fallocate(file.fd(), 0, static_cast<off_t>(length))) {
    errno = rc;
    return 0;
  }
  return 1;
}

int MapFileWindow(File& file, uint64_t offset, size_t length, FileMapping* mapping) {
  mapping->Unmap();
  if (length == 0) {
    errno = EINVAL;
    return 0;
  }
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, file.fd(),
                   static_cast<off_t>(offset));
  if (p == MAP_FAILED) return 0;
  mapping->data_ = static_cast<uint8_t*>(p);
  mapping->size_ = length;
  return 1;
}

int MapFileShared(File& file, uint64_t length, FileMapping* mapping) {
  mapping->Unmap();
  if (length == 0) {
    errno = EINVAL;
    return 0;
  }
  if (!ReserveFileSpace(file, length)) return 0;
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd(), 0);
  if (p == MAP_FAILED) return 0;
  mapping->data_ = static_cast<uint8_t*>(p);
  mapping->size_ = length;
  return 1;
}

int FlushMapping(FileMapping& mapping) {
  if (TakeFlushFault()) {
    errno = EIO;
    return 0;
  }
  return ::msync(mapping.data(), mapping.size(), MS_SYNC) == 0 ? 1 : 0;
}

int RemoveFolder(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? 1 : 0;
}

void SetFlushFault(unsigned nth_flush) {
  g_flush_countdown.store(nth_flush, std::memory_order_relaxed);
}

}  // namespace crv
