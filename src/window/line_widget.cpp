/*
 * Paints one diagonal across the widget's full size, in its palette's text colour.
 */
#include "window/line_widget.h"

#include <QPainter>

namespace window {

void LineWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(width() - 1, 0, 0, height() - 1);
}

} // namespace window
