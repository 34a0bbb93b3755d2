// crv98-sfx, the self-extracting stub: lists the container appended to its own file, asks for the
// key and the output folder, and extracts every member with the engine's own messages.
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "container.h"
#include "decode.h"
#include "job.h"
#include "listing.h"
#include "process.h"
#include "secure.h"
#include "status.h"
#include "terminal.h"
#include "terminal_host.h"

namespace crv {
namespace {
// Every cipher takes its key from the first bytes of this block (Blowfish uses all of it).
constexpr size_t kKeyBytes = 56;

// Shows prompt and reads the answer; answers from a pipe are not echoed, so end the prompt's line.
int Ask(const std::string& prompt, std::string* answer) {
  WriteStderr(prompt);
  int ok = ReadLine(answer, nullptr);
  if (!StdinIsTerminal()) WriteStderr("\n");
  return ok;
}

// The same for a key, typed without echo.
int AskSecret(const std::string& prompt, Secret* answer) {
  WriteStderr(prompt);
  int ok = ReadSecretLine(answer, nullptr);
  if (!StdinIsTerminal()) WriteStderr("\n");
  return ok;
}

int Fail(const std::string& text) {
  WriteStderr("crv98-sfx: " + text + "\n");
  return 1;
}

// The listing in reading order (the listing keeps the last-read member first).
void PrintMembers(const std::vector<MemberEntry>& members) {
  uint64_t total = 0;
  WriteStdout("       Size  Date        Time      Name\n");
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    std::string size = it->org_size_text;
    if (size.size() < 11) size.insert(0, 11 - size.size(), ' ');
    WriteStdout(size + "  " + it->date_text + "  " + it->name + "\n");
    total += it->org_size;
  }
  WriteStdout(std::to_string(members.size()) + " file(s), " + std::to_string(total) + " bytes\n");
}

// The key as typed: its bytes padded with zero bytes to the key block, in hex. Returns 0 at end
// of input.
int AskKey(Secret* key_hex) {
  static const char kDigits[] = "0123456789ABCDEF";
  Secret text;
  if (!AskSecret("Key: ", &text)) return 0;
  key_hex->clear();
  for (size_t i = 0; i < kKeyBytes; ++i) {
    unsigned char byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    key_hex->push_back(kDigits[byte >> 4]);
    key_hex->push_back(kDigits[byte & 15]);
  }
  return 1;
}

// The output folder as an absolute path; an empty answer means the current folder.
int AskFolder(std::string* folder) {
  std::string current;
  if (!GetCurrentFolder(&current)) current = ".";
  std::string answer;
  // A pipe that ends after the key leaves the folder at its default; at a terminal, the end of
  // input means the user gave up.
  if (!Ask("Output folder [" + current + "]: ", &answer)) {
    if (StdinIsTerminal()) return 0;
    answer.clear();
  }
  if (answer.empty())
    *folder = current;
  else if (answer[0] == '/')
    *folder = answer;
  else
    *folder = current + "/" + answer;
  return 1;
}
}  // namespace
}  // namespace crv

int main() {
  using namespace crv;
  std::setlocale(LC_ALL, "");  // dates and times as the user's locale writes them
  Job job;
  TerminalHost host(&job.abort);
  job.host = &host;

  std::string self;
  if (!GetExecutablePath(&self)) return Fail("cannot find the program's own file");
  if (GetContainerType(self) != kKindSfx) return Fail(self + " holds no encrypted files");

  std::vector<ContainerEntry> containers(1);
  containers[0].path = self;
  std::vector<MemberEntry> members;
  if (!ListArcFiles(job, &containers, &members, FolderMode::kMinimal)) return 1;
  PrintMembers(members);
  if (members.empty()) return 0;

  bool encrypted = false;
  uint64_t total = 0;
  for (const MemberEntry& m : members) {
    encrypted = encrypted || m.encryption != 0;
    total += m.org_size;
  }
  if (encrypted && !AskKey(&job.current_key)) return Fail("no key given");
  if (!AskFolder(&job.output_folder)) return Fail("no output folder given");

  job.folder_mode = FolderMode::kMinimal;
  job.files_left = static_cast<uint32_t>(members.size());
  job.total_bytes = total;
  int ok = decode(job, containers[0]);
  return ok && GetLastErrorCode() == 0 && host.errors() == 0 ? 0 : 1;
}
