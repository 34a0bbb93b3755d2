// The option scanner of the subcommands.
#include "args.h"

#include "process.h"

namespace crv {

// Each call clears any pending "=value" first. An argument that is shorter than two characters or
// lacks a leading '-' is gathered as an operand, and so is every argument after "--". The loop
// ends by returning an empty name once args is used up.
std::string ArgScanner::NextOption() {
  has_pending_ = false;
  while (next < args.size()) {
    const std::string& arg = args[next++];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    size_t equals = arg.find('=');
    // Only long options are split at '='. A short option such as "-o=x" comes back whole as its
    // name, and its value is then taken from the next argument.
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      pending_value_ = arg.substr(equals + 1);
      has_pending_ = true;
      return arg.substr(0, equals);
    }
    return arg;
  }
  return std::string();
}

// The next argument is taken as the value even when it begins with '-', so "-o -x" gives "-o" the
// value "-x".
std::string ArgScanner::Value(const std::string& option) {
  if (has_pending_) {
    has_pending_ = false;
    return pending_value_;
  }
  if (next >= args.size()) {
    Fail("option " + option + " needs a value");
    return std::string();
  }
  return args[next++];
}

uint32_t ArgScanner::Number(const std::string& option, uint32_t low, uint32_t high) {
  std::string text = Value(option);
  if (!error.empty()) return low;
  uint64_t value = 0;
  // Ten digits at most keep value far inside uint64_t. Any longer text, or a ten-digit number
  // above high, fails the range test rather than wrapping.
  bool ok = !text.empty() && text.size() <= 10;
  for (char c : text) {
    if (c < '0' || c > '9') ok = false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // On any failure low is returned, and so it is when an earlier usage error already exists.
  // Callers must therefore check error, not the result.
  if (!ok || value < low || value > high) {
    Fail("option " + option + " takes a number from " + std::to_string(low) + " to " +
         std::to_string(high) + ", not '" + text + "'");
    return low;
  }
  return static_cast<uint32_t>(value);
}

// Returns 0 on a usage error, which is also the index of the first choice.
uint32_t ArgScanner::Choice(const std::string& option, const std::vector<std::string>& choices) {
  std::string text = Value(option);
  if (!error.empty()) return 0;
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == text) return static_cast<uint32_t>(i);
  std::string list;
  for (const std::string& c : choices) list += (list.empty() ? "" : "|") + c;
  Fail("option " + option + " takes " + list + ", not '" + text + "'");
  return 0;
}

int ParseNumber(const std::string& text, uint64_t* value) {
  // With 19 digits the largest number is 10^19-1, which is below 2^64, so the sum cannot overflow.
  if (text.empty() || text.size() > 19) return 0;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = number;
  return 1;
}

std::string StartFolder() {
  std::string folder;
  if (GetCurrentFolder(&folder)) return folder;
  return std::string(1, '.');
}

// A trace with a current folder of "/home" and the path "a/../b": "/home/a", then ".." cuts back
// to "/home", then "/home/b". The loop also visits one empty part after the last slash, and that
// part is ignored.
std::string AbsolutePath(const std::string& path) {
  std::string result;
  if (path.empty() || path[0] != '/') {
    if (!GetCurrentFolder(&result)) result = ".";
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    // ".." takes back the part before it, so that a file has one name however it was reached.
    if (part == "..")
      result.erase(result.find_last_of('/') == std::string::npos ? 0 : result.find_last_of('/'));
    else if (!part.empty() && part != ".")
      result += "/" + part;
    start = slash + 1;
  }
  return result.empty() ? "/" : result;
}

}  // namespace crv
