// The interface's own texts, looked up by number beside the string table.
#include "ui_texts.h"

#include "status.h"
#include "string_table.h"

namespace crv {

namespace {
struct UiTextEntry {
  unsigned id;
  const char* text;
};

constexpr UiTextEntry kUiTexts[] = {
    {kTextVersionLine, "%s, Version: %s.%04ld"},
    {kTextNotAvailable, "Not available in this version"},
    {kTextNoInternet,
     "There is no internet interface in this version: updates cannot be fetched from here"},
};
}  // namespace

QString UiText(unsigned id) {
  if (const char* text = LoadString(id)) return QString::fromUtf8(text);
  for (const UiTextEntry& entry : kUiTexts)
    if (entry.id == id) return QString::fromUtf8(entry.text);
  return QString();
}

QString VersionText() {
  return QString::fromUtf8(FormatMsg("%s.%04ld", {CRV_VERSION_TEXT, long(CRV_BUILD_NUMBER)}));
}

QString VersionLine() {
  return QString::fromUtf8(FormatMsg(UiText(kTextVersionLine).toStdString(),
                                     {"Corvid 98", CRV_VERSION_TEXT, long(CRV_BUILD_NUMBER)}));
}

}  // namespace crv
