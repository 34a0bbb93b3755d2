// Texts of the desktop windows by number: the string table's entries, and the interface's own
// texts (1898 and 2700 up) until they join the one table.
#pragma once
#include <QString>

namespace crv {

// The text of string id as a QString: the string table's entry when it has one, else the
// interface's own; an empty string for an unknown number.
QString UiText(unsigned id);

// The program's version as the version line shows it: "1.0.0001" (version, then the build
// number in at least four digits).
QString VersionText();
// The version line of the program log: "Corvid 98, Version: 1.0.0001".
QString VersionLine();

// Numbers of the interface's own texts.
enum UiTextId : unsigned {
  kTextVersionLine = 1898,   // "%s, Version: %s.%04ld"
  kTextNotAvailable = 2700,  // tool tip of a button whose window this version lacks
  kTextNoInternet = 2701,    // tool tip of "&Updates from Internet"
};

}  // namespace crv
