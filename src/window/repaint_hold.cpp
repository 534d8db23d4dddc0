#include "window/repaint_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace window {

RepaintHold::RepaintHold(QWidget &window, std::chrono::milliseconds limit) : m_window(window) {
    m_limit.setSingleShot(true);
    m_limit.setTimerType(Qt::PreciseTimer);
    m_limit.setInterval(limit);
    connect(&m_limit, &QTimer::timeout, this, &RepaintHold::release);
    m_window.installEventFilter(this);
}

void RepaintHold::hold() {
    m_holding = true;
    m_limit.start();
}

void RepaintHold::release() {
    m_limit.stop();
    m_holding = false;
    if (m_beforeRelease)
        m_beforeRelease();
    if (!m_repaintDue)
        return;
    m_repaintDue = false;
    // The window's own request was taken in; Qt sends no second one while the first is
    // outstanding, so this one stands for it.
    QCoreApplication::postEvent(&m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool RepaintHold::eventFilter(QObject *watched, QEvent *event) {
    if (m_holding && watched == &m_window && event->type() == QEvent::UpdateRequest) {
        m_repaintDue = true;
        return true;
    }
    return false;
}

} // namespace window
