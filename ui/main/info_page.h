// The "Info" tab page: the help contents, the problem-report form and updates.
#pragma once
#include "tab_page.h"

namespace crv {

class InfoPage : public TabPage {
  Q_OBJECT

 public:
  InfoPage(QWidget* parent, int speed);
};

}  // namespace crv
