// The test hook for modal windows.
#include "modal_hook.h"

#include <QPointer>
#include <QTimer>

namespace crv {

namespace {
ModalHook& Hook() {
  static ModalHook hook;
  return hook;
}
}  // namespace

void SetModalHook(ModalHook hook) {
  Hook() = std::move(hook);
}

void NotifyModalShown(QWidget* window) {
  if (!Hook()) return;
  QPointer<QWidget> guarded(window);
  QTimer::singleShot(0, window, [guarded] {
    ModalHook hook = Hook();  // a copy: the hook may replace itself
    if (guarded && hook) hook(guarded);
  });
}

}  // namespace crv
