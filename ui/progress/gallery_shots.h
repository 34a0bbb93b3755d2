// Pictures of the run windows for the gallery: the three progress pages and every question.
#pragma once
#include <QString>

namespace crv {

// Saves progress-encryption.png, progress-decryption.png, progress-wipe.png (sample runs under
// way or ended) and question-replace.png, question-overwrite.png, question-output.png,
// question-wipe.png, question-cancel.png, question-create-folder.png, question-key-confirm.png
// into folder. Needs a QApplication; runs real workers on scratch files in a temporary folder.
void SaveRunWindowShots(const QString& folder);

}  // namespace crv
