// Reading and shaping keys for the command-line program.
#include "keys.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "file.h"
#include "hex.h"
#include "job.h"
#include "keyfile.h"
#include "secure.h"
#include "string_table.h"
#include "terminal.h"

namespace {
constexpr size_t kMaxKeyInput = 64 * 1024;

// Everything readable from descriptor fd up to its end. The descriptor is closed afterwards.
int ReadDescriptor(int fd, std::string* text, std::string* error) {
  File file(fd);
  char buffer[4096];
  text->clear();
  for (;;) {
    long n = ReadFile(file, buffer, sizeof buffer);
    if (n < 0) {
      *error = "cannot read from file descriptor " + std::to_string(fd) + ": " + strerror(errno);
      return 0;
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > kMaxKeyInput) break;
  }
  SecureZero(buffer, sizeof buffer);
  return 1;
}

// A text key as it comes from a descriptor: one line end at its end is not part of it.
void DropLineEnd(std::string* text) {
  if (!text->empty() && text->back() == '\n') text->pop_back();
  if (!text->empty() && text->back() == '\r') text->pop_back();
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// A key typed at the terminal without echo. Returns 0 at end of input.
int TypeKey(const std::string& prompt, std::string* text) {
  WritePrompt(prompt);
  return ReadLine(text, false);
}
}  // namespace

size_t KeyLength(uint32_t type, uint32_t order) {
  switch (type) {
    case 1:
      return 8;
    case 2:
      return order == 1 ? 24 : 16;
    case 3:
      return 56;
    default:
      return 0;
  }
}

std::string TextKeyHex(const std::string& text, size_t length) {
  std::string block(length, '\0');
  text.copy(block.data(), std::min(length, text.size()));
  std::string hex = bytes_to_hex(reinterpret_cast<const uint8_t*>(block.data()), length);
  SecureZero(block.data(), block.size());
  return hex;
}

int HexKeyHex(const std::string& hex, size_t length, std::string* out) {
  std::string digits = Trimmed(hex);
  if (digits.empty()) return 0;
  for (char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
  digits.resize(2 * length, '0');
  for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  *out = digits;
  return 1;
}

std::string KeySourceError(const KeySource& source) {
  if (source.key_fd >= 0 && source.key_hex_fd >= 0)
    return "--key-fd and --key-hex-fd cannot be given together";
  if (source.keyfile.empty() != (source.key_number == 0))
    return "--keyfile and --key-number go together";
  if (!source.keyfile.empty() && (source.key_fd >= 0 || source.key_hex_fd >= 0))
    return "--keyfile cannot be given with --key-fd or --key-hex-fd";
  return std::string();
}

int ObtainKey(const KeySource& source, size_t length, bool confirm, std::string* key_hex,
              std::string* error) {
  std::string text;
  if (source.key_fd >= 0 || source.key_hex_fd >= 0) {
    bool hex = source.key_hex_fd >= 0;
    int fd = hex ? source.key_hex_fd : source.key_fd;
    if (!ReadDescriptor(fd, &text, error)) return 0;
    int ok = 1;
    if (hex) {
      ok = HexKeyHex(text, length, key_hex);
      if (!ok)
        *error =
            "the key from file descriptor " + std::to_string(fd) + " is not made of hex digits";
    } else {
      DropLineEnd(&text);
      if (text.empty()) {
        *error = "the key from file descriptor " + std::to_string(fd) + " is empty";
        ok = 0;
      } else {
        *key_hex = TextKeyHex(text, length);
      }
    }
    SecureZero(text.data(), text.size());
    return ok;
  }

  if (!StdinIsTerminal()) {
    *error = "no key given: use --key-fd N or --key-hex-fd N, or run at a terminal";
    return 0;
  }
  for (;;) {
    if (!TypeKey("Key: ", &text)) {
      *error = "no key given";
      return 0;
    }
    if (text.empty()) continue;
    *key_hex = TextKeyHex(text, length);
    SecureZero(text.data(), text.size());
    if (!confirm) return 1;
    if (!TypeKey("Confirm key: ", &text)) {
      *error = "no key given";
      return 0;
    }
    std::string again = TextKeyHex(text, length);
    SecureZero(text.data(), text.size());
    bool same = again == *key_hex;
    SecureZero(again.data(), again.size());
    if (same) return 1;
    WritePrompt(std::string(LoadString(1814)) + "\n");
  }
}

int ObtainIv(const KeySource& source, std::string* iv_hex, std::string* error) {
  if (source.iv_hex_fd < 0) return 1;
  std::string text;
  if (!ReadDescriptor(source.iv_hex_fd, &text, error)) return 0;
  int ok = HexKeyHex(text, 8, iv_hex);
  if (!ok)
    *error = "the IV from file descriptor " + std::to_string(source.iv_hex_fd) +
             " is not made of hex digits";
  SecureZero(text.data(), text.size());
  return ok;
}

int ObtainKeyFileKey(const std::string& path, uint64_t number, size_t length, std::string* key_hex,
                     std::string* error) {
  SetLastErrorCode(0);
  if (!FileExists(path)) {
    *error = "no such key file: " + path;
    return 0;
  }
  uint64_t count = KeyFileKeyCount(path, static_cast<uint32_t>(length));
  if (number == 0 || number > count) {
    *error = "the key file " + path + " holds " + std::to_string(count) + " keys of " +
             std::to_string(length) + " bytes: there is no key number " + std::to_string(number);
    return 0;
  }
  return GetKeyFilePassword(path, number, key_hex, static_cast<uint32_t>(length));
}

int ObtainText(int fd, const std::string& prompt, const std::string& option, std::string* text,
               std::string* error) {
  if (fd >= 0) {
    if (!ReadDescriptor(fd, text, error)) return 0;
    DropLineEnd(text);
    return 1;
  }
  if (!StdinIsTerminal()) {
    *error = prompt + ": no " + option + " given and no terminal to ask at";
    return 0;
  }
  if (!TypeKey(prompt + " (empty: the current time): ", text)) text->clear();
  return 1;
}
