#pragma once

#include <QWidget>

namespace window {

// A thin line from the top-right to the bottom-left corner: the slash between the counters.
class LineWidget final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace window
