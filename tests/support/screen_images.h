#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testsupport {

// The window as the screen shows it: the offscreen platform's copy of what was flushed, the
// window's own repaints done.
inline QImage onScreenImage(QWidget &window) {
    QCoreApplication::processEvents();
    const QPixmap pixmap = window.screen()->grabWindow(window.winId());
    return pixmap.toImage()
        .copy(QRect(QPoint(0, 0), window.size() * window.devicePixelRatio()))
        .convertToFormat(QImage::Format_RGB32);
}

// The window painted afresh, whatever the screen holds.
inline QImage freshImage(QWidget &window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace testsupport
