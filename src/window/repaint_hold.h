#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QWidget;

namespace window {

// Holds back the repaint of a window while a request's reply is due, for a few milliseconds
// at most. A sensor on a short line answers within a fraction of a millisecond; painting what
// the request changed first would make its reply wait, and paint the window twice for one
// exchange. What the request and the reply change is painted together, once. On a slow line
// the limit runs out long before the reply and the request is painted as before; either way
// no one can see the difference on screen.
class RepaintHold final : public QObject {
public:
    static constexpr std::chrono::milliseconds kLimit{4};

    explicit RepaintHold(QWidget &window, std::chrono::milliseconds limit = kLimit);

    void hold();    // a request went out
    void release(); // its exchange ended, or the limit ran out
    bool holding() const { return m_holding; }
    // Runs at every release, before the window paints: what was kept back goes in then.
    void setBeforeRelease(std::function<void()> beforeRelease) {
        m_beforeRelease = std::move(beforeRelease);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    QTimer m_limit;
    std::function<void()> m_beforeRelease;
    bool m_holding = false;
    bool m_repaintDue = false;
};

} // namespace window
