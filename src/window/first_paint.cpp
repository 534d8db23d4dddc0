/*
 * Runs a callback once after a window's first paint: an event filter notices the paint, queues the
 * callback on the event loop and then deletes itself.
 */
#include "window/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace window {

namespace {

class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget &window, std::function<void()> then)
        : QObject(&window), m_then(std::move(then)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        m_seen = true;
        watched->removeEventFilter(this);
        // The filter sees the paint before the window handles it, so the zero timer moves the
        // callback behind it. With `this` as context, a window destroyed earlier cancels the call.
        QTimer::singleShot(0, this, [this] {
            m_then();
            deleteLater();
        });
        return false;
    }

private:
    std::function<void()> m_then;
    bool m_seen = false;
};

} // namespace

void afterFirstPaint(QWidget &window, std::function<void()> then) {
    new FirstPaintWatch(window, std::move(then));
}

void reportFirstPaint(QWidget &window) {
    afterFirstPaint(window, [] {
        std::fputs("first paint\n", stderr);
        std::fflush(stderr);
    });
}

} // namespace window
