// Secrets in memory: wiping that the compiler cannot drop, and a text type for keys, IVs and
// passwords that wipes every buffer it ever held.
#pragma once
#include <cstddef>
#include <string>

namespace crv {

void SecureZero(void* data, size_t size);

// Text that holds a secret (hex key digits, a typed password, an IV in text). Its buffer is wiped
// when the value is replaced, cleared or destroyed, and growth moves the bytes through a wiped
// buffer of its own, so no copy of the secret is left behind in freed memory.
class Secret {
 public:
  Secret() = default;
  Secret(const std::string& text) { assign(text.data(), text.size()); }
  Secret(const char* text) { assign(text, text ? std::char_traits<char>::length(text) : 0); }
  Secret(const Secret& other) { assign(other.data(), other.size()); }
  Secret& operator=(const Secret& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
  }
  Secret& operator=(const std::string& text) {
    assign(text.data(), text.size());
    return *this;
  }
  Secret& operator=(const char* text) {
    assign(text, text ? std::char_traits<char>::length(text) : 0);
    return *this;
  }
  ~Secret() { clear(); }

  // Replaces the value with size bytes at data.
  void assign(const char* data, size_t size);
  void push_back(char c);
  // Cuts or pads (with fill) to size characters.
  void resize(size_t size, char fill = '\0');
  void clear();

  const std::string& str() const { return text_; }
  const char* data() const { return text_.data(); }
  char* data() { return text_.data(); }
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](size_t i) const { return text_[i]; }
  bool operator==(const Secret& other) const { return text_ == other.text_; }

 private:
  void Reserve(size_t capacity);
  std::string text_;
};

}  // namespace crv
