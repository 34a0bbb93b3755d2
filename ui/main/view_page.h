// The "View" tab page: the program log and the settings store's entries.
#pragma once
#include "tab_page.h"

namespace crv {

class ViewPage : public TabPage {
  Q_OBJECT

 public:
  ViewPage(QWidget* parent, int speed);
};

}  // namespace crv
