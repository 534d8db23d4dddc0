#pragma once

#include <functional>

class QWidget;

namespace window {

// Runs `then` once, when the first paint of the window has gone to the screen (the window
// paints itself first and its controls after; `then` runs once that whole pass, the flush to
// the screen included, is over). Work that nothing on the first screen needs waits for it.
void afterFirstPaint(QWidget &window, std::function<void()> then);

// Writes "first paint" on standard error once, when the first paint of the window has gone
// to the screen. Start-up is timed by it: from the process start to that line.
void reportFirstPaint(QWidget &window);

} // namespace window
