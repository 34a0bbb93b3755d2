// Wiping one file: overwrite passes, truncation to nothing, cleared times, deletion and the
// removal of the folders this leaves empty.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "job.h"

namespace crv {

// One group of wipe settings ("Encryption", "Decryption" or "Wipe" section).
struct WipeSettings {
  uint32_t passes = 3;          // all passes, the zero pass included
  uint32_t zeros_last = 1;      // 1: the last pass writes zero bytes
  uint32_t attribute_mask = 0;  // files not wiped: 1 read-only, 2 hidden, 4 system
  uint32_t keep_folders = 0;    // 1: folders left empty are kept
  uint32_t confirm = 1;         // wipe run only: ask before each file
};

// Run types are 0 encryption, 1 decryption, 2 wipe; only the wipe run shows pass labels and
// counts the bytes of the files it wipes.
constexpr int kRunTypeWipe = 2;

// Wipes path with the settings of group for the run job: its host shows the lines and labels,
// its log and host take the failures, its abort flag is checked between passes and, in a wipe
// run, its bytes_done counts the file. Always returns 1 (callers go on with their next file);
// the last error code is 0 after a wipe or a skip and the message number after a failure, which
// has been logged and shown. An abort between passes returns at once, leaving the file partly
// overwritten and the last error code as it was.
int WipeFile(Job& job, const std::string& path, const WipeSettings& group, int run_type);

// The progress-list text ("%s" for the file name) of a file with these Win32 attribute bits
// that the mask excludes from wiping, or nullptr when the file is to be wiped.
const char* WipeSkipText(uint32_t attributes, uint32_t mask);

// Test hook, called after every completed pass with its number (from 1; the zero pass is the
// last) and whether the mapped method ran it. An empty function turns it off. One hook serves
// the process; setting it while another thread wipes is safe (that thread calls the hook it
// found when its pass ended).
void SetWipePassHook(std::function<void(int pass, bool mapped)> hook);

// Test switch: the window of the mapped method in bytes (a multiple of the page size); 0 restores
// the default.
void SetWipeMapWindow(uint64_t bytes);

}  // namespace crv
