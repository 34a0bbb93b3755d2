// The interface's texts from the string table, and the version line.
#include "ui_texts.h"

#include "status.h"
#include "string_table.h"

namespace crv {

QString UiText(unsigned id) {
  const char* text = LoadString(id);
  return text ? QString::fromUtf8(text) : QString();
}

QString VersionText() {
  return QString::fromUtf8(FormatMsg("%s.%04ld", {CRV_VERSION_TEXT, long(CRV_BUILD_NUMBER)}));
}

QString VersionLine() {
  return QString::fromUtf8(FormatMsg(UiText(kTextVersionLine).toStdString(),
                                     {"Corvid 98", CRV_VERSION_TEXT, long(CRV_BUILD_NUMBER)}));
}

}  // namespace crv
