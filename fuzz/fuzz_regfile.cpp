// Fuzz target for registration files: each input is imported into a scratch store of its own
// process, which must either take the file whole or reject it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "file.h"
#include "job.h"
#include "regfile.h"
#include "registry.h"
#include "status.h"
#include "tempname.h"
#include "user_folders.h"
#include "wipe_io.h"

using namespace crv;

namespace {
// A scratch input file and a scratch settings folder beside it, removed at exit.
struct Scratch {
  Scratch() {
    if (!CreateTempFile(&input, "")) return;
    config = input + ".config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The store stays open in the process, as in the program: closing its last connection after
    // every input would checkpoint and sync the store each time.
    Context ctx;  // no host: failures are not shown
    StoreRegString(ctx, kRegClasses, "fuzz", "", "scratch");
  }
  ~Scratch() {
    CloseRegistry();
    if (input.empty()) return;
    std::string store = RegistryDatabasePath();
    for (const char* suffix : {"", "-wal", "-shm"}) DeleteFile(store + suffix);
    RemoveFolder(SettingsFolder());
    RemoveFolder(config);
    DeleteFile(input);
  }
  std::string input;
  std::string config;
};

const Scratch& TheScratch() {
  static const Scratch scratch;
  return scratch;
}

void Import(const std::string& path, const std::string& text) {
  {
    File out;
    if (!CreateFileWrite(path, &out, 0600)) return;
    if (WriteFile(out, text.data(), text.size()) != static_cast<long>(text.size())) return;
  }
  Context ctx;
  ImportRegistry(ctx, path);
  SetLastErrorCode(0);
}

// The input read as lines of a registration file, one line kind per byte (and a raw character
// now and then), so that inputs without structure still make files that the reader takes whole.
std::string Lines(const uint8_t* data, size_t size) {
  std::string text = "REGEDIT4\r\n[HKEY_CLASSES_ROOT\\fuzz]\r\n";
  for (size_t i = 0; i < size; ++i) {
    std::string n = std::to_string(data[i] >> 3);
    switch (data[i] & 7) {
      case 0:
        text += "[HKEY_CLASSES_ROOT\\k" + n + "]\r\n";
        break;
      case 1:
        text += "[-HKEY_CLASSES_ROOT\\k" + n + "]\r\n[HKEY_CLASSES_ROOT\\k" + n + "\\s]\r\n";
        break;
      case 2:
        text += "\"v" + n + "\"=dword:" + n + "\r\n";
        break;
      case 3:
        text += "\"v" + n + "\"=hex:" + n + "," + n + ",\\\r\n  " + n + "\r\n";
        break;
      case 4:
        text += "@=\"s\\\\" + n + "\\\"\"\r\n";
        break;
      case 5:
        text += "\"v" + n + "\"=-\r\n";
        break;
      case 6:
        text += "[HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\k" + n + "]\r\n";
        break;
      default:
        // Mostly a comment; a byte from the top of the range breaks the line it lands in.
        if (data[i] >= 0xF0)
          text += static_cast<char>(data[i] & 0x1F);
        else
          text += "; " + n + "\r\n";
    }
  }
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Scratch& scratch = TheScratch();
  if (scratch.input.empty()) return 0;
  Import(scratch.input, std::string(reinterpret_cast<const char*>(data), size));
  Import(scratch.input, Lines(data, size));
  return 0;
}
