// The desktop program's command line: "-d" names, "-p" speed position, "-l".
#pragma once
#include <string>
#include <vector>

namespace crv {

struct CommandLine {
  bool decrypt = false;            // "-d" was the option
  std::vector<std::string> names;  // its names, split, as given
  int speed = 5;                   // "-p": 0 to 10, anything else 5
};

// Evaluates the arguments (without the program's name) with the options "d:p:l": only the first
// option counts, and anything else stops the evaluation silently. The names of "-d" are its
// argument and every argument after it: an argument that holds a double quote (and the part
// joined to "-d" itself, "-dNAMES") is split as one command-line word; any other is one name, the
// shell having split and unquoted it already.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Splits text at blanks and tabs outside double quotes; a double quote toggles quoting and is
// dropped. Empty names are left out.
std::vector<std::string> SplitNames(const std::string& text);

// Writes each name that exists (a relative one taken in folder), followed by a line feed, to a
// new file "cmd" plus six characters in the system temporary folder, flushed to the disk. A name
// with a line break is never written (it would read back as two names). Returns 1 with the file
// in *path, or 0 (and no file) when the file cannot be created or written.
int WriteCommandList(const std::vector<std::string>& names, const std::string& folder,
                     std::string* path);

}  // namespace crv
