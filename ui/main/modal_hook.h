// A hook for tests: each modal window of the program (login dialogs, message boxes, About) is
// handed to it once its own event loop runs, so a test can answer it without sleeping.
#pragma once
#include <QWidget>
#include <functional>

namespace crv {

using ModalHook = std::function<void(QWidget*)>;

// Sets the hook (an empty one removes it).
void SetModalHook(ModalHook hook);

// Called by a modal window just before it waits for its answer: queues a call of the hook with
// window, which runs inside the window's event loop.
void NotifyModalShown(QWidget* window);

}  // namespace crv
