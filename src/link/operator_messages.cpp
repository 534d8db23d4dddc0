#include "link/operator_messages.h"

#include <QMessageBox>

namespace seriallink {

namespace {
const QString kDefaultTitle = QStringLiteral("RX4418K");
}

OperatorMessages::~OperatorMessages() = default;

void MessageBoxes::show(const QString &text, const QString &title, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title.isEmpty() ? kDefaultTitle : title, text, QMessageBox::Ok, m_parent);
    ++m_showing;
    box.exec();
    --m_showing;
}

} // namespace seriallink
