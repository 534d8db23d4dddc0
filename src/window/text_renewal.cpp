#include "window/text_renewal.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace window {

namespace {

// Rounding of the widgets' own text placement, and the antialiased edge of a glyph's ink.
constexpr int kSlack = 3;

// Where two texts differ: from `first`, `oldCount` characters of the old text became
// `newCount` of the new; what comes before and after is the same in both.
struct Change {
    qsizetype first = 0;
    qsizetype oldCount = 0;
    qsizetype newCount = 0;
};

Change changeBetween(QStringView old, QStringView text) {
    const qsizetype shorter = std::min(old.size(), text.size());
    qsizetype first = 0;
    while (first < shorter && old[first] == text[first])
        ++first;
    while (first > 0 && text[first - 1].isHighSurrogate()) // a character is not split
        --first;
    qsizetype same = 0; // at the end
    while (same < shorter - first && old[old.size() - 1 - same] == text[text.size() - 1 - same])
        ++same;
    while (same > 0 && text[text.size() - same].isLowSurrogate())
        --same;
    return {first, old.size() - first - same, text.size() - first - same};
}

// Text laid out the same whatever surrounds each character: no right-to-left script, none
// that shapes its letters together (digits, hex, Latin).
bool simpleText(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x0590; });
}

// A font's advances and the reach of its ink beyond them, by character. Each look asks the
// font engine for the glyph (hundreds of instructions, a glyph load for the bearings); for
// the window's few fonts the Latin characters' are kept once looked up.
class CharMetrics {
public:
    explicit CharMetrics(const QFont &font) : m_metrics(font), m_known(knownFor(font)) {}

    qreal advance(QChar c) {
        return c.unicode() < kKept
                   ? kept(m_known.advance[c.unicode()], [&] { return measureAdvance(c); })
                   : measureAdvance(c);
    }
    // How far the ink reaches beyond the advance, on the side it reaches further.
    qreal overhang(QChar c) {
        return c.unicode() < kKept
                   ? kept(m_known.overhang[c.unicode()], [&] { return measureOverhang(c); })
                   : measureOverhang(c);
    }
    qreal width(QStringView text) {
        qreal width = 0;
        for (QChar c : text)
            width += advance(c);
        return width;
    }

private:
    static constexpr char16_t kKept = 128;
    struct Known {
        QFont font;
        std::array<qreal, kKept> advance;
        std::array<qreal, kKept> overhang;
    };

    static Known &knownFor(const QFont &font) {
        static std::vector<std::unique_ptr<Known>> known;
        for (const auto &k : known)
            if (k->font == font)
                return *k;
        if (known.size() >= 8) // fonts changed by hand: start over
            known.clear();
        auto &k = *known.emplace_back(std::make_unique<Known>(Known{font, {}, {}}));
        k.advance.fill(-1);
        k.overhang.fill(-1);
        return k;
    }
    template <typename Measure> static qreal kept(qreal &value, Measure measure) {
        if (value < 0)
            value = measure();
        return value;
    }
    qreal measureAdvance(QChar c) const { return m_metrics.horizontalAdvance(c); }
    qreal measureOverhang(QChar c) const {
        return std::max({0.0, -m_metrics.leftBearing(c), -m_metrics.rightBearing(c)});
    }

    QFontMetricsF m_metrics;
    Known &m_known;
};

// Columns, from the left edge of a one-line text, that the change covers in the old text or
// the new: the changed characters' advances and any ink beyond them. Empty where the change
// moves the characters after it (the widths differ).
struct Columns {
    qreal left = 0;
    qreal right = 0;
};

std::optional<Columns> changedColumns(CharMetrics &metrics, const QString &old, const QString &text,
                                      const Change &change) {
    if (!simpleText(old) || !simpleText(text))
        return std::nullopt;
    const QStringView before = QStringView(old).mid(change.first, change.oldCount);
    const QStringView after = QStringView(text).mid(change.first, change.newCount);
    const qreal width = metrics.width(after);
    if (width != metrics.width(before))
        return std::nullopt;
    const qreal left = metrics.width(QStringView(text).first(change.first));
    qreal overhang = 0;
    for (QStringView changed : {before, after})
        for (QChar c : changed)
            overhang = std::max(overhang, metrics.overhang(c));
    return Columns{left - overhang, left + width + overhang};
}

// The same for a text centred in `width` pixels, measured from the left edge of that width.
std::optional<Columns> changedCentredColumns(const QFont &font, const QString &old,
                                             const QString &text, int width) {
    if (old.size() != text.size())
        return std::nullopt;
    CharMetrics metrics(font);
    const qreal textWidth = metrics.width(text);
    if (textWidth + 2 * kSlack > width)
        return std::nullopt;
    auto columns = changedColumns(metrics, old, text, changeBetween(old, text));
    if (!columns)
        return std::nullopt;
    const qreal indent = (width - textWidth) / 2;
    return Columns{indent + columns->left, indent + columns->right};
}

QRect columnsRect(const Columns &columns, int left, int height) {
    const int from = left + int(std::floor(columns.left)) - kSlack;
    const int to = left + int(std::ceil(columns.right)) + kSlack;
    return QRect(from, 0, to - from, height);
}

// Sets the text with the widget's own repaint held back, and repaints `area` in its place.
template <typename Widget> void setTextRepainting(Widget &widget, const QString &text, QRect area) {
    widget.setAttribute(Qt::WA_UpdatesDisabled, true);
    widget.setText(text);
    widget.setAttribute(Qt::WA_UpdatesDisabled, false);
    widget.update(area);
}

bool plainLabel(const QLabel &label, const QString &text) {
    // A label's links are followed with the mouse by default; only a selection is drawn.
    constexpr Qt::TextInteractionFlags kDrawn =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    if (label.wordWrap() || (label.textInteractionFlags() & kDrawn))
        return false;
    return label.textFormat() == Qt::PlainText ||
           (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()) &&
            !Qt::mightBeRichText(text));
}

// The receive box's whole text replaced, where it has more than one line. Editing the
// document costs about half of setPlainText(), which rebuilds it; the box keeps no undo
// history, so nothing grows with every reply.
void replaceAll(QTextDocument &document, const QString &text) {
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(document.characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
}

bool oneLine(const QString &text) {
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            return false;
    }
    return true;
}

} // namespace

// A line edit places its text by how it scrolled it when last painted and by where its cursor
// is: with the cursor at the end before and after, a text of the same width stays where it
// was, and the cursor's place gives where its text ends. Only a text scrolled against an edge
// of the box (its start or its end at the left) may be scrolled again by the next paint; one
// clear of both edges is where that paint leaves it.
void renewText(QLineEdit &box, const QString &text) {
    const QString old = box.text();
    if (old == text)
        return;
    const bool plain = !box.hasFocus() && !box.hasSelectedText() &&
                       box.echoMode() == QLineEdit::Normal && box.inputMask().isEmpty() &&
                       box.cursorPosition() == old.size() && old.size() == text.size() &&
                       !box.isRightToLeft();
    CharMetrics metrics(box.font());
    const auto columns =
        plain ? changedColumns(metrics, old, text, changeBetween(old, text)) : std::nullopt;
    if (!columns) {
        box.setText(text);
        return;
    }
    // The text goes in first and its place is asked for after: the cursor stays at the end
    // of a text of the same width, and the box has not scrolled it since its last paint, so
    // the place is the same, and the value is in its box a few thousand instructions sooner.
    box.setAttribute(Qt::WA_UpdatesDisabled, true);
    box.setText(text);
    box.setAttribute(Qt::WA_UpdatesDisabled, false);
    const qreal textRight = box.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const qreal textLeft = textRight - metrics.width(text);
    constexpr int kClear = 8; // beyond the frame and the margin inside it
    if (textLeft < kClear || textRight > box.width() - kClear) {
        box.update(); // the next paint may scroll it: all of it is painted again
        return;
    }
    box.update(columnsRect(*columns, int(std::floor(textLeft)), box.height()));
}

void renewText(QLabel &label, const QString &text) {
    const QString old = label.text();
    if (old == text)
        return;
    const QRect contents = label.contentsRect().marginsRemoved(
        QMargins(label.margin(), label.margin(), label.margin(), label.margin()));
    const bool plain = plainLabel(label, text) &&
                       (label.alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter;
    const auto columns =
        plain ? changedCentredColumns(label.font(), old, text, contents.width()) : std::nullopt;
    if (!columns) {
        label.setText(text);
        return;
    }
    setTextRepainting(label, text, columnsRect(*columns, contents.left(), label.height()));
}

void renewText(QPlainTextEdit &box, const QString &text) {
    QTextDocument &document = *box.document();
    if (document.toPlainText() == text)
        return;
    const QTextBlock block = document.firstBlock();
    if (document.blockCount() != 1 || !oneLine(text) || !oneLine(block.text())) {
        replaceAll(document, text);
        return;
    }
    const QString old = block.text();
    const Change change = changeBetween(old, text);
    // Edited in place, the change stays inside the line: the layout repaints that line alone,
    // where a replacement of the whole block repaints the whole viewport. Inside an edit
    // block the document is laid out once, at the end, and the cursor not at every step.
    const auto editInPlace = [&] {
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        cursor.setPosition(int(change.first));
        cursor.setPosition(int(change.first + change.oldCount), QTextCursor::KeepAnchor);
        if (change.newCount > 0)
            cursor.insertText(text.mid(change.first, change.newCount));
        else
            cursor.removeSelectedText();
        cursor.endEditBlock();
    };
    // A line laid out once and not scrolled sideways, with no cursor or selection drawn in it,
    // keeps its place when the change takes the same width: only the change is repainted.
    const bool plain = !box.hasFocus() && !box.textCursor().hasSelection() &&
                       box.horizontalScrollBar()->value() == 0 &&
                       box.layoutDirection() == Qt::LeftToRight &&
                       !(document.defaultTextOption().alignment() &
                         (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) &&
                       block.layout()->lineCount() == 1;
    CharMetrics metrics(document.defaultFont());
    const auto columns = plain ? changedColumns(metrics, old, text, change) : std::nullopt;
    if (!columns) {
        editInPlace();
        return;
    }
    // Where the line starts, read before the edit lays it out anew.
    const qreal lineLeft = block.layout()->position().x() + block.layout()->lineAt(0).x();
    QWidget &viewport = *box.viewport();
    viewport.setAttribute(Qt::WA_UpdatesDisabled, true);
    editInPlace();
    viewport.setAttribute(Qt::WA_UpdatesDisabled, false);
    viewport.update(columnsRect(*columns, int(std::floor(lineLeft)), viewport.height()));
}

} // namespace window
