// The command line of the desktop program.
#include "command_line.h"

#include <QTemporaryFile>
#include <cstdlib>

#include "file.h"
#include "tempname.h"

namespace crv {

namespace {
// With split set, quote-aware splitting is used; otherwise the whole text is one name, and an
// empty text adds nothing.
void AddNames(const std::string& text, bool split, std::vector<std::string>* names) {
  if (split) {
    for (std::string& name : SplitNames(text)) names->push_back(std::move(name));
  } else if (!text.empty()) {
    names->push_back(text);
  }
}

int SpeedPosition(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  long value = std::strtol(start, &end, 10);
  // Text with no leading digits or a value outside 0 to 10 gives 5: "7x" gives 7, "12" and "abc"
  // give 5, and an overflowing number also gives 5.
  if (end == start || value < 0 || value > 10) return 5;
  return static_cast<int>(value);
}
}  // namespace

// Quotes toggle quoting and are dropped, and spaces or tabs inside quotes stay in the name: a "b
// c" d gives a, b c and d; an unclosed quote runs to the end.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::string current;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (!current.empty()) names.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) names.push_back(current);
  return names;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Only the first argument can be an option; without a leading dash the result stays empty.
  if (args.empty() || args[0].size() < 2 || args[0][0] != '-') return line;
  const char option = args[0][1];
  // The option letter may have its value attached, e.g. "-dfile" gives "file".
  const std::string attached = args[0].substr(2);
  switch (option) {
    case 'd': {
      if (attached.empty() && args.size() < 2) return line;  // "-d" needs its argument
      line.decrypt = true;
      AddNames(attached, true, &line.names);
      for (size_t i = 1; i < args.size(); ++i)
        AddNames(args[i], args[i].find('"') != std::string::npos, &line.names);
      break;
    }
    case 'p':
      // An attached value wins over the next argument; with neither, speed keeps its default.
      if (!attached.empty())
        line.speed = SpeedPosition(attached);
      else if (args.size() >= 2)
        line.speed = SpeedPosition(args[1]);
      break;
    default:
      break;  // "-l" has no effect; anything else stops here
  }
  return line;
}

int WriteCommandList(const std::vector<std::string>& names, const std::string& folder,
                     std::string* path) {
  // The temporary file only reserves a unique name; with auto-remove off, the name survives close
  // and is reopened below with mode 0600.
  QTemporaryFile reserve(QString::fromStdString(SystemTempFolder() + "/cmdXXXXXX"));
  reserve.setAutoRemove(false);
  if (!reserve.open()) return 0;
  const std::string list = reserve.fileName().toStdString();
  reserve.close();
  File out;
  int ok = CreateFileWrite(list, &out, 0600);
  // The loop stops at the first short write.
  for (size_t i = 0; ok && i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty()) continue;
    std::string full = name[0] == '/' ? name : folder + "/" + name;
    // A name with a CR or LF would break the one-name-per-line list, so it is skipped, as is any
    // name that does not exist.
    if (full.find_first_of("\r\n") != std::string::npos || !FileExists(full)) continue;
    full += '\n';
    ok = WriteFile(out, full.data(), full.size()) == static_cast<long>(full.size());
  }
  // Written through: the list is on the disk before a wizard reads it.
  ok = ok && FlushFile(out);
  // Close runs even after a failure, and its result is combined afterwards.
  ok = out.Close() && ok;
  if (!ok) {
    // On any failure the list is deleted and *path is left untouched.
    DeleteFile(list);
    return 0;
  }
  *path = list;
  return 1;
}

}  // namespace crv
