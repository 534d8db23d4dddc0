// The boxes renewed at every poll repaint only the characters that changed: what the screen
// shows afterwards must be what the window paints afresh, for changes that keep the text's
// width (repainted narrowly) and for those that do not (repainted whole, as before).
#include "screen_images.h"
#include "window/control_names.h"
#include "window/main_window.h"
#include "window/text_renewal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTest>

namespace {

using testsupport::freshImage;
using testsupport::onScreenImage;

// The area a widget was asked to paint since the last clear.
class PaintedArea final : public QObject {
public:
    // The filter sees only events of this very widget, not those of its children, so the caller
    // has to pass the widget that really gets the paint events.
    explicit PaintedArea(QWidget &widget) { widget.installEventFilter(this); }
    QRegion area;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // Regions of several paint events are united, so two narrow repaints at opposite ends of a
        // box count as one wide area.
        if (event->type() == QEvent::Paint)
            area += static_cast<QPaintEvent *>(event)->region();
        // Passes the event on, so the widget still paints itself and the screen can be compared
        // afterwards.
        return false;
    }
};

} // namespace

// Each row opens a window of its own, so no text, focus or pending repaint is left over from the
// row before.
class TestTextRenewal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenShowsTheNewText_data();
    void screenShowsTheNewText();
};

void TestTextRenewal::screenShowsTheNewText_data() {
    QTest::addColumn<QString>("box"); // "value", "counter" or "receive"
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("narrow"); // repainted narrower than the whole box

    QTest::newRow("value, last digits") << "value"
                                        << "1234"
                                        << "1250" << false << true;
    QTest::newRow("value, first digit") << "value"
                                        << "1234"
                                        << "9234" << false << true;
    // Every character changes and the row still counts as narrow: the measure is the width of the
    // whole box, which is wider than four digits.
    QTest::newRow("value, every digit") << "value"
                                        << "1234"
                                        << "5678" << false << true;
    // One digit less changes the width of the text, so a repaint of single characters would not
    // do.
    QTest::newRow("value, fewer digits") << "value"
                                         << "1250"
                                         << "987" << false << false;
    QTest::newRow("value, more digits") << "value"
                                        << "987"
                                        << "65535" << false << false;
    QTest::newRow("value, hundredths") << "value"
                                       << "12.34"
                                       << "12.89" << false << true;
    // Only the last digit changes and the length stays at nine, yet the whole box is expected: the
    // text is scrolled, so its characters are not where an unscrolled text would have them.
    QTest::newRow("value, scrolled in its box") << "value"
                                                << "123456789"
                                                << "123456780" << false << false;
    // The same texts as in the first row; the focus alone makes the difference between a narrow
    // and a whole repaint.
    QTest::newRow("value, focused") << "value"
                                    << "1234"
                                    << "1250" << true << false;
    QTest::newRow("counter, last digit") << "counter"
                                         << "41"
                                         << "42" << false << true;
    // The carry changes all three digits but not their number, so this is still narrow, unlike 9
    // to 10 below.
    QTest::newRow("counter, carried") << "counter"
                                      << "199"
                                      << "200" << false << true;
    QTest::newRow("counter, one more digit") << "counter"
                                             << "9"
                                             << "10" << false << false;
    QTest::newRow("receive, reply") << "receive"
                                    << " 01 03 02 00 2A 39 9B"
                                    << " 01 03 02 04 D2 B9 E7" << false << true;
    QTest::newRow("receive, first byte") << "receive"
                                         << " 01 03 02 00 2A 39 9B"
                                         << " 11 03 02 00 2A 39 9B" << false << true;
    QTest::newRow("receive, shorter") << "receive"
                                      << " 01 03 02 00 2A 39 9B"
                                      << " 01 83 02 C0 F1" << false << false;
    QTest::newRow("receive, emptied") << "receive"
                                      << " 01 03 02 00 2A 39 9B"
                                      << "" << false << false;
    QTest::newRow("receive, filled") << "receive"
                                     << ""
                                     << " 01 03 02 00 2A 39 9B" << false << false;
    // The same bytes with a break after the second: the characters behind it move to another line,
    // so the whole width is due. The next row checks the way back.
    QTest::newRow("receive, two lines") << "receive"
                                        << " 01 03 02 00 2A 39 9B"
                                        << " 01 03\n 02 00 2A 39 9B" << false << false;
    QTest::newRow("receive, from two lines") << "receive"
                                             << " 01 03\n 02 00 2A 39 9B"
                                             << " 01 03 02 00 2A 39 9B" << false << false;
    // Eight times 21 characters are 168 on one line, which the box has to wrap, though the text
    // has no line break of its own.
    QTest::newRow("receive, wrapped")
        << "receive"
        << " 01 03 02 00 2A 39 9B" << QString(" 01 03 02 00 2A 39 9B").repeated(8) << false
        << false;
    QTest::newRow("receive, focused") << "receive"
                                      << " 01 03 02 00 2A 39 9B"
                                      << " 01 03 02 04 D2 B9 E7" << true << false;
}

void TestTextRenewal::screenShowsTheNewText() {
    QFETCH(QString, box);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, focused);
    QFETCH(bool, narrow);

    window::MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The focus only takes effect in the active window, which the focused rows depend on.
    w.activateWindow();
    auto *value = w.control<QLineEdit>(window::names::valueBox(0));
    auto *counter = w.control<QLabel>(window::names::kPollCounter);
    auto *receive = w.control<QPlainTextEdit>(window::names::kReceiveBox);
    // A QPlainTextEdit paints its text on its viewport, so the area has to be watched and measured
    // there and not on the edit itself.
    QWidget *changed = box == u"value"     ? static_cast<QWidget *>(value)
                       : box == u"counter" ? static_cast<QWidget *>(counter)
                                           : receive->viewport();
    const auto renew = [&](const QString &text) {
        if (box == u"value")
            window::renewText(*value, text);
        else if (box == u"counter")
            window::renewText(*counter, text);
        else
            window::renewText(*receive, text);
    };
    const auto shown = [&] {
        return box == u"value"     ? value->text()
               : box == u"counter" ? counter->text()
                                   : receive->toPlainText();
    };

    renew(before);
    if (focused)
        (box == u"value" ? static_cast<QWidget *>(value) : receive)->setFocus();
    // Waits until the repaints for the first text and the focus are done. Any still pending would
    // be counted in the area below and make a narrow repaint look wide.
    QTRY_VERIFY(freshImage(w) == onScreenImage(w));
    // Installed only now, so that it records nothing but the repaint caused by the second text.
    PaintedArea painted(*changed);
    renew(after);
    QCOMPARE(shown(), after);
    const QImage screen = onScreenImage(w); // the window's own repaint done
    const QRegion area = painted.area;      // before the grab paints the window anew
    // Without this check a repaint that never came would pass as narrow, since an empty region has
    // a width of 0.
    QVERIFY(!area.isEmpty());
    // The main check: pixels left over from the old text, or new ones not painted, would differ
    // from a window painted as a whole.
    QVERIFY(screen == freshImage(w));
    // Only widths are compared, so a narrow row may repaint the full height of the box.
    if (narrow)
        QVERIFY2(area.boundingRect().width() < changed->width(),
                 qPrintable(QStringLiteral("painted %1 of %2 pixels' width")
                                .arg(area.boundingRect().width())
                                .arg(changed->width())));
    else
        QCOMPARE(area.boundingRect().width(), changed->width());
}

// Needs the full widget application, as the test shows real windows and reads their pixels.
QTEST_MAIN(TestTextRenewal)
#include "tst_text_renewal.moc"
