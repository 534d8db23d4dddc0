#pragma once

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QString;

// Puts new text into a box that is renewed at every poll, repainting only where the pixels
// change. A new reading, count or reply mostly differs from the last in a few characters, yet
// the widget repaints all of its text (the receive box its whole viewport), and blending the
// glyphs' edges is the largest part of painting the window. Where the new text has as many
// characters as the old and the same width, the unchanged characters stay where they were:
// only the span of the changed ones, with their ink's overhang, is repainted, which gives the
// pixels a whole repaint would. Anything else (another length, a focused box, a selection, a
// text wider than its box) is renewed as before.
namespace window {

void renewText(QLineEdit &box, const QString &text);
void renewText(QLabel &label, const QString &text);
// The receive box stays one editable document: a one-line text is edited in place, the
// differing middle replaced, so its layout takes the change as one line's.
void renewText(QPlainTextEdit &box, const QString &text);

} // namespace window
