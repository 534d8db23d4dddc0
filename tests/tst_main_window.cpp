/*
 * Drives the main window with clicks, keys and scripted replies, then reads back its control
 * texts, tooltips, messages and the frames it sent. Most tests use the fake serial component that
 * init() builds anew for each test and data row; the tests about devices build their own tool over
 * a pseudo-terminal or a missing device. A reply test runs in a fixed order: open the port, click,
 * deliver the reply bytes, look at the boxes. The helpers on top count paint events and work out
 * where a control can really be seen, so overlap and repainting can be tested by numbers.
 */
#include "codec/frame.h"
#include "fake_serial_component.h"
#include "harness.h"
#include "link/comm_set.h"
#include "link/kept_ports.h"
#include "link/port_names.h"
#include "missing_device.h"
#include "pty_pair.h"
#include "window/control_table.h"
#include "window/port_summary.h"
#include "window/repaint_hold.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using testsupport::FakeSerialComponent;
using testsupport::Harness;

namespace {

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    // Counting starts here, so a test builds the counter after the first paint if it wants to
    // start from zero. Only events sent to this widget itself are seen, not those of its children.
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    // A running total that nothing resets: the tests expect 1 after the first new paint and 2
    // after the next.
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on; with true the widget would never paint and the test would
        // change what it measures.
        return false;
    }
};

// A window with one label, shown and painted once.
struct PaintedWindow {
    // Declared before the label, because members are built in this order and the label takes the
    // window as its parent. The parent also deletes the label, so the raw pointer needs no
    // cleanup.
    QWidget window;
    QLabel *label = new QLabel(QStringLiteral("before"), &window);
    // Stays false if the window system does not show the window in time. The tests check it
    // themselves, since a QVERIFY in the constructor would only leave the constructor and let the
    // test run on.
    bool exposed = false;
    PaintedWindow() {
        window.resize(200, 50);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        // Runs the paints still queued after the exposure, so that they are not counted later as
        // the effect of a text change.
        QCoreApplication::processEvents();
    }
};

// The class each kind of row of the control table is built as.
const char *className(window::Kind kind) {
    // The names are compared with inherits(), so a subclass passes too. Line only asks for a
    // QWidget, which every control satisfies; its place and look are what the test really checks
    // there.
    switch (kind) {
    case window::Kind::Group:
        return "QGroupBox";
    case window::Kind::Picture:
        return "QFrame";
    case window::Kind::Label:
    case window::Kind::Image:
        return "QLabel";
    case window::Kind::Text:
        return "QLineEdit";
    case window::Kind::MultiText:
        return "QPlainTextEdit";
    case window::Kind::Button:
        return "QPushButton";
    case window::Kind::Combo:
        return "QComboBox";
    case window::Kind::Line:
        return "QWidget";
    }
    // Reached only by a kind the switch does not know. No class has an empty name, so controls()
    // then fails for that row instead of passing by chance.
    return "";
}

// The controls an operator works with: they take the focus.
bool isInput(const QWidget *w) {
    // The casts also accept the line edit inside an editable combo box, which is no control of its
    // own. Callers drop it by asking that control(objectName()) gives back the same widget.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QPushButton *>(w);
}

// Where a control can be seen: its place, cut to what its container shows.
QRect visibleRect(const QWidget *w) {
    // Both rectangles are in the parent's coordinates. A control 50 wide at x 80 in a parent 100
    // wide keeps 20 of its width; one wholly outside gives an empty rectangle. Only the direct
    // parent cuts, and the widget must have one.
    return w->geometry() & QRect(QPoint(0, 0), w->parentWidget()->size());
}

// The same on the window, whose coordinates all controls share.
QRect onWindow(const QWidget *w) {
    // Moves the corner and keeps the size: a control at (5, 5) in a group at (10, 20) of the
    // window comes out at (15, 25). Without this, controls in different groups could seem to
    // overlap.
    const QRect seen = visibleRect(w);
    return {w->parentWidget()->mapTo(w->window(), seen.topLeft()), seen.size()};
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without it. init() and cleanup() run around each row as well, so rows
// share no window.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void visibleInputsDoNotOverlap();
    void windowItself();
    void lists();
    void tabOrder();
    void lampsStackAndRaise();
    void fontsRenderChinese();
    void accessibleNames();
    void eventTable_data();
    void eventTable();
    void typingIntoThePortListChoosesNothing();
    void repliesLandInTheirBoxes();
    void portListTooltipsFollowThePorts();
    void startUpChoosesTheStoredEntries();
    void rateListShowsTheRateInUse();
    void lightSaysWhyThePortDidNotOpen();
    void tooltipsNameThePortInUseWhateverIsTyped_data();
    void tooltipsNameThePortInUseWhateverIsTyped();
    void savedDeviceOfAVariableHoldsAtTheNextStart_data();
    void savedDeviceOfAVariableHoldsAtTheNextStart();
    void resizingMovesNothing();
    void textLooksTheSameUnshaped();
    void repaintWaitsForTheExchangeToEnd();
    void repaintHoldRunsOut();
    void unansweredRequestIsPainted();
    void receiveBoxTakesTheReplyOnce();

private:
    // Owns the component and the harness; comm and h only point into it and are valid from init()
    // until cleanup() resets it. Some tests declare locals named tool, comm or h, which hide these
    // members for the whole test.
    std::unique_ptr<testsupport::FakeTool> tool;
    FakeSerialComponent *comm = nullptr;
    Harness *h = nullptr;
};

// The port is left as the fake starts it. A test that sends needs openAsAfterStartUp() or
// forceOpen(true) first.
void TestMainWindow::init() {
    tool = std::make_unique<testsupport::FakeTool>();
    comm = &tool->comm;
    h = &tool->h;
    h->window().show();
}

void TestMainWindow::cleanup() {
    tool.reset();
    seriallink::setKeptPorts({}); // what a start-up read stays with its test
}

// Every row of the control table is a control of its kind, in its container, at its place,
// with its start text and look.
void TestMainWindow::controls_data() {
    QTest::addColumn<int>("index");
    // The row carries an index instead of the table entry, so the entry's type need not be known
    // to QVariant. The control's name becomes the row's tag and shows in a failure.
    for (std::size_t i = 0; i < window::controlTable().size(); ++i)
        QTest::newRow(window::controlTable()[i].name) << int(i);
}

void TestMainWindow::controls() {
    QFETCH(int, index);
    const window::ControlRow &row = window::controlTable()[std::size_t(index)];
    const QString name = QString::fromLatin1(row.name);
    QWidget *w = h->window().control(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->objectName(), name);
    QVERIFY2(w->inherits(className(row.kind)), w->metaObject()->className());
    const QString container = QString::fromLatin1(row.container);
    // An empty container in the table stands for the window itself, whose object name is frmMain.
    QCOMPARE(w->parentWidget()->objectName(),
             container.isEmpty() ? QStringLiteral("frmMain") : container);
    // Geometry is relative to the container, as the table's numbers are, and both sides go through
    // the same px() conversion.
    QCOMPARE(w->geometry(), QRect(window::px(row.x), window::px(row.y), window::px(row.width),
                                  window::px(row.height)));
    // A row may have no text at all, and an image row's text is not compared with what the control
    // shows.
    if (row.text && row.kind != window::Kind::Image)
        QCOMPARE(testsupport::shownText(w), QString::fromUtf8(row.text));
    // isVisibleTo() also counts hidden containers in between: a control without kHidden inside a
    // hidden group fails here.
    QCOMPARE(w->isVisibleTo(&h->window()), !(row.look & window::kHidden));
    const QPalette p = w->palette();
    if (row.look & window::kGreyBackground) {
        // A child widget fills its background with the Window colour only when autoFillBackground
        // is on, so the colour alone would prove nothing about what is seen.
        QVERIFY(w->autoFillBackground());
        QCOMPARE(p.color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    }
    if (row.look & window::kRedText)
        QCOMPARE(p.color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
    if (row.look & window::kBlackText)
        QCOMPARE(p.color(QPalette::WindowText), QColor(0x00, 0x00, 0x00));
    // Line edits are checked both ways, centred exactly when the table says so; labels below are
    // checked only when the table asks for centring.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        QCOMPARE(bool(line->alignment() & Qt::AlignHCenter), bool(row.look & window::kCentred));
    if (auto *label = qobject_cast<QLabel *>(w); label && (row.look & window::kCentred))
        QVERIFY(label->alignment() & Qt::AlignHCenter);
}

// No two inputs an operator sees cover each other, so a click always reaches the one aimed at.
void TestMainWindow::visibleInputsDoNotOverlap() {
    QList<QWidget *> inputs;
    for (QWidget *w : h->window().findChildren<QWidget *>()) {
        // Leaves out the inner line edits of combo boxes, hidden controls and those cut away
        // entirely by their container. None of them can take a click meant for another.
        if (isInput(w) && h->window().control(w->objectName()) == w &&
            w->isVisibleTo(&h->window()) && !visibleRect(w).isEmpty())
            inputs << w;
    }
    // Guards the loops below: were the filter to drop everything, no pair would be compared and
    // the test would pass empty.
    QVERIFY(inputs.size() > 20);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        // Starting at i + 1 compares each pair once and no control with itself: 21 inputs make 210
        // pairs.
        for (qsizetype j = i + 1; j < inputs.size(); ++j) {
            const QRect a = onWindow(inputs[i]), b = onWindow(inputs[j]);
            // Rectangles that merely touch do not intersect: one at x 0 with width 10 covers 0 to
            // 9, and its neighbour may start at 10.
            QVERIFY2(!a.intersects(b),
                     qPrintable(inputs[i]->objectName() + u' ' + inputs[j]->objectName()));
        }
    }
}

void TestMainWindow::windowItself() {
    {
        window::MainWindow &w = h->window();
        QCOMPARE(w.objectName(), QStringLiteral("frmMain"));
        QCOMPARE(w.size(), QSize(829, 581));
        // Only the beginning of the title is pinned; what follows the dash may change without
        // breaking the test.
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("RX4418K系列光照度传感器工具软件-")));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        QVERIFY(!w.windowIcon().isNull());
        // value(0) yields an invalid size if the icon has none, so an empty icon fails the
        // comparison instead of reading past the list.
        QCOMPARE(w.windowIcon().availableSizes().value(0), QSize(32, 32));
        auto *state = w.control<QPlainTextEdit>(QStringLiteral("txtState"));
        QCOMPARE(state->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(w.control(QStringLiteral("lblErrCounter"))->toolTip(), QStringLiteral("误码率"));
        QCOMPARE(w.control(QStringLiteral("lblCounter"))->toolTip(), QStringLiteral("测试统计"));
        for (const char *lamp : {"imgNotConnected", "ImgYellow", "imgConnected"})
            QCOMPARE(w.control(QString::fromLatin1(lamp))->toolTip(),
                     QStringLiteral("数据采集通讯状态指示"));
        QVERIFY(!h->timer2()->isActive());
    }
}

void TestMainWindow::lists() {
    auto *ports = h->window().control<QComboBox>(QStringLiteral("Combo1"));
    auto *rates = h->window().control<QComboBox>(QStringLiteral("Combo2"));
    QCOMPARE(ports->count(), 16);
    QCOMPARE(ports->itemText(0), QStringLiteral("COM1"));
    QCOMPARE(ports->itemText(15), QStringLiteral("COM16"));
    // Nothing is chosen until the start-up has run, which this test never calls; the rate list
    // below is at -1 for the same reason.
    QCOMPARE(ports->currentIndex(), -1);
    QVERIFY(ports->isEditable());
    QStringList rateTexts;
    for (int i = 0; i < rates->count(); ++i)
        rateTexts << rates->itemText(i);
    QCOMPARE(rateTexts, (QStringList{"4800", "9600", "14400", "19200"}));
    QCOMPARE(rates->currentIndex(), -1);
    // The ports present are looked at once the window has been painted.
    QTRY_COMPARE(ports->itemData(2, Qt::ToolTipRole).toString(),
                 window::portSummary(seriallink::portEntry(3)));
}

// The tooltips are read again whenever the list opens: a port named meanwhile shows, and the
// port that failed to open says why.
void TestMainWindow::portListTooltipsFollowThePorts() {
    auto *ports = h->window().control<QComboBox>(QStringLiteral("Combo1"));
    testsupport::ScopedEnv second("RX4418K_COM2", "/dev/rx4418k-plugged-later");
    // The list has not been opened since the variable was set, so its tooltip cannot know the
    // device yet. This shows that the later match comes from opening the list.
    QVERIFY(!ports->itemData(1, Qt::ToolTipRole).toString().contains(u"plugged-later"));
    // Port 2 is entry 1, as entries count from 0. The failure must then show on that entry alone,
    // which the last check confirms on entry 0.
    comm->setCommPort(2);
    comm->failure = QStringLiteral("/dev/rx4418k-plugged-later：设备不存在");
    ports->showPopup();
    // Read while the list is open: the tooltips have been refreshed by the time showPopup()
    // returns, with no wait for events.
    const QString tip = ports->itemData(1, Qt::ToolTipRole).toString();
    ports->hidePopup();
    QVERIFY2(tip.startsWith(QStringLiteral("/dev/rx4418k-plugged-later\n")), qPrintable(tip));
    QVERIFY2(tip.endsWith(QStringLiteral("上次打开失败：/dev/rx4418k-plugged-later：设备不存在")),
             qPrintable(tip));
    QVERIFY(!ports->itemData(0, Qt::ToolTipRole).toString().contains(u"上次打开失败"));
}

// Tab reaches every input an operator sees, in the window's own tab order.
void TestMainWindow::tabOrder() {
    QStringList order;
    // The table also names controls that are hidden; they are skipped, since Tab does not stop at
    // them.
    for (const char *name : window::tabOrder()) {
        if (h->window().control(QString::fromLatin1(name))->isVisibleTo(&h->window()))
            order << QString::fromLatin1(name);
    }
    QWidget *first = h->window().control(order.value(0));
    QStringList chain{first->objectName()};
    // The focus chain is a ring through all widgets of the window, so the walk ends when it is
    // back at the first input. The limit of 200 counts the names collected, not the widgets
    // passed.
    for (QWidget *w = first->nextInFocusChain(); w != first && chain.size() < 200;
         w = w->nextInFocusChain()) {
        // The & binds tighter than &&, so this tests the TabFocus bit of the policy. Containers
        // and labels in the ring fall out here.
        if (w->isVisibleTo(&h->window()) && w->focusPolicy() & Qt::TabFocus &&
            h->window().control(w->objectName()) == w)
            chain << w->objectName();
    }
    QCOMPARE(chain, order);
    // The comparison above would still hold if an input were missing from the table and also
    // refused Tab. This loop finds such an input.
    for (QWidget *w : h->window().findChildren<QWidget *>()) {
        if (isInput(w) && w->isVisibleTo(&h->window()) && h->window().control(w->objectName()) == w)
            QVERIFY2(order.contains(w->objectName()), qPrintable(w->objectName()));
    }

    // The receive box passes Tab and Shift+Tab on like every other control.
    h->window().activateWindow();
    QWidget *receive = h->window().control(QStringLiteral("txtState"));
    receive->setFocus();
    // Activation and focus arrive through the event loop, and focusWidget() is null until then, so
    // the keys must wait for this.
    QTRY_VERIFY(receive->hasFocus());
    QTest::keyClick(receive, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtsetValue(0)"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtState"));
    // A QPlainTextEdit by default takes Tab as text; the empty box shows that no tab character was
    // typed into it.
    QCOMPARE(h->text(QStringLiteral("txtState")), QString());
}

void TestMainWindow::lampsStackAndRaise() {
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    // Raising changes only the stacking order. The three lamps are told apart by which one lies in
    // front, and frontLamp() reads that back as a colour.
    const auto lamp = [this](const char *name) { return h->window().control(QLatin1String(name)); };
    lamp("ImgYellow")->raise();
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    lamp("imgConnected")->raise();
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));
    lamp("imgNotConnected")->raise();
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    // The list in braces is evaluated before the loop variable exists, so lamp(...) there is still
    // the lambda, although the variable hides it inside the loop.
    for (QWidget *lamp : {lamp("imgNotConnected"), lamp("ImgYellow"), lamp("imgConnected")}) {
        const QPixmap picture = qobject_cast<QLabel *>(lamp)->pixmap();
        QCOMPARE(picture.size(), QSize(16, 16));
    }
}

void TestMainWindow::fontsRenderChinese() {
    auto *value = h->edit(QStringLiteral("txtValue(0)"));
    // family() returns the name that was asked for, not the face found for it, so these checks
    // hold on a machine without the font. The glyph check at the end looks at the real face.
    QCOMPARE(value->font().family(), QStringLiteral("宋体"));
    QCOMPARE(value->font().pointSizeF(), 36.0);
    auto *unit = h->window().control(QStringLiteral("lblDanWei(0)"));
    QCOMPARE(unit->font().family(), QStringLiteral("Perpetua Titling MT"));
    QCOMPARE(unit->font().pointSizeF(), 18.0);
    QCOMPARE(unit->font().weight(), QFont::Light);
    auto *query = h->window().button(QStringLiteral("comDoOnce"));
    QCOMPARE(query->font().pointSizeF(), 14.25);
    QVERIFY(query->font().bold());
    // Whatever face stands in for a missing font must have the Chinese glyphs.
    for (QWidget *w : {static_cast<QWidget *>(value), static_cast<QWidget *>(query),
                       h->window().control(QStringLiteral("Label8(0)"))})
        QVERIFY2(QFontMetrics(w->font()).inFont(QChar(0x8BBE)), qPrintable(w->objectName()));
}

void TestMainWindow::accessibleNames() {
    // The accessible name is what a screen reader speaks for a field, whose visible caption is a
    // separate label.
    QCOMPARE(h->edit(QStringLiteral("txtStationID"))->accessibleName(), QStringLiteral("设备地址"));
    QCOMPARE(h->edit(QStringLiteral("txtsetValue(0)"))->accessibleName(),
             QStringLiteral("量程缩放系数"));
    QCOMPARE(h->window().control(QStringLiteral("Combo1"))->accessibleName(),
             QStringLiteral("串口号"));
    QCOMPARE(h->window().button(QStringLiteral("cmdCom"))->accessibleName(),
             QStringLiteral("保存设置"));
}

// Each click reaches its handler: seen in the frame it sends or the message it shows.
void TestMainWindow::eventTable_data() {
    // The effect has three forms, told apart in eventTable(): "timer running", "message " with the
    // whole text, or the beginning of the one "Output=" entry expected in the component's log.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("effect");
    QTest::newRow("comDoOnce") << "comDoOnce"
                               << "Output=02 03 00 00 00 01 84 39";
    // Button row counts from 0 and its register from 1: cmdREAD(2) must send 02 03 00 03 00 01,
    // and cmdSet(2) must begin 02 06 0A 03. One digit follows the fixed 0, which works for these
    // registers 1 to 5. The written value and the checksum are left open.
    for (int row = 0; row < 5; ++row) {
        const QString read = QStringLiteral("cmdREAD(%1)").arg(row);
        const QString write = QStringLiteral("cmdSet(%1)").arg(row);
        const QString register_ = QString::number(row + 1);
        QTest::newRow(qPrintable(read)) << read << "Output=02 03 00 0" + register_ + " 00 01";
        QTest::newRow(qPrintable(write)) << write << "Output=02 06 0A 0" + register_;
    }
    QTest::newRow("cmdReadAdd") << "cmdReadAdd"
                                << "Output=FA 25 02 00 00 01 99 FE";
    QTest::newRow("cmdChangeID") << "cmdChangeID"
                                 << "Output=01 06 0B 00 00 01";
    QTest::newRow("cmdOneM") << "cmdOneM"
                             << "timer running";
    QTest::newRow("cmdCom") << "cmdCom"
                            << "message 请选择端口";
}

void TestMainWindow::eventTable() {
    QFETCH(QString, button);
    QFETCH(QString, effect);
    // Marks the fake port open without a start-up, so the fields keep their first contents. That
    // is why the read and write frames are addressed to 02 here, but to 01 in the tests that use
    // openAsAfterStartUp().
    comm->forceOpen(true);
    h->click(button);
    if (effect == u"timer running") {
        QVERIFY(h->timer2()->isActive());
        h->click(QStringLiteral("cmdStopOnce"));
        QVERIFY(!h->timer2()->isActive());
    } else if (effect.startsWith(u"message ")) {
        // mid(8) cuts off "message ", which is 8 characters with its space. The rest must be the
        // only message shown.
        QCOMPARE(h->messages.texts(), QStringList{effect.mid(8)});
    } else {
        QStringList outputs = comm->log().filter(QStringLiteral("Output="));
        // Exactly one frame per click: a button wired twice would send two and fail here.
        QCOMPARE(outputs.size(), 1);
        QVERIFY2(outputs[0].startsWith(effect), qPrintable(outputs[0]));
    }
}

void TestMainWindow::typingIntoThePortListChoosesNothing() {
    auto *ports = h->window().control<QComboBox>(QStringLiteral("Combo1"));
    ports->setFocus();
    ports->lineEdit()->clear();
    QTest::keyClicks(ports->lineEdit(), QStringLiteral("COM2"));
    // An empty log means the component was not touched at all, neither its port number nor its
    // rate.
    QVERIFY(comm->log().isEmpty());
    QCOMPARE(ports->currentIndex(), -1);
    // Choosing an entry, as the operator does with the arrow key, runs the port choice.
    QTest::keyClick(ports, Qt::Key_Down);
    // The arrow moves on from index -1, not from the typed COM2, so it lands on entry 0 and
    // chooses port 1.
    QCOMPARE(ports->currentIndex(), 0);
    QVERIFY(comm->log().contains(QStringLiteral("CommPort=1")));
}

void TestMainWindow::resizingMovesNothing() {
    QWidget *box = h->window().control(QStringLiteral("Frame1"));
    const QRect before = box->geometry();
    // The size checked below is the control's fixed one; a layout that stretched its children
    // would change it.
    h->window().resize(1000, 700);
    QCOMPARE(box->geometry(), before);
    QCOMPARE(h->window().control(QStringLiteral("txtState"))->size(), QSize(745, 57));
}

// What the engine reports reaches the right controls, and the fields it reads are the
// window's: the values land by the start field as it was when the request went out, however it
// is edited while the reply is awaited.
void TestMainWindow::repliesLandInTheirBoxes() {
    tool->openAsAfterStartUp();
    // Kept to compare with later, because the box already shows a start text and the first reply
    // must leave it alone.
    const QString third = h->text(QStringLiteral("txtValue(2)"));
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QStringLiteral("01 03 00 00 00 01 84 0A "));
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    // Edited between request and reply on purpose: the request went out with start 0, so the reply
    // still belongs to box 0.
    h->setText(QStringLiteral("txtStartID"), QStringLiteral("2"));
    // Station 01, function 03, 2 data bytes, then the value 00 2A, which is 42, and the checksum
    // 39 9B.
    comm->deliver(QByteArray::fromHex("010302002A399B"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
    QCOMPARE(h->text(QStringLiteral("txtValue(2)")), third);
    QCOMPARE(h->edit(QStringLiteral("txtValue(0)"))->palette().color(QPalette::Text),
             QColor(Qt::black));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 00 2A 39 9B"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("1"));
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));

    // Sent with the start at 2, the next reply lands two boxes on.
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(codec::withChecksum(QByteArray::fromHex("010302002A")));
    // The same raw 42 appears as 0.0042 in this box, while box 0 keeps the value of the first
    // reply.
    QCOMPARE(h->text(QStringLiteral("txtValue(2)")), QStringLiteral("0.0042"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));

    h->click(QStringLiteral("cmdReadAdd"));
    // The last byte before the checksum is the address found. It goes into both address fields, so
    // the requests after it are sent to station 7.
    comm->deliver(codec::withChecksum(QByteArray::fromHex("FA250107")));
    QCOMPARE(h->text(QStringLiteral("txtSetID(0)")), QStringLiteral("7"));
    QCOMPARE(h->text(QStringLiteral("txtStationID")), QStringLiteral("7"));

    h->setText(QStringLiteral("txtDataLength"), QStringLiteral("abc"));
    // A poll tick repairs the unreadable length to 1 before it sends. The counter reads 1 after
    // this one tick, although three requests were clicked before it.
    h->tick();
    QCOMPARE(h->text(QStringLiteral("txtDataLength")), QStringLiteral("1"));
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("1"));
    // Made from the fields as they now stand: station 07, function 03, start 00 02, length 00 01.
    QCOMPARE(comm->sent().last(), codec::withChecksum(QByteArray::fromHex("070300020001")));
}

void TestMainWindow::startUpChoosesTheStoredEntries() {
    // Must be written before startUp(), which reads it. Port 3 shows as COM3, the entry at index
    // 2.
    seriallink::writeCommSet(h->settingsPath(), 3, 14400);
    h->session.portSettings().startUp();
    QCOMPARE(h->window().control<QComboBox>(QStringLiteral("Combo1"))->currentText(),
             QStringLiteral("COM3"));
    QCOMPARE(h->window().control<QComboBox>(QStringLiteral("Combo2"))->currentText(),
             QStringLiteral("14400"));
    QCOMPARE(h->text(QStringLiteral("txtStationID")), QStringLiteral("1"));
    QVERIFY(comm->isOpen());
    QCOMPARE(*comm->CommPort(), std::int16_t(3));
}

// The rate list shows the rate in use: the default after a start-up with no file, and a
// stored rate that no entry names as its text.
void TestMainWindow::rateListShowsTheRateInUse() {
    auto *rates = h->window().control<QComboBox>(QStringLiteral("Combo2"));
    h->session.portSettings().startUp(); // no comm.set yet
    QCOMPARE(rates->currentText(), QStringLiteral("9600"));
    QCOMPARE(rates->currentIndex(), 1);
    // 1200 is not among the four entries, so the index goes to -1 and only the text can show the
    // rate; the component still gets 1200.
    seriallink::writeCommSet(h->settingsPath(), 2, 1200);
    h->session.portSettings().startUp();
    QCOMPARE(rates->currentText(), QStringLiteral("1200"));
    QCOMPARE(rates->currentIndex(), -1);
    QCOMPARE(comm->settings(), QStringLiteral("1200,N,8,1"));
}

// A stored port that will not open gets no message box at start-up; the light's tooltip says
// at once which device and why, and once a port opens only the port it uses.
void TestMainWindow::lightSaysWhyThePortDidNotOpen() {
    const QString missing = testsupport::missingDevice("main-window");
    // This local tool hides the member of the same name: all that follows is about a real
    // component on a device that is absent.
    testsupport::DeviceTool tool(missing);
    QVERIFY(tool.h.messages.shown.isEmpty());
    const QString tip = tool.h.window().control(QStringLiteral("imgNotConnected"))->toolTip();
    // The first line stays the lamp's usual tooltip; the reason is added on lines below it.
    QCOMPARE(tip.section(u'\n', 0, 0), QStringLiteral("数据采集通讯状态指示"));
    QVERIFY2(tip.contains(missing + QStringLiteral("：设备不存在")), qPrintable(tip));
    for (const char *lamp : {"ImgYellow", "imgConnected"})
        QCOMPARE(tool.h.window().control(QString::fromLatin1(lamp))->toolTip(), tip);

    testsupport::PtyPair pty;
    testsupport::ScopedEnv present("RX4418K_COM1", pty.slavePath().toLocal8Bit());
    auto *ports = tool.h.window().control<QComboBox>(QStringLiteral("Combo1"));
    // Called directly, because the entry is already the current one and setting the same index
    // again would emit no signal. The variable above must be in place first, as it gives COM1 its
    // device.
    tool.h.session.portSettings().portChoice(ports->currentIndex());
    // PortOpen() may hold no value; that counts as not open.
    QVERIFY(tool.comm.PortOpen().value_or(false));
    // What the light is and the port it stands for now; the failure is gone.
    QCOMPARE(tool.h.window().control(QStringLiteral("imgNotConnected"))->toolTip(),
             QStringLiteral("数据采集通讯状态指示\n正在使用 COM1：") + pty.slavePath());
}

// Typing into the port list chooses nothing: whatever its text says, its tooltip and the
// light's name the port and device in use, and a request goes to that device.
void TestMainWindow::tooltipsNameThePortInUseWhateverIsTyped_data() {
    QTest::addColumn<QString>("typed");
    // Each text but the last looks like a way to name a port or a device, so a tooltip built from
    // the typed text would show it.
    QTest::newRow("a gateway") << "tcp://127.0.0.1:4001";
    QTest::newRow("a pseudo-terminal") << "/dev/pts/999";
    QTest::newRow("another port") << "COM7";
    QTest::newRow("a port and a device") << "COM2 /dev/ttyUSB9";
    QTest::newRow("nothing") << "";
}

void TestMainWindow::tooltipsNameThePortInUseWhateverIsTyped() {
    QFETCH(QString, typed);
    testsupport::PtyPair pty;
    // Opens the pseudo-terminal as COM1, so the path must exist before this line and stay open to
    // the end.
    testsupport::DeviceTool tool(pty.slavePath());
    QVERIFY(tool.comm.PortOpen().value_or(false));
    auto *ports = tool.h.window().control<QComboBox>(QStringLiteral("Combo1"));
    ports->setFocus();
    ports->lineEdit()->clear();
    QTest::keyClicks(ports->lineEdit(), typed);
    QCOMPARE(ports->currentText(), typed);

    const QString inUse = QStringLiteral("正在使用 COM1：") + pty.slavePath();
    const QString listTip = ports->toolTip();
    const QString lightTip = tool.h.window().control(QStringLiteral("imgConnected"))->toolTip();
    QCOMPARE(listTip.section(u'\n', 0, 0), inUse);
    // Below the port in use, the list's tooltip also tells how to name a device by variable and
    // how to run the demo.
    QVERIFY2(listTip.contains(u"RX4418K_COMn") && listTip.contains(u"--demo"), qPrintable(listTip));
    QCOMPARE(lightTip, QStringLiteral("数据采集通讯状态指示\n") + inUse);
    // Every string contains the empty one, so this check would fail for the row where nothing is
    // typed.
    if (!typed.isEmpty())
        QVERIFY2(!listTip.contains(typed) && !lightTip.contains(typed), qPrintable(listTip));

    tool.h.click(QStringLiteral("comDoOnce"));
    // The bytes reach the other end through the event loop, so the test waits for them. They prove
    // which device is used, not just which one is named.
    QTRY_COMPARE(pty.received(), QByteArray::fromHex("010300000001840A"));
    QCOMPARE(
        tool.h.window().control(QStringLiteral("imgConnected"))->toolTip().section(u'\n', 1, 1),
        inUse);
}

// "保存设置" on a port that RX4418K_COM2 names keeps its device beside comm.set (which still
// holds only the port and the rate): the next start opens it without the variable, and a
// variable set then wins.
void TestMainWindow::savedDeviceOfAVariableHoldsAtTheNextStart_data() {
    QTest::addColumn<bool>("variableAtNextStart");
    QTest::newRow("no variable at the next start") << false;
    QTest::newRow("another device named at the next start") << true;
}

void TestMainWindow::savedDeviceOfAVariableHoldsAtTheNextStart() {
    QFETCH(bool, variableAtNextStart);
    testsupport::PtyPair pty, other;
    seriallink::QtSerialComponent comm;
    // The harness keeps using this component, so it is declared first and is destroyed last.
    testsupport::Harness h(comm);
    auto *ports = h.window().control<QComboBox>(QStringLiteral("Combo1"));
    {
        // The variable lives only in this block. It names the device while entry 1, COM2, is
        // chosen and saved, and is gone before the next start is played.
        testsupport::ScopedEnv named("RX4418K_COM2", pty.slavePath().toLocal8Bit());
        ports->setCurrentIndex(1);
        h.window().control<QComboBox>(QStringLiteral("Combo2"))->setCurrentIndex(1); // 9600
        h.click(QStringLiteral("cmdCom"));
        QCOMPARE(h.messages.shown.size(), 1);
        QCOMPARE(h.messages.shown.first().text, QStringLiteral("串口设置保存成功"));
    }
    QFile saved(h.settingsPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The whole file is compared: port and rate, with no trace of the device, which therefore must
    // be kept elsewhere.
    QCOMPARE(saved.readAll(), QByteArray("2,9600\r\n"));
    // Plays the end of the program: the port is closed and the kept ports in memory are emptied,
    // so startUp() can only get the device back from what was saved.
    comm.setPortOpen(false);
    seriallink::setKeptPorts({});

    const QString expected = variableAtNextStart ? other.slavePath() : pty.slavePath();
    // The optional lets the variable be set in one row only and still last to the end of the test;
    // inside the if it would be gone before startUp().
    std::optional<testsupport::ScopedEnv> later;
    if (variableAtNextStart)
        later.emplace("RX4418K_COM2", other.slavePath().toLocal8Bit());
    h.session.portSettings().startUp();
    QVERIFY(comm.PortOpen().value_or(false));
    QCOMPARE(comm.deviceName(), expected);
    QCOMPARE(ports->toolTip().section(u'\n', 0, 0), QStringLiteral("正在使用 COM2：") + expected);
    h.click(QStringLiteral("comDoOnce"));
    // The frame must arrive at the expected end of the two pairs, which shows the right device was
    // really opened.
    testsupport::PtyPair &reached = variableAtNextStart ? other : pty;
    QTRY_COMPARE(reached.received(), QByteArray::fromHex("010300000001840A"));
}

// The window draws its texts without OpenType shaping, for speed: hex, digits and counters
// look exactly as they would shaped.
void TestMainWindow::textLooksTheSameUnshaped() {
    QString hexPairs;
    // Builds every byte value as two capital digits with a space before it, from " 00" over " 0A"
    // to " FF", so each hex digit meets each other one.
    for (int pair = 0; pair < 256; ++pair)
        hexPairs += QStringLiteral(" %1").arg(pair, 2, 16, QLatin1Char('0')).toUpper();
    const std::pair<const char *, QString> boxes[] = {
        {"txtState", hexPairs},    {"txtCommand", hexPairs}, {"txtValue(0)", "1234567890"},
        {"txtValue(1)", "100.00"}, {"lblCounter", "65535"},  {"lblErrCounter", "0123456789"},
        {"Label8(0)", "设备地址"},
    };
    // What is neither kind of edit is taken for a label without a check, so a box of another class
    // in the list would crash here.
    const auto show = [](QWidget *box, const QString &text) {
        if (auto *edit = qobject_cast<QLineEdit *>(box))
            edit->setText(text);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
            plain->setPlainText(text);
        else
            qobject_cast<QLabel *>(box)->setText(text);
    };
    for (const auto &[name, text] : boxes) {
        QWidget *box = h->window().control(QLatin1String(name));
        show(box, text);
        // Makes sure the first picture really is the unshaped one; otherwise the test would
        // compare two shaped ones and pass.
        QVERIFY(box->font().styleStrategy() & QFont::PreferNoShaping);
        const QImage unshaped = box->grab().toImage();
        QFont shaped = box->font();
        // PreferDefault replaces the whole strategy, so shaping is on again for the second
        // picture. The pictures must match in every pixel.
        shaped.setStyleStrategy(QFont::PreferDefault);
        box->setFont(shaped);
        QVERIFY2(box->grab().toImage() == unshaped, name);
    }
}

// Held, the window takes in what changed without painting it; the release paints it.
void TestMainWindow::repaintWaitsForTheExchangeToEnd() {
    PaintedWindow shown;
    QVERIFY(shown.exposed);
    // An hour is far longer than the test, so only release() can end this hold and the time limit
    // plays no part.
    window::RepaintHold hold(shown.window, std::chrono::hours(1));
    PaintCounter counter(*shown.label);
    hold.hold();
    shown.label->setText(QStringLiteral("request"));
    QCoreApplication::processEvents();
    // A second pass would run a paint that the first had only queued.
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    shown.label->setText(QStringLiteral("reply"));
    hold.release();
    // Two text changes during the hold give one paint, with the last text.
    QTRY_COMPARE(counter.paints, 1);
    QVERIFY(!hold.holding());
    // Released, the window paints as ever.
    shown.label->setText(QStringLiteral("later"));
    QTRY_COMPARE(counter.paints, 2);
}

void TestMainWindow::repaintHoldRunsOut() {
    PaintedWindow shown;
    QVERIFY(shown.exposed);
    // Here nobody calls release(): the limit of 20 milliseconds must end the hold, and the change
    // made meanwhile is painted then.
    window::RepaintHold hold(shown.window, std::chrono::milliseconds(20));
    PaintCounter counter(*shown.label);
    hold.hold();
    shown.label->setText(QStringLiteral("request"));
    QTRY_COMPARE(counter.paints, 1);
    QVERIFY(!hold.holding());
}

// A request no reply ever ends still reaches the screen.
void TestMainWindow::unansweredRequestIsPainted() {
    tool->openAsAfterStartUp();
    QVERIFY(QTest::qWaitForWindowExposed(&h->window()));
    QCoreApplication::processEvents();
    // Set up after the window's first paints have run, so that what it counts comes from the
    // click.
    PaintCounter command(*h->window().control(QStringLiteral("txtCommand")));
    h->click(QStringLiteral("comDoOnce"));
    // Only that it is painted matters, not how often. No reply is delivered, so nothing but the
    // window itself can bring this about.
    QTRY_VERIFY(command.paints > 0);
}

// A request empties the receive box and its reply fills it; the box is rewritten only when the
// text changes, so a selection in it outlives a poll that brings the same reply.
void TestMainWindow::receiveBoxTakesTheReplyOnce() {
    tool->openAsAfterStartUp();
    const QByteArray reply = QByteArray::fromHex("010302002A399B");
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(reply);
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 00 2A 39 9B"));
    auto *box = h->window().control<QPlainTextEdit>(QStringLiteral("txtState"));
    QTextCursor selection = box->textCursor();
    selection.select(QTextCursor::Document);
    box->setTextCursor(selection);
    // Watches from after the first reply and the selection, so it counts only what the second
    // exchange does to the text.
    QSignalSpy rewrites(box->document(), &QTextDocument::contentsChanged);
    h->click(QStringLiteral("comDoOnce"));
    // No events run between the click and the reply, so the emptying and refilling may cancel out.
    // Were the box emptied at once, the spy would count it and the selection would be lost.
    comm->deliver(reply);
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 00 2A 39 9B"));
    QCOMPARE(rewrites.count(), 0);
    QVERIFY(box->textCursor().hasSelection());
    // Unanswered, the box is empty by the time the window paints.
    h->click(QStringLiteral("comDoOnce"));
    QTRY_COMPARE(h->text(QStringLiteral("txtState")), QString());
}

// Supplies main() with a QApplication, which widgets need before they are built. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
