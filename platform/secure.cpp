// SecureZero over the C library's explicit_bzero, and the self-wiping Secret.
#include "secure.h"

#include <string.h>

namespace crv {

void SecureZero(void* data, size_t size) {
  explicit_bzero(data, size);
}

void Secret::Reserve(size_t capacity) {
  if (capacity <= text_.capacity()) return;
  std::string grown;
  grown.reserve(capacity);
  grown.assign(text_);
  clear();
  text_.swap(grown);
}

void Secret::assign(const char* data, size_t size) {
  if (data == text_.data()) return;
  clear();
  Reserve(size);
  text_.assign(data, size);
}

void Secret::push_back(char c) {
  if (text_.size() == text_.capacity()) Reserve(2 * text_.capacity() + 16);
  text_.push_back(c);
}

void Secret::resize(size_t size, char fill) {
  if (size < text_.size()) SecureZero(text_.data() + size, text_.size() - size);
  Reserve(size);
  text_.resize(size, fill);
}

void Secret::clear() {
  // The whole buffer, not only the characters in use: a shorter value may have followed a longer.
  SecureZero(text_.data(), text_.capacity());
  text_.clear();
}

}  // namespace crv
