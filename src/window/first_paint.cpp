#include "window/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace window {

namespace {

class FirstPaintReport final : public QObject {
public:
    explicit FirstPaintReport(QWidget &window) : QObject(&window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        m_seen = true;
        // The window paints itself first and its controls after; the line goes out once the
        // whole pass, the flush to the screen included, is over.
        QTimer::singleShot(0, this, [this, watched] {
            std::fputs("first paint\n", stderr);
            std::fflush(stderr);
            watched->removeEventFilter(this);
        });
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

void reportFirstPaint(QWidget &window) {
    new FirstPaintReport(window);
}

} // namespace window
