#include "window/status_light.h"

#include <QWidget>

namespace window {

StatusLight::StatusLight(QWidget &red, QWidget &yellow, QWidget &green) : m_front(&green) {
    for (QObject *child : green.parentWidget()->children())
        for (QWidget *lamp : {&red, &yellow, &green})
            m_front = child == lamp ? lamp : m_front;
    m_painted = m_front;
}

bool StatusLight::raise(QWidget &lamp) {
    if (&lamp == m_front)
        return false;
    // With its updates off, raise() restacks the lamp and marks nothing to repaint.
    lamp.setAttribute(Qt::WA_UpdatesDisabled, true);
    lamp.raise();
    lamp.setAttribute(Qt::WA_UpdatesDisabled, false);
    m_front = &lamp;
    return true;
}

// The lamps differ in size: the area of the one painted last and of the one now in front.
void StatusLight::paint() {
    if (m_front == m_painted)
        return;
    const QRect area = m_front->geometry().united(m_painted->geometry());
    m_painted = m_front;
    m_front->parentWidget()->update(area);
}

} // namespace window
