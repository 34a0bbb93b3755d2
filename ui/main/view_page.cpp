// The "View" tab page.
#include "view_page.h"

#include "commands.h"

namespace crv {

// The speed goes straight to TabPage, which sets the picture and its trackbar.
ViewPage::ViewPage(QWidget* parent, int speed) : TabPage(parent, speed) {
  setObjectName(QStringLiteral("view-page"));
  // The buttons appear top to bottom in this order.
  AddButton(kCmdViewLogFile, tr("View &Log File"), tr("Read, open or print the program log"));
  AddButton(kCmdViewRegistry, tr("View &Registry Entries"),
            tr("See, export and import the stored settings"));
}

}  // namespace crv
