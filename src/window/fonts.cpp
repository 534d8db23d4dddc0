#include "window/fonts.h"

#include <QStringList>

namespace window {

namespace {
const QString kSongTi = QStringLiteral("宋体");
const QString kPerpetua = QStringLiteral("Perpetua Titling MT");
} // namespace

void installFontSubstitutes() {
    // SimSun's half-width blanks and Latin letters are what the window's label texts were
    // laid out with; the monospaced Noto CJK face keeps those widths.
    QFont::insertSubstitutions(kSongTi,
                               {QStringLiteral("SimSun"), QStringLiteral("Noto Sans Mono CJK SC"),
                                QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(kPerpetua,
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Serif"),
                                QStringLiteral("Noto Sans CJK SC")});
}

// The window's texts are Chinese, digits and hex: none needs OpenType shaping, and the
// monospaced face has no kerning, so they look the same without it. Shaping was the largest
// part of showing a reply (the receive box, the value box, the counters), redone for every
// reply.
QFont defaultFont() {
    QFont font(kSongTi);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(9);
    return font;
}

QFont valueFont() {
    QFont font(kSongTi);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(36);
    return font;
}

QFont unitFont() {
    QFont font(kPerpetua);
    font.setStyleStrategy(QFont::PreferDefault); // "LX" and "℃" stay kerned
    font.setPointSizeF(18);
    font.setWeight(QFont::Light);
    return font;
}

QFont buttonFont() {
    QFont font(kSongTi);
    font.setStyleStrategy(QFont::PreferDefault);
    font.setPointSizeF(14.25);
    font.setBold(true);
    return font;
}

} // namespace window
