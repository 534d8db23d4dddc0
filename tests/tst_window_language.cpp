#include "fake_serial_component.h"
#include "harness.h"
#include "language/language.h"
#include "scoped_env.h"
#include "window/control_names.h"
#include "window/control_table.h"
#include "window/journal_window.h"
#include "window/main_window.h"
#include "window/trend_window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

// The window in each language: every text fits its control, Chinese stays as it is under a
// Chinese or a C locale, and under an English one nothing Chinese is left.
class TestWindowLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void chineseStaysAsItIs_data();
    void chineseStaysAsItIs();
    void englishLocaleLeavesNoChinese();
};

namespace {

// LANG for as long as it lives, with LC_ALL and LC_MESSAGES out of the way.
class ScopedLang {
public:
    explicit ScopedLang(const QByteArray &lang)
        : m_all("LC_ALL", {}), m_messages("LC_MESSAGES", {}), m_lang("LANG", lang) {
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
    }

private:
    testsupport::ScopedEnv m_all, m_messages, m_lang;
};

bool hasChinese(const QString &text) {
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return text.contains(chinese);
}

// Where a label's words stand: runs of two blanks or more part them (the address sentence
// has its boxes over such a run), in the label's parent's coordinates.
QList<QRect> wordRects(const QLabel *label) {
    const QFontMetrics metrics = label->fontMetrics();
    const QString text = label->text();
    const int width = metrics.horizontalAdvance(text);
    const QRect area = label->geometry();
    const int left =
        area.left() + ((label->alignment() & Qt::AlignHCenter) ? (area.width() - width) / 2
                                                               : label->contentsMargins().left());
    QList<QRect> rects;
    static const QRegularExpression words(QStringLiteral("\\S+(?: \\S+)*"));
    for (const QRegularExpressionMatch &m : words.globalMatch(text)) {
        const int x = left + metrics.horizontalAdvance(text.left(m.capturedStart()));
        rects << QRect(x, area.top(), metrics.horizontalAdvance(m.captured()), area.height());
    }
    return rects;
}

// An empty label without a background of its own (lblDanWei(10) over "℃") covers nothing.
bool paintsNothing(const QWidget *w) {
    const auto *label = qobject_cast<const QLabel *>(w);
    return label && label->text().isEmpty() && label->pixmap().isNull() &&
           !label->autoFillBackground();
}

// Why a control's text does not fit, empty when it does.
QString misfit(QWidget *w) {
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        const int width = label->fontMetrics().horizontalAdvance(label->text());
        if (width > label->contentsRect().width())
            return QStringLiteral("%1 px wide in %2").arg(width).arg(label->contentsRect().width());
        // A control made after the label lies over it; none may cover a word.
        const QObjectList siblings = label->parent()->children();
        for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
            auto *above = qobject_cast<QWidget *>(siblings[i]);
            if (!above || above->isHidden() || paintsNothing(above))
                continue;
            for (const QRect &word : wordRects(label))
                if (word.intersects(above->geometry()))
                    return QStringLiteral("a word lies under ") + above->objectName();
        }
        return {};
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.rect = button->rect();
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int width = button->fontMetrics().horizontalAdvance(button->text());
        if (width > room.width())
            return QStringLiteral("%1 px wide in %2").arg(width).arg(room.width());
        return {};
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.rect = group->rect();
        option.subControls = QStyle::SC_GroupBoxLabel;
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        const int width = group->fontMetrics().horizontalAdvance(group->title());
        if (!group->rect().contains(title) || width > title.width())
            return QStringLiteral("title %1 px wide in %2").arg(width).arg(group->width());
        return {};
    }
    return {};
}

// Every text a window shows or says: the caption, each control's text, tooltip and
// accessible name, and the lists' entries and their tooltips.
QStringList everyText(QWidget &window) {
    QStringList texts{window.windowTitle()};
    for (QWidget *w : window.findChildren<QWidget *>()) {
        texts << testsupport::shownText(w) << w->toolTip() << w->accessibleName();
        if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i) << combo->itemData(i, Qt::ToolTipRole).toString();
    }
    return texts;
}

// The records' windows, the journal's on a folder, which it cannot read.
QStringList recordsWindowsTexts() {
    window::TrendWindow trend;
    QStringList texts = everyText(trend);
    static const QTemporaryDir folder;
    window::JournalWindow journal(folder.path());
    texts << everyText(journal);
    if (auto *table = journal.findChild<QTableWidget *>())
        for (int column = 0; column < table->columnCount(); ++column)
            texts << table->horizontalHeaderItem(column)->text();
    return texts;
}

} // namespace

void TestWindowLanguage::cleanup() {
    language::install({});
}

void TestWindowLanguage::textsFitTheirControls_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

void TestWindowLanguage::textsFitTheirControls() {
    QFETCH(QString, code);
    language::install(code);
    window::MainWindow window;
    QStringList misfits;
    int checked = 0;
    for (const window::ControlRow &row : window::controlTable()) {
        QWidget *w = window.control(QString::fromLatin1(row.name));
        QVERIFY2(w, row.name);
        if (!row.text || (!qobject_cast<QLabel *>(w) && !qobject_cast<QPushButton *>(w) &&
                          !qobject_cast<QGroupBox *>(w)))
            continue;
        ++checked;
        if (const QString why = misfit(w); !why.isEmpty())
            misfits << QStringLiteral("%1 \"%2\": %3")
                           .arg(QLatin1String(row.name), testsupport::shownText(w), why);
    }
    QVERIFY(checked > 40);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
}

void TestWindowLanguage::chineseStaysAsItIs_data() {
    QTest::addColumn<QByteArray>("lang");
    QTest::newRow("zh_CN.UTF-8") << QByteArray("zh_CN.UTF-8");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8");
    QTest::newRow("POSIX") << QByteArray("POSIX");
    QTest::newRow("de_DE.UTF-8") << QByteArray("de_DE.UTF-8");
}

// Against the window with no translation at all, the texts as they are written.
void TestWindowLanguage::chineseStaysAsItIs() {
    QFETCH(QByteArray, lang);
    QStringList written;
    {
        window::MainWindow window;
        written = everyText(window) + recordsWindowsTexts();
    }
    QVERIFY(written.filter(QStringLiteral("单次")).size() > 0);
    const ScopedLang locale(lang);
    const QString chosen = language::choose(language::Audience::Window);
    QCOMPARE(chosen, QStringLiteral("zh"));
    language::install(chosen);
    window::MainWindow window;
    QCOMPARE(everyText(window) + recordsWindowsTexts(), written);
}

// The window, its start-up message, a refused request's message, the light's tooltip and
// the records' windows.
void TestWindowLanguage::englishLocaleLeavesNoChinese() {
    const ScopedLang locale("en_US.UTF-8");
    const QString chosen = language::choose(language::Audience::Window);
    QCOMPARE(chosen, QStringLiteral("en"));
    language::install(chosen);
    testsupport::FakeTool tool;
    tool.h.session.start(); // no settings file yet: the start-up message
    tool.h.setText(window::names::kStationField, QStringLiteral("x"));
    tool.h.click(window::names::kQueryButton); // refused: the station is not a number
    tool.h.setText(window::names::kStationField, QStringLiteral("1"));
    tool.h.click(window::names::kQueryButton); // the port is closed
    QCOMPARE(tool.h.messages.shown.size(), 3);
    QStringList texts = everyText(tool.h.window());
    for (const testsupport::ShownMessage &m : tool.h.messages.shown)
        texts << m.text << m.title;
    texts << recordsWindowsTexts();
    QVERIFY(texts.contains(QStringLiteral("Once")));
    QStringList chinese;
    for (const QString &text : texts)
        if (hasChinese(text))
            chinese << text;
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QStringLiteral(" | "))));
}

QTEST_MAIN(TestWindowLanguage)
#include "tst_window_language.moc"
