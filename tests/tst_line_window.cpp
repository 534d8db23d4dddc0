#include "controlled_bus.h"
#include "harness.h"
#include "records/csv.h"
#include "sim_process.h"
#include "window/control_names.h"
#include "window/line_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using testsupport::ControlledBus;
using testsupport::DeviceTool;
using testsupport::SimProcess;
namespace names = window::names;

namespace {

constexpr int kRate = 19200;

QMenu *rightClick(QWidget *widget) {
    const QPoint at(3, 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

} // namespace

// The line window over the virtual bus: reached as the trend is, its scan and table, a
// station renumbered from its row, the main window's polling kept apart from its own, and the
// commissioning assistant.
class TestLineWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { tool.reset(); }
    void reachedFromTheMenusAndCtrlB_data();
    void reachedFromTheMenusAndCtrlB();
    void showsTheStationsOfTheBus();
    void everyRateIsScannedThenThePortsRatePolled();
    void renumbersAStationAndJournalsIt();
    void refusesToStartWhileTheMainWindowPolls();
    void assistantNumbersThreeSensorsOneByOne();

private:
    void open(const QString &device, std::int16_t rate = kRate);
    // Scans stations 1 to last and waits for the table to hold rows.
    void scan(int last, int rows);
    QString cellText(int row, int column);
    // The journal's address changes, oldest first, as "5 -> 9, ok".
    QString journal();
    template <typename T> T *find(const char *name) {
        return lineWindow()->findChild<T *>(QLatin1String(name));
    }
    window::LineWindow *lineWindow() { return tool->h.session.line().lineWindow(); }

    std::unique_ptr<DeviceTool> tool;
};

void TestLineWindow::open(const QString &device, std::int16_t rate) {
    QVERIFY(!device.isEmpty());
    tool = std::make_unique<DeviceTool>(device, rate);
    QTRY_VERIFY(tool->h.state().PortReady);
    tool->h.session.line().showLineWindow();
    QVERIFY(lineWindow() && lineWindow()->isVisible());
}

void TestLineWindow::scan(int last, int rows) {
    find<QSpinBox>("firstStation")->setValue(1);
    find<QSpinBox>("lastStation")->setValue(last);
    QTest::mouseClick(find<QPushButton>("scanButton"), Qt::LeftButton);
    const int probes = (last + 1) * (find<QCheckBox>("allRates")->isChecked() ? 4 : 1);
    QTRY_COMPARE_WITH_TIMEOUT(find<QProgressBar>("scanProgress")->value(), probes, 20000);
    QTRY_COMPARE(find<QTableWidget>("stationTable")->rowCount(), rows);
}

QString TestLineWindow::cellText(int row, int column) {
    const QTableWidgetItem *item = find<QTableWidget>("stationTable")->item(row, column);
    return item ? item->text() : QString();
}

QString TestLineWindow::journal() {
    QFile file(tool->h.session.records().journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList rows;
    for (const QStringList &row : records::parseCsv(QString::fromUtf8(file.readAll())))
        if (row.size() > 8 && row[5] == u"address")
            rows << QStringLiteral("%1 -> %2, %3").arg(row[6], row[7], row[8]);
    return rows.join(u'|');
}

void TestLineWindow::reachedFromTheMenusAndCtrlB_data() {
    QTest::addColumn<QString>("control");
    for (const char *control : {"txtValue(0)", "imgNotConnected", "ImgYellow", "imgConnected"})
        QTest::newRow(control) << control;
    QTest::newRow("Ctrl+B") << QString();
}

void TestLineWindow::reachedFromTheMenusAndCtrlB() {
    QFETCH(QString, control);
    SimProcess bus({"--line", "--baud", QString::number(kRate), "--sensor", "2"});
    tool = std::make_unique<DeviceTool>(bus.path(), kRate);
    window::MainWindow &w = tool->h.window();
    if (control.isEmpty()) {
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget *field = w.control(names::kStationField);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
    } else {
        QMenu *menu = rightClick(w.control(control));
        QVERIFY(menu);
        QAction *line = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == u"线路")
                line = action;
        QVERIFY(line);
        line->trigger();
        menu->close();
    }
    QVERIFY(lineWindow());
    QTRY_VERIFY(lineWindow()->isVisible());
    QCOMPARE(lineWindow()->windowTitle(), QStringLiteral("线路"));
}

// Stations 2, 5 and 7 of eight are found and polled in turn; the main window's value box
// keeps its own station's lux meanwhile, and its sending controls are held until the line
// view stops.
void TestLineWindow::showsTheStationsOfTheBus() {
    SimProcess bus({"--line", "--baud", QString::number(kRate), "--sensor", "2:lux=200", "--sensor",
                    "5:lux=500", "--sensor", "7:lux=700"});
    open(bus.path());
    scan(8, 3);
    for (int row = 0; row < 3; ++row) {
        const int station = QList<int>{2, 5, 7}[row];
        QCOMPARE(cellText(row, window::LineWindow::StationColumn), QString::number(station));
        QTRY_COMPARE(cellText(row, window::LineWindow::LuxColumn), QString::number(station * 100));
        QTRY_VERIFY(cellText(row, window::LineWindow::GoodColumn).toInt() >= 3);
        QCOMPARE(cellText(row, window::LineWindow::FailedColumn), QStringLiteral("0"));
        QVERIFY(cellText(row, window::LineWindow::ResponseColumn).toInt() > 0);
    }
    QCOMPARE(tool->h.text(names::valueBox(0)), QStringLiteral("0"));
    QCOMPARE(tool->h.text(names::kCommandBox), QString());
    QVERIFY(!tool->h.window().control(names::kPollButton)->isEnabled());
    QVERIFY(!tool->h.window().control(names::kQueryButton)->isEnabled());
    QTest::mouseClick(find<QPushButton>("stopLineButton"), Qt::LeftButton);
    QTRY_VERIFY(tool->h.window().control(names::kPollButton)->isEnabled());
    // The main window has the line again, and its own query paints its own box.
    tool->h.setText(names::kStationField, QStringLiteral("5"));
    tool->h.click(names::kQueryButton);
    QTRY_COMPARE(tool->h.text(names::valueBox(0)), QStringLiteral("500"));
    QVERIFY(tool->h.messages.texts().isEmpty());
}

// A sensor at 9600 is found while the scan tries every rate, the last of them 19200; the
// port is back at 9600 for the polls, which reach it.
void TestLineWindow::everyRateIsScannedThenThePortsRatePolled() {
    SimProcess bus({"--line", "--baud", "9600", "--sensor", "2:lux=200"});
    open(bus.path(), 9600);
    find<QCheckBox>("allRates")->setChecked(true);
    scan(2, 1);
    QCOMPARE(cellText(0, window::LineWindow::StationColumn), QStringLiteral("2"));
    QCOMPARE(cellText(0, window::LineWindow::RateColumn), QStringLiteral("9600"));
    QTRY_VERIFY(cellText(0, window::LineWindow::GoodColumn).toInt() >= 3);
    QCOMPARE(cellText(0, window::LineWindow::FailedColumn), QStringLiteral("0"));
    QCOMPARE(find<QProgressBar>("scanProgress")->maximum(), 12);
}

// From its row, 5 becomes 9 through the address change, which the journal keeps; a number
// above 35 is refused with the address change's own message, and a number that answers
// already is refused before anything is sent.
void TestLineWindow::renumbersAStationAndJournalsIt() {
    SimProcess bus({"--line", "--baud", QString::number(kRate), "--sensor", "2:lux=200", "--sensor",
                    "5:lux=500"});
    open(bus.path());
    scan(6, 2);
    const auto renumber = [this](int station, const QString &target) {
        lineWindow()->askForNumber(station);
        auto *dialog = find<QDialog>("renumberDialog");
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("renumberTarget"))->setText(target);
        dialog->accept();
    };
    renumber(5, QStringLiteral("9"));
    QTRY_COMPARE(cellText(1, window::LineWindow::StationColumn), QStringLiteral("9"));
    QTRY_COMPARE(journal(), QStringLiteral("5 -> 9, ok"));
    const int good = cellText(1, window::LineWindow::GoodColumn).toInt();
    QTRY_VERIFY(cellText(1, window::LineWindow::GoodColumn).toInt() > good); // polled at 9
    QCOMPARE(cellText(1, window::LineWindow::FailedColumn), QStringLiteral("0"));
    QCOMPARE(find<QLabel>("lineStatus")->text(), QStringLiteral("站号 5 已改为 9"));

    renumber(2, QStringLiteral("36"));
    QTRY_COMPARE(tool->h.messages.texts(),
                 QStringList{QStringLiteral("请指定正确的设备地址，正确值范围为1-35!")});
    renumber(2, QStringLiteral("9"));
    QTRY_COMPARE(tool->h.messages.texts().size(), 2);
    QCOMPARE(tool->h.messages.texts().last(),
             QStringLiteral("这个站号在线路上已有传感器应答：请换一个站号。"));
    QCOMPARE(journal(), QStringLiteral("5 -> 9, ok"));
    QCOMPARE(cellText(0, window::LineWindow::StationColumn), QStringLiteral("2"));
    QCOMPARE(tool->h.text(names::kStationField), QStringLiteral("1")); // the main window's own
}

// While the main window polls the line view neither scans nor starts the assistant; the main
// window's polling goes on.
void TestLineWindow::refusesToStartWhileTheMainWindowPolls() {
    SimProcess bus({"--line", "--baud", QString::number(kRate), "--sensor", "1:lux=100"});
    open(bus.path());
    tool->h.click(names::kPollButton);
    QTRY_COMPARE(tool->h.text(names::valueBox(0)), QStringLiteral("100"));
    QTest::mouseClick(find<QPushButton>("scanButton"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("startAssistant"), Qt::LeftButton);
    const QString refusal =
        QStringLiteral("主窗口正在循环查询：请先按“停止”，线路上一次只能有一个请求。");
    QCOMPARE(tool->h.messages.texts(), (QStringList{refusal, refusal}));
    QCOMPARE(tool->h.session.line().survey().phase(), survey::LineSurvey::Phase::Idle);
    QCOMPARE(find<QTableWidget>("stationTable")->rowCount(), 0);
    QVERIFY(tool->h.timer2()->isActive());
    QVERIFY(tool->h.window().control(names::kStopButton)->isEnabled());
    const QString polls = tool->h.text(names::kPollCounter);
    QTRY_VERIFY(tool->h.text(names::kPollCounter) != polls);
}

// Three new sensors at 1, each plugged once the one before is unplugged, get 2, 3 and 4,
// each checked there; one journal row each.
void TestLineWindow::assistantNumbersThreeSensorsOneByOne() {
    ControlledBus bus;
    open(bus.path());
    find<QLineEdit>("numbersField")->setText(QStringLiteral("2-4"));
    QTest::mouseClick(find<QPushButton>("startAssistant"), Qt::LeftButton);
    auto *numbered = find<QListWidget>("numberedList");
    const auto said = [numbered] {
        QStringList lines;
        for (int i = 0; i < numbered->count(); ++i)
            lines << numbered->item(i)->text();
        return lines.join(u'\n');
    };
    QTRY_VERIFY(find<QLabel>("step1")->font().bold());
    for (int number = 2; number <= 4; ++number) {
        bus.command(QByteArray("add 1:lux=") + QByteArray::number(100 + number));
        QTRY_VERIFY_WITH_TIMEOUT(
            said().contains(QStringLiteral("站号 %1  照度 %2  正常").arg(number).arg(100 + number)),
            10000);
        bus.command("remove " + QByteArray::number(number));
    }
    QTRY_COMPARE(find<QLabel>("assistantStatus")->text(), QStringLiteral("已分配 3 个站号：2 3 4"));
    QCOMPARE(journal(), QStringLiteral("1 -> 2, ok|1 -> 3, ok|1 -> 4, ok"));
    QVERIFY(tool->h.window().control(names::kPollButton)->isEnabled());
    QVERIFY(tool->h.messages.texts().isEmpty());
}

QTEST_MAIN(TestLineWindow)
#include "tst_line_window.moc"
