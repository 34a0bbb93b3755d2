// Reading a subcommand's arguments: options with or without a value, in any order with the
// operands, "--" ending the options; a mistake becomes a usage error of the program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace crv {

struct ArgScanner {
  std::vector<std::string> args;  // the arguments after the subcommand
  size_t next = 0;
  bool options_done = false;
  std::string error;  // the first usage error; empty while there is none
  std::vector<std::string> operands;

  // Moves to the next option and returns its name ("-o", "--sfx"); operands met on the way go
  // into operands. Returns an empty name at the end.
  std::string NextOption();
  // The value of the option just returned: "--name=value", or the next argument. Records a usage
  // error and returns an empty text when there is none.
  std::string Value(const std::string& option);
  // A number of the option just returned within [low, high]; a usage error otherwise.
  uint32_t Number(const std::string& option, uint32_t low, uint32_t high);
  // The index of value in choices; a usage error when it is none of them.
  uint32_t Choice(const std::string& option, const std::vector<std::string>& choices);
  void Fail(const std::string& text) {
    if (error.empty()) error = text;
  }

 private:
  std::string pending_value_;  // the part after '=' of the current option
  bool has_pending_ = false;
};

// A decimal number of at most 19 digits. Returns 1 with *value, or 0 when text is anything else.
int ParseNumber(const std::string& text, uint64_t* value);

// The current folder, where the built-in default names point; "." when it cannot be found.
std::string StartFolder();

// A path made absolute against the current folder, with "." parts dropped and each ".." taking
// back the part before it.
std::string AbsolutePath(const std::string& path);

}  // namespace crv
