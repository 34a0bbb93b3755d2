// crv98-cli, the command-line program: encrypt, decrypt, list and wipe over the same job record
// and worker routines as the desktop program, with the terminal as its host; and key files.
#include <string>
#include <vector>

#include "commands.h"
#include "terminal.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    WriteStderr(ProgramHelp());
    return kExitUsage;
  }
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    WriteStdout(args.empty() ? ProgramHelp() : CommandHelp(args[0]));
    return kExitCompleted;
  }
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
  if (command == "keyfile") return RunKeyfile(args);
  WriteStderr("crv98-cli: unknown command '" + command + "'\nTry 'crv98-cli --help'.\n");
  return kExitUsage;
}
