/*
 * Runs each message in a modal box that blocks the caller until it closes.
 */
#include "window/message_boxes.h"

#include <QMessageBox>

namespace window {

namespace {
const QString kDefaultTitle = QStringLiteral("RX4418K");
}

void MessageBoxes::show(const QString &text, const QString &title, window::MessageIcon icon) {
    QMessageBox box(icon == window::MessageIcon::Warning ? QMessageBox::Warning
                                                         : QMessageBox::NoIcon,
                    title.isEmpty() ? kDefaultTitle : title, text, QMessageBox::Ok, m_parent);
    // Counted, not flagged: if a second box opens from the nested loop and closes, isShowing()
    // stays true for the first.
    ++m_showing;
    box.exec();
    --m_showing;
}

} // namespace window
