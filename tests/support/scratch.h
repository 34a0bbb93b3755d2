// Scratch folders and small file helpers for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace crv {

// A fresh folder under the system temporary folder, removed with its contents at scope end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// n bytes from a generator seeded with seed.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);

}  // namespace crv
