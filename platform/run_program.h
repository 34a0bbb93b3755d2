// Running helper programs of the desktop: finding one on the search path and running it to its
// end with its output discarded.
#pragma once
#include <string>
#include <vector>

namespace crv {

// The full path of an executable file called name in a folder of $PATH, or empty.
std::string FindProgram(const std::string& name);

// Runs program with args (args[0] is the program's name) and waits for it; standard input and
// output go to /dev/null. Returns 1 with its exit status in *status (-1 when a signal ended it),
// or 0 with errno set when it could not be started.
int RunProgram(const std::string& program, const std::vector<std::string>& args, int* status);

}  // namespace crv
