// The windows attached to the page buttons.
#include "commands.h"

#include <map>

namespace crv {

namespace {
std::map<int, CommandWindow>& Windows() {
  static std::map<int, CommandWindow> windows;
  return windows;
}
}  // namespace

void SetCommandWindow(int command, CommandWindow window) {
  if (window)
    Windows()[command] = std::move(window);
  else
    Windows().erase(command);
}

bool HasCommandWindow(int command) {
  return Windows().count(command) != 0;
}

bool OpenCommandWindow(int command, QWidget* owner) {
  auto it = Windows().find(command);
  if (it == Windows().end()) return false;
  CommandWindow window = it->second;  // a copy: the window may change the table
  window(owner);
  return true;
}

}  // namespace crv
