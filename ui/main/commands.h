// Commands of the main window and its tab pages, and the windows that later parts of the
// interface attach to the page buttons.
#pragma once
#include <QWidget>
#include <functional>

namespace crv {

enum Command : int {
  kCmdCancel = 2,
  kCmdInfoTab = 2950,
  kCmdWizardsTab = 2951,
  kCmdFocusHelp = 2958,
  kCmdSettingsTab = 2960,
  kCmdAbout = 2978,
  kCmdViewTab = 2994,
  kCmdHelp = 2997,
  kCmdExit = 2998,
  // Tab page buttons.
  kCmdEncryptionWizard = 2020,
  kCmdDecryptionWizard = 2021,
  kCmdWipeWizard = 2022,
  kCmdEncryptionSettings = 2030,
  kCmdDecryptionSettings = 2031,
  kCmdWipeSettings = 2032,
  kCmdLoginPassword = 2033,
  kCmdKeyFile = 2034,
  kCmdViewLogFile = 2040,
  kCmdViewRegistry = 2041,
  kCmdHelpContents = 2050,
  kCmdProblemReport = 2051,
  kCmdUpdates = 2052,
};

// Opens the window of a page button as a modal window owned by owner.
using CommandWindow = std::function<void(QWidget* owner)>;

// Attaches (or, with an empty function, detaches) the window of command. A page button whose
// command has no window is shown disabled.
void SetCommandWindow(int command, CommandWindow window);
bool HasCommandWindow(int command);
// Opens command's window; returns false when it has none.
bool OpenCommandWindow(int command, QWidget* owner);

}  // namespace crv
