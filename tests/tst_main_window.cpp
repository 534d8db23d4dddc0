#include "codec/frame.h"
#include "fake_serial_component.h"
#include "harness.h"
#include "link/comm_set.h"
#include "link/port_names.h"
#include "pty_pair.h"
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
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A window with one label, shown and painted once.
struct PaintedWindow {
    QWidget window;
    QLabel *label = new QLabel(QStringLiteral("before"), &window);
    bool exposed = false;
    PaintedWindow() {
        window.resize(200, 50);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        QCoreApplication::processEvents();
    }
};

// The window as it must look: container | name | class | x, y, width, height in twips | start
// text | look. Containers are the group or picture area the control sits in.
const char16_t kDesignedControls[] = uR"(
frmMain|Frame10|QGroupBox|120,120,6015,735|MODBUS设置|grey
Frame10|Label8(0)|QLabel|120,360,855,255|设备地址|grey
Frame10|txtStationID|QLineEdit|840,360,495,270|2|centred
Frame10|Label8(3)|QLabel|1560,360,855,255|功 能 码|grey
Frame10|txtFunID|QLineEdit|2280,360,495,270|3|centred
Frame10|Label8(1)|QLabel|2880,360,855,255|超始地址|grey
Frame10|txtStartID|QLineEdit|3600,360,495,270|0|centred
Frame10|Label8(2)|QLabel|4320,360,735,255|数据长度|grey
Frame10|txtDataLength|QLineEdit|5040,360,495,270|1|centred
frmMain|Frame2|QGroupBox|0,960,6135,4215|观察窗|grey
Frame2|PictureShow|QFrame|120,240,5895,3855||grey
PictureShow|lblDanWei(2)|QLabel|360,960,1455,495|光 照 度|black
PictureShow|txtValue(0)|QLineEdit|1080,1800,2895,780|0|centred
PictureShow|lblDanWei(0)|QLabel|4200,1800,735,495|LX|red
PictureShow|lblDanWei(1)|QLabel|360,4680,2535,495|温     度|black
PictureShow|txtValue(1)|QLineEdit|3240,4680,2895,780|0|centred
PictureShow|lblDanWei(3)|QLabel|6240,4680,495,495|℃|red
PictureShow|lblDanWei(10)|QLabel|6120,4800,495,495||red
PictureShow|lblDanWei(5)|QLabel|360,5880,2415,615|湿     度|black
PictureShow|txtValue(2)|QLineEdit|3120,5760,2895,780|0|centred
PictureShow|lblDanWei(4)|QLabel|6240,6000,495,495||red
PictureShow|lblDanWei(7)|QLabel|360,7080,2535,735|气     压|black
PictureShow|txtValue(3)|QLineEdit|3120,6960,2895,780|0|centred
frmMain|Frame5|QGroupBox|6360,120,5835,900|串口设置|grey
Frame5|Label3|QLabel|120,360,615,255|串口号|grey
Frame5|Combo1|QComboBox|720,360,1095,300|COM4|
Frame5|Label5(2)|QLabel|2040,360,615,255|波特率|grey
Frame5|Combo2|QComboBox|2640,360,1095,300|19200|
Frame5|cmdCom|QPushButton|4080,240,1095,495|保存设置|
frmMain|Frame6|QGroupBox|6360,1080,5895,615|运行状态指示|grey
Frame6|Picture2|QFrame|120,240,900,255||grey
Picture2|imgNotConnected|QLabel|360,0,225,240||
Picture2|ImgYellow|QLabel|360,0,240,240||
Picture2|imgConnected|QLabel|360,0,240,240||
Frame6|lblErrCounter|QLabel|1200,240,855,255|0|grey centred
Frame6|Line1|QWidget|2040,240,120,240||
Frame6|lblCounter|QLabel|2280,240,735,255|0|grey centred
frmMain|Frame7|QGroupBox|6360,1800,5895,1815|参数|grey
Frame7|lblsetValue(0)|QLabel|240,360,1215,255|量程缩放系数|grey
Frame7|txtsetValue(0)|QLineEdit|1680,360,975,270|1.0000|centred
Frame7|cmdREAD(0)|QPushButton|2760,240,1215,495|读出|
Frame7|cmdSet(0)|QPushButton|4080,240,1215,495|设置|
Frame7|Label2(1)|QLabel|240,720,2175,255|值范围为：0.2000-6.0000|grey red
Frame7|lblsetValue(1)|QLabel|240,1080,1095,255|偏移量|grey
Frame7|txtsetValue(1)|QLineEdit|1680,1080,975,270|0.00|centred
Frame7|cmdREAD(1)|QPushButton|2760,1080,1215,495|读出|
Frame7|cmdSet(1)|QPushButton|4080,1080,1215,495|设置|
Frame7|Label2(3)|QLabel|240,1440,2535,255|值范围为：1-1000，默认为500|grey red
Frame7|lblsetValue(2)|QLabel|240,1920,1095,255|4mA时DA值|grey hidden
Frame7|txtsetValue(2)|QLineEdit|1680,1920,975,270|1|centred hidden
Frame7|cmdREAD(2)|QPushButton|2760,1800,1215,495|读出|hidden
Frame7|cmdSet(2)|QPushButton|4080,1800,1215,495|设置|hidden
Frame7|Label2(6)|QLabel|240,2400,5295,255|值范围：650-800|grey red hidden
Frame7|lblsetValue(3)|QLabel|240,2760,1095,255|20mA时DA值|grey hidden
Frame7|txtsetValue(3)|QLineEdit|1680,2760,975,270|1|centred hidden
Frame7|cmdREAD(3)|QPushButton|2760,2640,1215,495|读出|hidden
Frame7|cmdSet(3)|QPushButton|4080,2640,1215,495|设置|hidden
Frame7|Label2(0)|QLabel|360,3000,5295,255|值范围：3000-4095|grey red hidden
Frame7|lblsetValue(4)|QLabel|240,3360,1095,255|光照度量程|grey hidden
Frame7|txtsetValue(4)|QLineEdit|1680,3360,975,270|1|centred hidden
Frame7|cmdREAD(4)|QPushButton|2760,3240,1215,495|读出|hidden
Frame7|cmdSet(4)|QPushButton|4080,3240,1215,495|设置|hidden
Frame7|Label2(2)|QLabel|240,3720,5295,255|值范围：500-65535|grey red hidden
frmMain|Frame12|QGroupBox|6360,3720,5895,1455|设备地址修改操作|grey
Frame12|Label2(7)|QLabel|360,480,1575,255|将地址       改为|grey
Frame12|txtSetID(0)|QLineEdit|960,480,435,270|1|
Frame12|txtSetID(1)|QLineEdit|2280,480,555,270|1|
Frame12|Label2(13)|QLabel|360,960,1815,255|地址值范围为：1-250|grey red
Frame12|cmdChangeID|QPushButton|4080,240,1215,495|执行|
Frame12|cmdReadAdd|QPushButton|4080,840,1215,495|读地址|
frmMain|Frame11|QGroupBox|0,5280,12255,1215|数据查询操作|grey
Frame11|Label8(4)|QLabel|960,480,1215,255|定时时长(ms)|grey
Frame11|txtTimerSet|QLineEdit|2400,480,615,270|1000|
Frame11|comDoOnce|QPushButton|4320,360,1680,600|单次|
Frame11|cmdOneM|QPushButton|6960,360,1920,600|循环|
Frame11|cmdStopOnce|QPushButton|9840,360,1800,600|停止|
frmMain|Frame1|QGroupBox|0,6600,12255,1695|二次开发命令观察窗口|grey
Frame1|Label1|QLabel|120,240,855,255|发送命令:|grey
Frame1|txtCommand|QLineEdit|960,240,4575,315||
Frame1|Label7|QLabel|120,600,855,255|接收命令:|grey
Frame1|txtState|QPlainTextEdit|960,600,11175,855||
frmMain|Label4|QLabel|0,8400,12375,255|*|grey
)";

const QStringList kTabOrder = {
    "txtFunID",    "txtDataLength",  "txtStartID", "txtStationID", "cmdStopOnce",    "cmdOneM",
    "comDoOnce",   "txtTimerSet",    "Combo2",     "cmdCom",       "Combo1",         "txtCommand",
    "txtState",    "txtsetValue(0)", "cmdSet(0)",  "cmdSet(1)",    "txtsetValue(1)", "txtValue(1)",
    "txtValue(2)", "txtValue(3)",    "cmdREAD(0)", "cmdREAD(1)",   "cmdReadAdd",     "txtSetID(0)",
    "txtSetID(1)", "cmdChangeID",    "txtValue(0)"}; // rows 2 to 4 are hidden and skipped

int px(const QString &twips) {
    return (twips.toInt() + 7) / 15;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void controls_data();
    void controls();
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
    void resizingMovesNothing();
    void textLooksTheSameUnshaped();
    void repaintWaitsForTheExchangeToEnd();
    void repaintHoldRunsOut();
    void unansweredRequestIsPainted();
    void receiveBoxTakesTheReplyOnce();

private:
    std::unique_ptr<testsupport::FakeTool> tool;
    FakeSerialComponent *comm = nullptr;
    Harness *h = nullptr;
};

void TestMainWindow::init() {
    tool = std::make_unique<testsupport::FakeTool>();
    comm = &tool->comm;
    h = &tool->h;
    h->window().show();
}

void TestMainWindow::cleanup() {
    tool.reset();
}

void TestMainWindow::controls_data() {
    QTest::addColumn<QStringList>("row");
    const QString table = QString::fromUtf16(kDesignedControls);
    for (const QString &line : table.split(u'\n', Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(line.section(u'|', 1, 1))) << line.split(u'|');
}

void TestMainWindow::controls() {
    QFETCH(QStringList, row);
    const QString &container = row[0], &name = row[1], &kind = row[2], &text = row[4];
    const QStringList place = row[3].split(u','), look = row[5].split(u' ', Qt::SkipEmptyParts);
    QWidget *w = h->window().control(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->objectName(), name);
    QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
    QCOMPARE(w->parentWidget()->objectName(), container);
    QCOMPARE(w->geometry(), QRect(px(place[0]), px(place[1]), px(place[2]), px(place[3])));
    if (text != u"*")
        QCOMPARE(testsupport::shownText(w), text);
    QCOMPARE(w->isVisibleTo(&h->window()), !look.contains(u"hidden"));
    const QPalette p = w->palette();
    if (look.contains(u"grey")) {
        QVERIFY(w->autoFillBackground());
        QCOMPARE(p.color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    }
    if (look.contains(u"red"))
        QCOMPARE(p.color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
    if (look.contains(u"black"))
        QCOMPARE(p.color(QPalette::WindowText), QColor(0x00, 0x00, 0x00));
    if (auto *line = qobject_cast<QLineEdit *>(w))
        QCOMPARE(bool(line->alignment() & Qt::AlignHCenter), look.contains(u"centred"));
    if (auto *label = qobject_cast<QLabel *>(w); label && look.contains(u"centred"))
        QVERIFY(label->alignment() & Qt::AlignHCenter);
}

void TestMainWindow::windowItself() {
    {
        window::MainWindow &w = h->window();
        QCOMPARE(w.objectName(), QStringLiteral("frmMain"));
        QCOMPARE(w.size(), QSize(829, 581));
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("RX4418K系列光照度传感器工具软件-")));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        QVERIFY(!w.windowIcon().isNull());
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
    QCOMPARE(ports->currentIndex(), -1);
    QVERIFY(ports->isEditable());
    QStringList rateTexts;
    for (int i = 0; i < rates->count(); ++i)
        rateTexts << rates->itemText(i);
    QCOMPARE(rateTexts, (QStringList{"4800", "9600", "14400", "19200"}));
    QCOMPARE(rates->currentIndex(), -1);
    QCOMPARE(ports->itemData(2, Qt::ToolTipRole).toString(),
             window::portSummary(seriallink::portEntry(3)));
}

// The tooltips are read again whenever the list opens: a port named meanwhile shows, and the
// port that failed to open says why.
void TestMainWindow::portListTooltipsFollowThePorts() {
    auto *ports = h->window().control<QComboBox>(QStringLiteral("Combo1"));
    testsupport::ScopedEnv second("RX4418K_COM2", "/dev/rx4418k-plugged-later");
    QVERIFY(!ports->itemData(1, Qt::ToolTipRole).toString().contains(u"plugged-later"));
    comm->setCommPort(2);
    comm->failure = QStringLiteral("/dev/rx4418k-plugged-later：设备不存在");
    ports->showPopup();
    const QString tip = ports->itemData(1, Qt::ToolTipRole).toString();
    ports->hidePopup();
    QVERIFY2(tip.startsWith(QStringLiteral("/dev/rx4418k-plugged-later\n")), qPrintable(tip));
    QVERIFY2(tip.endsWith(QStringLiteral("上次打开失败：/dev/rx4418k-plugged-later：设备不存在")),
             qPrintable(tip));
    QVERIFY(!ports->itemData(0, Qt::ToolTipRole).toString().contains(u"上次打开失败"));
}

void TestMainWindow::tabOrder() {
    QWidget *first = h->window().control(kTabOrder[0]);
    QStringList chain{first->objectName()};
    for (QWidget *w = first->nextInFocusChain(); w != first && chain.size() < 200;
         w = w->nextInFocusChain()) {
        if (w->isVisibleTo(&h->window()) && w->focusPolicy() & Qt::TabFocus &&
            h->window().control(w->objectName()) == w)
            chain << w->objectName();
    }
    QCOMPARE(chain, kTabOrder);

    // The receive box passes Tab and Shift+Tab on like every other control.
    h->window().activateWindow();
    QWidget *receive = h->window().control(QStringLiteral("txtState"));
    receive->setFocus();
    QTRY_VERIFY(receive->hasFocus());
    QTest::keyClick(receive, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtsetValue(0)"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtState"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QString());
}

void TestMainWindow::lampsStackAndRaise() {
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    const auto lamp = [this](const char *name) { return h->window().control(QLatin1String(name)); };
    lamp("ImgYellow")->raise();
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    lamp("imgConnected")->raise();
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));
    lamp("imgNotConnected")->raise();
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    for (QWidget *lamp : {lamp("imgNotConnected"), lamp("ImgYellow"), lamp("imgConnected")}) {
        const QPixmap picture = qobject_cast<QLabel *>(lamp)->pixmap();
        QCOMPARE(picture.size(), QSize(16, 16));
    }
}

void TestMainWindow::fontsRenderChinese() {
    auto *value = h->edit(QStringLiteral("txtValue(0)"));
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
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("effect");
    QTest::newRow("comDoOnce") << "comDoOnce"
                               << "Output=02 03 00 00 00 01 84 39";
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
    comm->forceOpen(true);
    h->click(button);
    if (effect == u"timer running") {
        QVERIFY(h->timer2()->isActive());
        h->click(QStringLiteral("cmdStopOnce"));
        QVERIFY(!h->timer2()->isActive());
    } else if (effect.startsWith(u"message ")) {
        QCOMPARE(h->messages.texts(), QStringList{effect.mid(8)});
    } else {
        QStringList outputs = comm->log().filter(QStringLiteral("Output="));
        QCOMPARE(outputs.size(), 1);
        QVERIFY2(outputs[0].startsWith(effect), qPrintable(outputs[0]));
    }
}

void TestMainWindow::typingIntoThePortListChoosesNothing() {
    auto *ports = h->window().control<QComboBox>(QStringLiteral("Combo1"));
    ports->setFocus();
    ports->lineEdit()->clear();
    QTest::keyClicks(ports->lineEdit(), QStringLiteral("COM2"));
    QVERIFY(comm->log().isEmpty());
    QCOMPARE(ports->currentIndex(), -1);
    // Choosing an entry, as the operator does with the arrow key, runs the port choice.
    QTest::keyClick(ports, Qt::Key_Down);
    QCOMPARE(ports->currentIndex(), 0);
    QVERIFY(comm->log().contains(QStringLiteral("CommPort=1")));
}

void TestMainWindow::resizingMovesNothing() {
    QWidget *box = h->window().control(QStringLiteral("Frame1"));
    const QRect before = box->geometry();
    h->window().resize(1000, 700);
    QCOMPARE(box->geometry(), before);
    QCOMPARE(h->window().control(QStringLiteral("txtState"))->size(), QSize(745, 57));
}

// What the engine reports reaches the right controls, and the fields it reads are the
// window's: the start field edited while a reply is awaited moves where the values land.
void TestMainWindow::repliesLandInTheirBoxes() {
    tool->openAsAfterStartUp();
    comm->setRThreshold(1);
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QStringLiteral("01 03 00 00 00 01 84 0A "));
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    h->setText(QStringLiteral("txtStartID"), QStringLiteral("2"));
    comm->deliver(QByteArray::fromHex("010302002A399B"));
    QCOMPARE(h->text(QStringLiteral("txtValue(2)")), QStringLiteral("0.0042"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("0"));
    QCOMPARE(h->edit(QStringLiteral("txtValue(0)"))->palette().color(QPalette::Text),
             QColor(Qt::black));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 00 2A 39 9B"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("1"));
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));

    h->click(QStringLiteral("cmdReadAdd"));
    comm->deliver(codec::withChecksum(QByteArray::fromHex("FA250107")));
    QCOMPARE(h->text(QStringLiteral("txtSetID(0)")), QStringLiteral("7"));
    QCOMPARE(h->text(QStringLiteral("txtStationID")), QStringLiteral("7"));

    h->setText(QStringLiteral("txtDataLength"), QStringLiteral("abc"));
    h->tick();
    QCOMPARE(h->text(QStringLiteral("txtDataLength")), QStringLiteral("1"));
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("1"));
    QCOMPARE(comm->sent().last(), codec::withChecksum(QByteArray::fromHex("070300020001")));
}

void TestMainWindow::startUpChoosesTheStoredEntries() {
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
    seriallink::writeCommSet(h->settingsPath(), 2, 1200);
    h->session.portSettings().startUp();
    QCOMPARE(rates->currentText(), QStringLiteral("1200"));
    QCOMPARE(rates->currentIndex(), -1);
    QCOMPARE(comm->settings(), QStringLiteral("1200,N,8,1"));
}

// A stored port that will not open gets no message box at start-up; the light's tooltip says
// at once which device and why, and says no more once a port opens.
void TestMainWindow::lightSaysWhyThePortDidNotOpen() {
    const QString missing = QStringLiteral("/dev/rx4418k-no-such-adapter");
    testsupport::DeviceTool tool(missing);
    QVERIFY(tool.h.messages.shown.isEmpty());
    const QString tip = tool.h.window().control(QStringLiteral("imgNotConnected"))->toolTip();
    QCOMPARE(tip.section(u'\n', 0, 0), QStringLiteral("数据采集通讯状态指示"));
    QVERIFY2(tip.contains(missing + QStringLiteral("：设备不存在")), qPrintable(tip));
    for (const char *lamp : {"ImgYellow", "imgConnected"})
        QCOMPARE(tool.h.window().control(QString::fromLatin1(lamp))->toolTip(), tip);

    testsupport::PtyPair pty;
    testsupport::ScopedEnv present("RX4418K_COM1", pty.slavePath().toLocal8Bit());
    auto *ports = tool.h.window().control<QComboBox>(QStringLiteral("Combo1"));
    tool.h.session.portSettings().portChoice(ports->currentIndex());
    QVERIFY(tool.comm.PortOpen().value_or(false));
    QCOMPARE(tool.h.window().control(QStringLiteral("imgNotConnected"))->toolTip(),
             QStringLiteral("数据采集通讯状态指示"));
}

// The window draws its texts without OpenType shaping, for speed: hex, digits and counters
// look exactly as they would shaped.
void TestMainWindow::textLooksTheSameUnshaped() {
    QString hexPairs;
    for (int pair = 0; pair < 256; ++pair)
        hexPairs += QStringLiteral(" %1").arg(pair, 2, 16, QLatin1Char('0')).toUpper();
    const std::pair<const char *, QString> boxes[] = {
        {"txtState", hexPairs},    {"txtCommand", hexPairs}, {"txtValue(0)", "1234567890"},
        {"txtValue(1)", "100.00"}, {"lblCounter", "65535"},  {"lblErrCounter", "0123456789"},
        {"Label8(0)", "设备地址"},
    };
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
        QVERIFY(box->font().styleStrategy() & QFont::PreferNoShaping);
        const QImage unshaped = box->grab().toImage();
        QFont shaped = box->font();
        shaped.setStyleStrategy(QFont::PreferDefault);
        box->setFont(shaped);
        QVERIFY2(box->grab().toImage() == unshaped, name);
    }
}

// Held, the window takes in what changed without painting it; the release paints it.
void TestMainWindow::repaintWaitsForTheExchangeToEnd() {
    PaintedWindow shown;
    QVERIFY(shown.exposed);
    window::RepaintHold hold(shown.window, std::chrono::hours(1));
    PaintCounter counter(*shown.label);
    hold.hold();
    shown.label->setText(QStringLiteral("request"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    shown.label->setText(QStringLiteral("reply"));
    hold.release();
    QTRY_COMPARE(counter.paints, 1);
    QVERIFY(!hold.holding());
    // Released, the window paints as ever.
    shown.label->setText(QStringLiteral("later"));
    QTRY_COMPARE(counter.paints, 2);
}

void TestMainWindow::repaintHoldRunsOut() {
    PaintedWindow shown;
    QVERIFY(shown.exposed);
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
    PaintCounter command(*h->window().control(QStringLiteral("txtCommand")));
    h->click(QStringLiteral("comDoOnce"));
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
    QSignalSpy rewrites(box->document(), &QTextDocument::contentsChanged);
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(reply);
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 00 2A 39 9B"));
    QCOMPARE(rewrites.count(), 0);
    QVERIFY(box->textCursor().hasSelection());
    // Unanswered, the box is empty by the time the window paints.
    h->click(QStringLiteral("comDoOnce"));
    QTRY_COMPARE(h->text(QStringLiteral("txtState")), QString());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
