// The settings start-up: the per-user check under the first-run lock, the first-run set-up, the
// login and the loading of the stored settings or the built-in defaults. Built-in defaults
// (InitDefaultSettings) must be in place before any of these runs; questions and failures go
// through the context's host.
#pragma once
#include "job.h"

namespace crv {

// Under an exclusive lock on "peruser.lock" in the settings folder, reads "UnInstall"
// "Installed" without a message; when it cannot be read, sets the first-run flag and runs
// FirstRunSetup. Returns 1 when the user is set up, 0 when the lock or the set-up failed.
int CheckPerUserInstall(Context& ctx);

// Asks for the new login password (a cancel shows a question box and fails), writes every row
// of the settings table with its built-in default in the table's order, the "Passwords" section
// with the new check value and the default keys sealed under the new master key, "Installed" = 1
// last, then registers the file type. Returns 1, or 0 at the first failure (reported).
int FirstRunSetup(Context& ctx);

// Reads the stored login check value, asks for the login password unless a first run has just
// set it, and loads the stored settings after a login or the built-in defaults without one.
// Returns 1, or 0 when the check value or the stored settings cannot be read.
int LoginAndLoadSettings(Context& ctx);

// Reads the stored settings into the current settings: "Passwords" (policy, then the key set
// unsealed with the login's master key), then the other sections. "HlpFile" and "ExeFile" fall
// back to their defaults; any other failure fails the load and leaves the current settings as
// they were. Returns 1 or 0 (reported).
int LoadSettings(Context& ctx);

}  // namespace crv
