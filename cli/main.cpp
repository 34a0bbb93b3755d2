// crv98-cli, the command-line program: encrypt, decrypt, list, test and wipe over the same job
// record and worker routines as the desktop program, with the terminal as its host; key files;
// and the settings it takes from the user's settings store.
#include <clocale>
#include <string>
#include <vector>

#include "commands.h"
#include "terminal.h"

namespace crv {
namespace {
bool KnownCommand(const std::string& command) {
  for (const char* known : {"encrypt", "decrypt", "list", "test", "wipe", "keyfile", "settings"})
    if (command == known) return true;
  return false;
}

int UnknownCommand(const std::string& command) {
  WriteStderr("crv98-cli: unknown command '" + command + "'\nTry 'crv98-cli --help'.\n");
  return kExitUsage;
}
}  // namespace
}  // namespace crv

int main(int argc, char** argv) {
  using namespace crv;
  // Dates, times, digit grouping and the order of sorted lists follow the user's locale; file
  // names stay bytes.
  std::setlocale(LC_ALL, "");
  // With stderr going to a log, questions and key prompts are still seen where they are answered.
  PromptsFollowStdin();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    WriteStderr(ProgramHelp());
    return kExitUsage;
  }
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    if (args.empty()) {
      WriteStdout(ProgramHelp());
      return kExitCompleted;
    }
    if (!KnownCommand(args[0])) return UnknownCommand(args[0]);
    WriteStdout(CommandHelp(args[0]));
    return kExitCompleted;
  }
  // The help of a command that does not exist would be the program's, under a wrong name.
  if (!KnownCommand(command)) return UnknownCommand(command);
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      WriteStdout(CommandHelp(command));
      return kExitCompleted;
    }
  }
  if (command == "encrypt") return RunEncrypt(args);
  if (command == "decrypt") return RunDecrypt(args);
  if (command == "list") return RunList(args);
  if (command == "wipe") return RunWipe(args);
  if (command == "test") return RunTest(args);
  if (command == "settings") return RunSettings(args);
  return RunKeyfile(args);
}
