// The About dialog.
#include "about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app_icon.h"
#include "modal_hook.h"
#include "ui_texts.h"

namespace crv {

// The constructor builds every widget with the dialog as parent, so Qt deletes them all together
// with the dialog.
AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("about"));
  setWindowTitle(tr("About Corvid 98"));
  setWindowIcon(AppIcon());

  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap::fromImage(AppIconImage(64)));
  icon->setAlignment(Qt::AlignTop);

  auto* name = new QLabel(QStringLiteral("<b>Corvid 98</b>"), this);
  QFont big = name->font();
  // The title font is scaled by 1.5, e.g. a 9-point font becomes 13.5 points.
  big.setPointSizeF(big.pointSizeF() * 1.5);
  name->setFont(big);
  auto* version = new QLabel(tr("Version %1").arg(VersionText()), this);
  version->setObjectName(QStringLiteral("version"));
  auto* what = new QLabel(
      tr("Encrypts files and folders, optionally compressed, into containers (one per file or "
         "one for all, optionally self-extracting), decrypts them with a check of every file, "
         "and wipes files beyond ordinary recovery."),
      this);
  what->setWordWrap(true);
  auto* ciphers = new QLabel(
      tr("Ciphers: DES, triple DES (two keys EDE, three keys EEE) and Blowfish, each in ECB or "
         "CBC mode. Compression: deflate (zlib)."),
      this);
  ciphers->setWordWrap(true);
  auto* maker = new QLabel(tr("Copyright \u00a9 Brindlecap GmbH"), this);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // There is only an OK button, which closes the dialog through accept; Escape still reaches
  // QDialog's reject.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(version);
  text->addSpacing(8);
  text->addWidget(what);
  text->addWidget(ciphers);
  text->addSpacing(8);
  text->addWidget(maker);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(12);
  // Stretch factor 1 gives the text column all spare width, so the icon keeps its size.
  top->addLayout(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  // The width is fixed before the height is read from sizeHint, and with both fixed the dialog
  // cannot be resized.
  setFixedWidth(420);
  setFixedHeight(sizeHint().height());
}

// The dialog lives on the stack and is destroyed when exec returns; the hook is called before exec
// because exec blocks until the dialog closes.
void AboutDialog::Run(QWidget* owner) {
  AboutDialog dialog(owner);
  NotifyModalShown(&dialog);
  dialog.exec();
}

}  // namespace crv
