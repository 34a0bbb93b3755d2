// The subcommands of crv98-cli. Each takes the arguments after its name and returns the exit
// status: 0 completed, 1 failed, 2 usage error, 130 aborted.
#pragma once
#include <string>
#include <vector>

namespace crv {

enum ExitStatus { kExitCompleted = 0, kExitFailed = 1, kExitUsage = 2, kExitAborted = 130 };

int RunEncrypt(const std::vector<std::string>& args);
int RunDecrypt(const std::vector<std::string>& args);
int RunList(const std::vector<std::string>& args);
int RunWipe(const std::vector<std::string>& args);
// Every member of containers checked against its CRC without extracting it.
int RunTest(const std::vector<std::string>& args);
// The values the run commands use and where each came from.
int RunSettings(const std::vector<std::string>& args);
// "create", "get" or "fingerprint" and its arguments.
int RunKeyfile(const std::vector<std::string>& args);

// The help texts: the program's, and each subcommand's ("encrypt", ...).
const char* ProgramHelp();
const char* CommandHelp(const std::string& command);

// "crv98-cli: text" and the hint to --help on stderr; returns kExitUsage.
int UsageError(const std::string& command, const std::string& text);
// "crv98-cli: text" on stderr; returns kExitFailed.
int Failure(const std::string& text);

}  // namespace crv
