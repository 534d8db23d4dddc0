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

QFont defaultFont() {
    QFont font(kSongTi);
    font.setPointSizeF(9);
    return font;
}

QFont valueFont() {
    QFont font(kSongTi);
    font.setPointSizeF(36);
    return font;
}

QFont unitFont() {
    QFont font(kPerpetua);
    font.setPointSizeF(18);
    font.setWeight(QFont::Light);
    return font;
}

QFont buttonFont() {
    QFont font(kSongTi);
    font.setPointSizeF(14.25);
    font.setBold(true);
    return font;
}

} // namespace window
