// Registration of the container file type: the classes keys of the settings store and their
// desktop equivalents (a shared-mime-info package, a desktop entry, context-menu actions).
#pragma once
#include <string>

#include "job.h"

namespace crv {

// The class identifier of the context-menu extension, the same in every key that names it.
constexpr const char* kExtensionClassId = "{6C1E3A52-9D4B-4F07-8A2E-C98B5D7F0A31}";
constexpr const char* kContainerMimeType = "application/x-corvid98";

// Writes below HKEY_CLASSES_ROOT, in this order: ".crv98", "Corvid", its open command and icon
// from program (the program's own path), the extension's class and server, and the four
// context-menu handler keys. Returns 1, or 0 at the first failure (reported).
int RegisterClassKeys(Context& ctx, const std::string& program);

// Writes under the user's data folder the mime package for *.crv98, the desktop entry that
// opens such files with "program -d %F", and decrypt actions for Dolphin, Nemo, Nautilus and
// the file managers that read file-manager actions (PCManFM, Caja); then runs
// update-mime-database and update-desktop-database when they are installed (their absence or
// failure is no failure here). Returns 1, or 0 after reporting 2040, 2000 or 2001.
int RegisterDesktopFiles(Context& ctx, const std::string& program);

// Both of the above for the running program. Returns 1, or 0 (reported).
int RegisterFileClasses(Context& ctx);

}  // namespace crv
