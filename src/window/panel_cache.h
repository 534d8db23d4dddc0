#pragma once

#include <QPixmap>
#include <QProxyStyle>
#include <utility>
#include <vector>

class QLineEdit;

namespace window {

// The frame and background of a line edit whose text is renewed at every poll. The style
// draws that panel as an antialiased rounded outline, which costs more than the text inside
// it, and it never changes while only the text does. This style draws it once per look (size,
// state, colours), onto the flat background of the box's parent, and copies it from then on:
// the same pixels, and the box covers its whole rectangle, so the parent is not painted
// beneath it either. A box whose parent's background is not one flat colour when it is handed
// over is left to the application's style, as before; the window's parent frames never change
// theirs.
class PanelCacheStyle final : public QProxyStyle {
public:
    PanelCacheStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;

    // Hands the box to the style where its parent's background allows it; false where not.
    bool adopt(QLineEdit &box);

private:
    const QPixmap &panel(const QStyleOption &option, const QWidget &widget, QColor under) const;

    // What the panel's pixels depend on.
    struct Look {
        QSize size;
        int state = 0;
        qint64 palette = 0;
        int lineWidth = 0, midLineWidth = 0, features = 0;
        QRgb under = 0;
        qreal ratio = 1;
        bool operator==(const Look &) const = default;
    };
    mutable std::vector<std::pair<Look, QPixmap>> m_panels;
};

} // namespace window
