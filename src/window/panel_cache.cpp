/*
 * Paints line edit panels from stored pixmaps. A box enters through adopt(), which gives it this
 * style only if its parent fills itself with one opaque colour. At each paint drawPrimitive()
 * tests that colour again and either copies the pixmap that panel() finds or renders, or passes
 * the call to the base style.
 */
#include "window/panel_cache.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>
#include <optional>

namespace window {

namespace {

// The colour a widget's parent paints everywhere, when it paints one flat colour.
std::optional<QColor> flatBackgroundUnder(const QWidget &widget) {
    const QWidget *parent = widget.parentWidget();
    if (!parent || !parent->autoFillBackground())
        return std::nullopt;
    const QBrush brush = parent->palette().brush(parent->backgroundRole());
    if (brush.style() != Qt::SolidPattern || !brush.isOpaque())
        return std::nullopt;
    return brush.color();
}

// Looks are few (a size, enabled or not, focused or not); a palette change makes a new one.
constexpr qsizetype kMostPanels = 16;

} // namespace

// Given a name, the proxy creates a base style of its own; given the application's style object,
// it would take ownership of it.
PanelCacheStyle::PanelCacheStyle() : QProxyStyle(QApplication::style()->name()) {}

bool PanelCacheStyle::adopt(QLineEdit &box) {
    if (!flatBackgroundUnder(box))
        return false;
    // setStyle() takes no ownership, so this style has to outlive the box.
    box.setStyle(this);
    box.setAttribute(Qt::WA_OpaquePaintEvent);
    return true;
}

void PanelCacheStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const {
    const std::optional<QColor> under =
        widget && element == PE_PanelLineEdit ? flatBackgroundUnder(*widget) : std::nullopt;
    // A painter that scales (a print, a grab at another ratio) gets the outline drawn anew.
    const bool copies = painter->transform().type() <= QTransform::TxTranslate;
    // panel() casts the option to a frame option unchecked, so other options have to be turned
    // away here.
    if (!under || !copies || !qstyleoption_cast<const QStyleOptionFrame *>(option)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->drawPixmap(option->rect.topLeft(), panel(*option, *widget, *under));
}

// The reference lasts only until the next call, which may clear or grow the vector.
const QPixmap &PanelCacheStyle::panel(const QStyleOption &option, const QWidget &widget,
                                      QColor under) const {
    const auto &frame = static_cast<const QStyleOptionFrame &>(option);
    const qreal ratio = widget.devicePixelRatioF();
    const Look look{option.rect.size(),
                    int(option.state),
                    option.palette.cacheKey(),
                    frame.lineWidth,
                    frame.midLineWidth,
                    int(frame.features),
                    under.rgba(),
                    ratio};
    for (const auto &[known, pixmap] : m_panels)
        if (known == look)
            return pixmap;
    // With 16 looks stored, a 17th empties the list and starts it again; looks still in use are
    // rendered anew at their next paint.
    if (qsizetype(m_panels.size()) >= kMostPanels)
        m_panels.clear();
    // Sized in device pixels: a 100 by 20 box at ratio 1.5 gets 150 by 30, while the painter below
    // still works in 100 by 20.
    QPixmap pixmap((QSizeF(option.rect.size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    // The corners outside the rounded outline keep this colour, as the parent paints nothing
    // there.
    pixmap.fill(under);
    QPainter painter(&pixmap);
    // The option's rectangle may start elsewhere in the widget, but the pixmap starts at 0,0.
    QStyleOptionFrame atOrigin = frame;
    atOrigin.rect.moveTopLeft({0, 0});
    QProxyStyle::drawPrimitive(PE_PanelLineEdit, &atOrigin, &painter, &widget);
    painter.end();
    return m_panels.emplace_back(look, pixmap).second;
}

} // namespace window
