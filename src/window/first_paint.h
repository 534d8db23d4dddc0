#pragma once

class QWidget;

namespace window {

// Writes "first paint" on standard error once, when the first paint of the window has gone
// to the screen. Start-up is timed by it: from the process start to that line.
void reportFirstPaint(QWidget &window);

} // namespace window
