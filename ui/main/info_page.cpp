// The "Info" tab page.
#include "info_page.h"

#include "commands.h"
#include "ui_texts.h"

namespace crv {

InfoPage::InfoPage(QWidget* parent, int speed) : TabPage(parent, speed) {
  setObjectName(QStringLiteral("info-page"));
  QPushButton* contents =
      AddButton(kCmdHelpContents, tr("&Help Contents"), tr("The contents of the help pages"), true);
  // Alt+H belongs to the main window's Help button, as on every tab.
  contents->setShortcut(QKeySequence());
  AddButton(kCmdProblemReport, tr("&Problem Report"),
            tr("Fill in and print a form that describes a problem"));
  AddDisabledButton(kCmdUpdates, tr("&Updates from Internet"), UiText(kTextNoInternet));
}

}  // namespace crv
