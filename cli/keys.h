// Keys of the command-line program: never taken from the command line itself, but read from a
// file descriptor or typed at the terminal without echo.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "job.h"
#include "secure.h"

namespace crv {

// Where the key comes from: descriptor numbers, -1 when not given.
struct KeySource {
  int key_fd = -1;
  int key_hex_fd = -1;
  int iv_hex_fd = -1;
  std::string keyfile;  // with key_number: the key is taken from this key file
  uint64_t key_number = 0;
};

// Text key rules: the first length bytes of text, then zero bytes up to length; as hex digits.
Secret TextKeyHex(const Secret& text, size_t length);
// Hex key rules: the first 2 x length digits in upper case, "0" digits up to 2 x length.
// Returns 0 when hex holds something that is no hex digit (or nothing at all).
int HexKeyHex(const Secret& hex, size_t length, Secret* out);

struct ArgScanner;

// Reads opt when it is a key option (--key-fd, --key-hex-fd, --iv-hex-fd, --keyfile,
// --key-number) into keys. Returns true when it was one.
bool ParseKeyOption(ArgScanner& scan, const std::string& opt, KeySource* keys);

// The usage error of a combination of key options; empty when they fit together.
std::string KeySourceError(const KeySource& source);

// Reads the key of source (length bytes) into *key_hex. confirm: a key typed at the terminal is
// typed twice and must match. Returns 1, or 0 with the reason in *error.
int ObtainKey(const KeySource& source, size_t length, bool confirm, Secret* key_hex,
              std::string* error);
// Reads the initialisation vector from source.iv_hex_fd when given. Returns 1 (leaving *iv_hex
// alone when no descriptor was given), or 0 with the reason in *error.
int ObtainIv(const KeySource& source, Secret* iv_hex, std::string* error);

// Key number of the key file path for keys of length bytes, as 2 x length hex digits. Returns 1;
// 0 with a usage text in *error when the file does not exist or holds no such key; 0 with the
// last error set after the reading failure has been reported through ctx.
int ObtainKeyFileKey(Context& ctx, const std::string& path, uint64_t number, size_t length,
                     Secret* key_hex, std::string* error);

// A text for key-file creation, from descriptor fd when it is not -1 (one line end at its end
// dropped), else typed at the terminal without echo after prompt. The text may be empty. Returns
// 1, or 0 with the reason in *error (no descriptor option given and no terminal, or unreadable).
int ObtainText(int fd, const std::string& prompt, const std::string& option, Secret* text,
               std::string* error);

}  // namespace crv
