// Reading and shaping keys for the command-line program.
#include "keys.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "args.h"
#include "file.h"
#include "keyfile.h"
#include "status.h"
#include "string_table.h"
#include "terminal.h"

namespace crv {

namespace {
// Upper bound on what ReadDescriptor gathers: reading stops once the text passes 64 KiB, so the
// text can end up at most one chunk of 4096 bytes beyond it.
constexpr size_t kMaxKeyInput = 64 * 1024;

// Everything readable from descriptor fd up to its end. The descriptor is closed afterwards.
int ReadDescriptor(int fd, Secret* text, std::string* error) {
  File file(fd);
  // The chunk buffer is a Secret too, so that no copy of the key stays on the stack.
  Secret chunk;
  chunk.resize(4096);
  // Cleared first so that only this descriptor's bytes end up in text; a descriptor already at its
  // end gives an empty text and a return of 1.
  text->clear();
  for (;;) {
    long n = ReadFile(file, chunk.data(), chunk.size());
    // A read failure returns 0 with errno's text in *error; bytes read before it stay in text.
    if (n < 0) {
      *error = "cannot read from file descriptor " + std::to_string(fd) + ": " + strerror(errno);
      return 0;
    }
    if (n == 0) break;
    for (long i = 0; i < n; ++i) text->push_back(chunk[static_cast<size_t>(i)]);
    // Stops once the text exceeds kMaxKeyInput; the return is still 1 and the rest of the
    // descriptor is left unread.
    if (text->size() > kMaxKeyInput) break;
  }
  return 1;
}

// A text key as it comes from a descriptor: one line end at its end is not part of it.
void DropLineEnd(Secret* text) {
  // The newline is dropped first, then a carriage return, so "abc\r\n" and "abc\n" both become
  // "abc"; only one line end goes, so "abc\n\n" keeps one newline.
  if (!text->empty() && (*text)[text->size() - 1] == '\n') text->resize(text->size() - 1);
  if (!text->empty() && (*text)[text->size() - 1] == '\r') text->resize(text->size() - 1);
}

// The cast through unsigned char matters because std::isspace is undefined for negative char
// values other than EOF.
bool Blank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A key typed at the terminal without echo. Returns 0 at end of input.
int TypeKey(const std::string& prompt, Secret* text) {
  WritePrompt(prompt);
  // The result of ReadSecretLine is passed straight on, so 0 at end of input reaches the callers,
  // which treat it as no key.
  return ReadSecretLine(text, nullptr);
}
}  // namespace

Secret TextKeyHex(const Secret& text, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  Secret hex;
  for (size_t i = 0; i < length; ++i) {
    // Each byte becomes two upper-case digits, high half first; positions past the end of text
    // count as zero bytes and bytes past length are dropped, so with length 4 "AB" gives
    // "41420000".
    unsigned char byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

int HexKeyHex(const Secret& hex, size_t length, Secret* out) {
  // Blanks at both ends, such as a line end from a descriptor, are trimmed; a blank between digits
  // fails the isxdigit test below.
  size_t begin = 0, end = hex.size();
  while (begin < end && Blank(hex[begin])) ++begin;
  while (end > begin && Blank(hex[end - 1])) --end;
  // Input of nothing but blanks counts as no key.
  if (begin == end) return 0;
  Secret digits;
  for (size_t i = begin; i < end; ++i) {
    char c = hex[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    digits.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // Pads with '0' digits or cuts to exactly 2 x length digits, and an odd count is accepted: with
  // length 2, " ab1\n" becomes "AB10".
  digits.resize(2 * length, '0');
  *out = digits;
  return 1;
}

bool ParseKeyOption(ArgScanner& scan, const std::string& opt, KeySource* keys) {
  if (opt == "--key-fd") {
    // scan.Number keeps descriptor numbers between 0 and 1 << 20 (1048576).
    keys->key_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
  } else if (opt == "--key-hex-fd") {
    keys->key_hex_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
  } else if (opt == "--iv-hex-fd") {
    keys->iv_hex_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
  } else if (opt == "--keyfile") {
    keys->keyfile = scan.Value(opt);
    // Checked only when reading the value raised no error, so a missing value is not reported
    // twice.
    if (scan.error.empty() && keys->keyfile.empty()) scan.Fail("option --keyfile needs a file");
  } else if (opt == "--key-number") {
    // Key numbers start at 1 and fit 32 bits; 0 stays the mark for no number, which KeySourceError
    // relies on.
    keys->key_number = scan.Number(opt, 1, 4294967295u);
  } else {
    return false;
  }
  return true;
}

std::string KeySourceError(const KeySource& source) {
  if (source.key_fd >= 0 && source.key_hex_fd >= 0)
    return "--key-fd and --key-hex-fd cannot be given together";
  // The two options need each other: a key file without a number, or a number without a file, is
  // refused. The IV descriptor is checked against none of them.
  if (source.keyfile.empty() != (source.key_number == 0))
    return "--keyfile and --key-number go together";
  if (!source.keyfile.empty() && (source.key_fd >= 0 || source.key_hex_fd >= 0))
    return "--keyfile cannot be given with --key-fd or --key-hex-fd";
  return std::string();
}

int ObtainKey(const KeySource& source, size_t length, bool confirm, Secret* key_hex,
              std::string* error) {
  Secret text;
  if (source.key_fd >= 0 || source.key_hex_fd >= 0) {
    // When both descriptors are set, the hex one is read.
    bool hex = source.key_hex_fd >= 0;
    int fd = hex ? source.key_hex_fd : source.key_fd;
    if (!ReadDescriptor(fd, &text, error)) return 0;
    if (hex) {
      // Hex input keeps its line end because HexKeyHex trims blanks itself.
      if (HexKeyHex(text, length, key_hex)) return 1;
      *error = "the key from file descriptor " + std::to_string(fd) + " is not made of hex digits";
      return 0;
    }
    // A text key loses one line end, so a descriptor holding only "\n" counts as empty.
    DropLineEnd(&text);
    if (text.empty()) {
      *error = "the key from file descriptor " + std::to_string(fd) + " is empty";
      return 0;
    }
    *key_hex = TextKeyHex(text, length);
    return 1;
  }

  // With no descriptor, typing at a terminal on standard input is the only source left.
  if (!StdinIsTerminal()) {
    *error = "no key given: use --key-fd N or --key-hex-fd N, or run at a terminal";
    return 0;
  }
  for (;;) {
    if (!TypeKey("Key: ", &text)) {
      *error = "no key given";
      return 0;
    }
    // An empty line is not taken as a key: the prompt is shown again.
    if (text.empty()) continue;
    *key_hex = TextKeyHex(text, length);
    if (!confirm) return 1;
    if (!TypeKey("Confirm key: ", &text)) {
      *error = "no key given";
      return 0;
    }
    // The hex forms are compared, so two entries that agree in their first length bytes match even
    // when they differ beyond them. On a mismatch a message is written and both prompts start
    // over.
    if (TextKeyHex(text, length) == *key_hex) return 1;
    WritePrompt(std::string(LoadString(1814)) + "\n");
  }
}

int ObtainIv(const KeySource& source, Secret* iv_hex, std::string* error) {
  // Without an IV descriptor the call succeeds and *iv_hex keeps its value.
  if (source.iv_hex_fd < 0) return 1;
  Secret text;
  if (!ReadDescriptor(source.iv_hex_fd, &text, error)) return 0;
  // The IV is 8 bytes, so it becomes 16 hex digits after padding or cutting.
  if (HexKeyHex(text, 8, iv_hex)) return 1;
  *error = "the IV from file descriptor " + std::to_string(source.iv_hex_fd) +
           " is not made of hex digits";
  return 0;
}

int ObtainKeyFileKey(Context& ctx, const std::string& path, uint64_t number, size_t length,
                     Secret* key_hex, std::string* error) {
  // Cleared first so that a last error set while the key file is read below is not mixed up with
  // one left by earlier calls.
  SetLastErrorCode(0);
  if (!FileExists(path)) {
    *error = "no such key file: " + path;
    return 0;
  }
  uint64_t count = KeyFileKeyCount(path, static_cast<uint32_t>(length));
  // Numbers count from 1; count depends on length, so the same file can hold a different number of
  // keys for another key length.
  if (number == 0 || number > count) {
    *error = "the key file " + path + " holds " + std::to_string(count) + " keys of " +
             std::to_string(length) + " bytes: there is no key number " + std::to_string(number);
    return 0;
  }
  return GetKeyFilePassword(ctx, path, number, key_hex, static_cast<uint32_t>(length));
}

int ObtainText(int fd, const std::string& prompt, const std::string& option, Secret* text,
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
  // End of input at the prompt gives an empty text instead of a failure; the prompt says that
  // empty stands for the current time.
  if (!TypeKey(prompt + " (empty: the current time): ", text)) text->clear();
  return 1;
}

}  // namespace crv
