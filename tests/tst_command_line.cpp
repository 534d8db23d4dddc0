/*
 * Starts the built rx4418k-tool as a separate process and judges it by its exit status, its two
 * output streams, the files beside it and what /proc shows of it. The short-lived cases go through
 * one helper that strips the display settings from the environment. Cases that depend on files
 * beside the program run a copy from a temporary folder, so the build's own folder stays as it
 * was. The cases that need a running window poll its output for a known line before they look any
 * further, and end the process themselves.
 */
#include "operator_install.h"
#include "program_run.h"
#include "sim_process.h"

#include "link/comm_set.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// rx4418k-tool's own options, run as a user runs them: no display needed for any of them.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listPortsPrintsTheTable();
    void listPortsEscapesControlCharacters_data();
    void listPortsEscapesControlCharacters();
    void listPortsShowsKeptDevices();
    void helpNamesEveryOption();
    void badOptionIsOneLineAndStatusTwo_data();
    void badOptionIsOneLineAndStatusTwo();
    void firstPaintIsReported();
    void demoRunsTheSensorBesideItAndEndsIt_data();
    void demoRunsTheSensorBesideItAndEndsIt();
    void noDisplayIsSaidWithTheCommandLine_data();
    void noDisplayIsSaidWithTheCommandLine();

private:
    using Run = testsupport::ProgramRun;
    // The environment given here is laid over the system's; it does not replace it.
    static Run run(const QStringList &arguments, const QProcessEnvironment &environment = {});
};

TestCommandLine::Run TestCommandLine::run(const QStringList &arguments,
                                          const QProcessEnvironment &environment) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The removals come before the caller's variables are laid on top, so a test could still set
    // either of these on purpose. Without them a developer's desktop session would change what the
    // tool does.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString &name : environment.keys())
        env.insert(name, environment.value(name));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(RX4418K_TOOL_PATH), arguments);
    return testsupport::finishProgram(tool, 10000);
}

void TestCommandLine::listPortsPrintsTheTable() {
    QProcessEnvironment named;
    named.insert(QStringLiteral("RX4418K_COM2"), QStringLiteral("/dev/rx4418k-test-port"));
    const Run result = run({"--list-ports"}, named);
    QCOMPARE(result.status, 0);
    // Dropping empty parts removes the piece after the last newline. With the heading at index 0,
    // the row of COMn is lines[n].
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 17); // a heading and COM1 to COM16
    QVERIFY2(lines[0].startsWith(QStringLiteral("port")), qPrintable(lines[0]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("COM2")) &&
                 lines[2].contains(QStringLiteral("/dev/rx4418k-test-port")),
             qPrintable(lines[2]));
    QVERIFY(lines[16].startsWith(QStringLiteral("COM16")));
}

// A device the window kept for a port (comm.ports beside comm.set) is what the port stands
// for, unless a variable names it.
void TestCommandLine::listPortsShowsKeptDevices() {
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("rx4418k-tool"));
    // The tool looks for comm.ports beside its own program file, so it has to run from the folder
    // in which the test writes that file. QFile::copy carries the permissions over, which keeps
    // the copy executable.
    QVERIFY(QFile::copy(QStringLiteral(RX4418K_TOOL_PATH), program));
    QFile kept(folder.filePath(QStringLiteral("comm.ports")));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("RX4418K_COM3=tcp://127.0.0.1:4001\nRX4418K_COM4=/dev/rx4418k-test-kept\n");
    // Closing writes out the buffered text; the tool must not start before it is on disk.
    kept.close();
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // COM3 must have no variable, or the kept device would not be used. COM4 gets both a variable
    // and a kept line, to show that the variable wins and that its row is not marked as kept.
    env.remove(QStringLiteral("RX4418K_COM3"));
    env.insert(QStringLiteral("RX4418K_COM4"), QStringLiteral("/dev/rx4418k-test-variable"));
    tool.setProcessEnvironment(env);
    tool.start(program, {"--list-ports"});
    const Run result = testsupport::finishProgram(tool, 10000);
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 17);
    QVERIFY2(lines[3].startsWith(u"COM3 ") && lines[3].contains(u"tcp://127.0.0.1:4001") &&
                 lines[3].contains(u"kept"),
             qPrintable(lines[3]));
    QVERIFY2(lines[4].contains(u"/dev/rx4418k-test-variable") && !lines[4].contains(u"kept"),
             qPrintable(lines[4]));
}

// A name with a control character in it cannot forge a row, nor move the terminal's cursor.
void TestCommandLine::listPortsEscapesControlCharacters_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("shown");
    // The doubled backslash in the expected text is one printed backslash: the newline is shown as
    // the four characters \x0a.
    QTest::newRow("newline") << "/dev/x\nCOM2  /dev/forged"
                             << "/dev/x\\x0aCOM2  /dev/forged";
    QTest::newRow("carriage return") << "/dev/x\rCOM9"
                                     << "/dev/x\\x0dCOM9";
    QTest::newRow("escape sequence") << "/dev/x\x1b[2J"
                                     << "/dev/x\\x1b[2J";
    QTest::newRow("tab") << "/dev/a\tb"
                         << "/dev/a\\x09b";
}

void TestCommandLine::listPortsEscapesControlCharacters() {
    QFETCH(QString, device);
    QFETCH(QString, shown);
    QProcessEnvironment named;
    named.insert(QStringLiteral("RX4418K_COM1"), device);
    const Run result = run({"--list-ports"}, named);
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    // A newline printed raw would split the COM1 row and give 18 lines instead of 17.
    QCOMPARE(lines.size(), 17);
    QVERIFY2(lines[1].startsWith(QStringLiteral("COM1")) && lines[1].contains(shown),
             qPrintable(lines[1]));
    // The blank after the number makes this the real COM2 row, in its usual place.
    QVERIFY2(lines[2].startsWith(QStringLiteral("COM2 ")), qPrintable(lines[2]));
    // A newline is itself a control character, so it is let through by name as the end of a row;
    // any other one fails the test.
    for (const QChar c : result.out)
        QVERIFY(c == u'\n' || c.category() != QChar::Other_Control);
}

void TestCommandLine::helpNamesEveryOption() {
    const Run result = run({"--help"});
    QCOMPARE(result.status, 0);
    for (const char *option : {"--list-ports", "--help", "--version", "--demo", "RX4418K_COMn"})
        QVERIFY2(result.out.contains(QLatin1String(option)), option);
    const Run version = run({"--version"});
    QCOMPARE(version.status, 0);
    QVERIFY(version.out.startsWith(QStringLiteral("rx4418k-tool ")));
}

// With no display: never the toolkit's abort, always one line and status 2.
void TestCommandLine::badOptionIsOneLineAndStatusTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown option") << QStringList{"--no-such-option"} << "no-such-option";
    // The quotes belong to the expected text, so the message has to name the offending word
    // exactly. For "-x" below it is named without its dash.
    QTest::newRow("argument") << QStringList{"COM3"} << "'COM3'";
    QTest::newRow("unknown single-dash option") << QStringList{"-x"} << "'x'";
    // "xcb" is the value of -platform and must not be taken for a stray argument; the first word
    // left over is "extra".
    QTest::newRow("after the toolkit's options")
        << QStringList{"-platform", "xcb", "-reverse", "extra"} << "'extra'";
    QTest::newRow("a language without texts") << QStringList{"--language", "fr"} << "'fr'";
}

void TestCommandLine::badOptionIsOneLineAndStatusTwo() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    // Exactly one newline means one line of message, with no usage text or toolkit output around
    // it.
    QCOMPARE(result.err.count(u'\n'), 1);
    QVERIFY2(result.err.startsWith(QStringLiteral("rx4418k-tool: ")) && result.err.contains(named),
             qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
}

// The benchmark times start-up by this line; the tool starts as an operator's does, its
// settings beside it naming a port with a sensor on it.
void TestCommandLine::firstPaintIsReported() {
    // Declared before the tool, the sensor is destroyed after it, so the port stays alive as long
    // as the tool may be reading it.
    testsupport::SimProcess sensor({"--lux", "1234"});
    QVERIFY(!sensor.path().isEmpty());
    const testsupport::OperatorInstall tool(QStringLiteral(RX4418K_TOOL_PATH), sensor.path());
    QVERIFY(tool.ready());
    QProcess process;
    process.setProcessEnvironment(tool.environment());
    process.start(tool.program(), QStringList{});
    QByteArray err;
    // Each read hands over only what is new, and the wanted line may arrive in two pieces, so the
    // text is collected in err. The macro evaluates its expression repeatedly; a collected text
    // that once contained the line goes on containing it.
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("first paint\n"),
                             20000);
    process.kill();
    // Waiting after the kill lets the process end before its QProcess object and the folder it ran
    // from are destroyed.
    process.waitForFinished();
}

namespace {
// The processes whose parent is this one.
QList<qint64> childrenOf(qint64 parent) {
    // Walks the numbered folders of /proc and reads each one's stat file. A process that ends
    // between the listing and the open is passed over, and zombies (state Z) are not counted.
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        // Cutting after the last bracket copes with any name: "42 (a) b) S 7 ..." leaves "S 7
        // ...", so field 0 is the state and field 1 the parent. The size check covers a process
        // that vanished before its line was read.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent && fields[0] != "Z")
            children << pid;
    }
    return children;
}

// The devices a process holds open.
QStringList openDevices(qint64 pid) {
    // Each entry of the fd folder is a link to what is open there. QDir::System lets through links
    // to things that are neither plain files nor folders, as devices are. A process that is gone
    // gives an empty list.
    QStringList devices;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo &fd : QDir(folder).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        devices << fd.symLinkTarget();
    return devices;
}
} // namespace

// --demo from an installed copy: the sensor program beside it runs on a timed line at the
// saved rate, the window holds the sensor's device open as port 1 without touching comm.set,
// and the sensor is gone once the window has ended on a signal.
void TestCommandLine::demoRunsTheSensorBesideItAndEndsIt_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestCommandLine::demoRunsTheSensorBesideItAndEndsIt() {
    QFETCH(int, signalNumber);
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("rx4418k-tool"));
    const QString sensorProgram = folder.filePath(QStringLiteral("rx4418k-sim"));
    const QString settings = folder.filePath(QStringLiteral("comm.set"));
    QVERIFY(QFile::copy(QStringLiteral(RX4418K_TOOL_PATH), program));
    QVERIFY(QFile::copy(QStringLiteral(RX4418K_SIM_PATH), sensorProgram));
    // The saved settings name port 3 at 4800. The demo has to take the speed from here but use
    // port 1, and leave the file as it is.
    QVERIFY(seriallink::writeCommSet(settings, 3, 4800));
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A COM1 variable inherited from the caller could otherwise interfere with the port the demo
    // takes for itself.
    env.remove(QStringLiteral("RX4418K_COM1"));
    tool.setProcessEnvironment(env);
    tool.start(program, {"--demo", "--language", "en"});
    QByteArray out;
    // The awaited text stands behind the device name on its line, so the name is complete once
    // this has been seen.
    QTRY_VERIFY_WITH_TIMEOUT((out += tool.readAllStandardOutput()).contains(" as COM1\n"), 20000);
    // From "virtual sensor on /dev/pts/5 as COM1" the first cut leaves "/dev/pts/5 as COM1" and
    // the second its first word.
    const QString device = QString::fromLocal8Bit(out)
                               .section(QStringLiteral("virtual sensor on "), 1)
                               .section(u' ', 0, 0);
    QVERIFY2(device.startsWith(u"/dev/"), out.constData());

    // Taken while the tool is still running: once it has ended, the sensor could no longer be
    // found by its parent.
    const QList<qint64> children = childrenOf(tool.processId());
    QCOMPARE(children.size(), 1);
    const qint64 sensor = children.first();
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(sensor)).symLinkTarget(), sensorProgram);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(sensor));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    // The arguments in cmdline are separated by zero bytes; index 0 is the program itself, so the
    // three compared start at 1. The 4800 is the rate from comm.set.
    QCOMPARE(cmdline.readAll().split('\0').mid(1, 3),
             (QList<QByteArray>{"--line", "--baud", "4800"}));
    // The window may open the device some time after the line was printed, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(openDevices(tool.processId()).contains(device), 10000);

    ::kill(pid_t(tool.processId()), signalNumber);
    const Run ended = testsupport::finishProgram(tool, 10000);
    QCOMPARE(ended.status, 0);
    // A zombie keeps its /proc entry, so this asks that the sensor was waited for as well as
    // ended.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(sensor)));
    QFile saved(settings);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Had the demo saved its own port, the file would now begin with 1 instead of 3.
    QCOMPARE(saved.readAll(), QByteArray("3,4800\r\n"));
}

// With nowhere to show the window the toolkit would abort (status 134, "Reinstalling the
// application may fix this problem"); the tool says what is missing and where the command line
// is, status 1. -platform=NAME is a form the toolkit does not take.
void TestCommandLine::noDisplayIsSaidWithTheCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    const QString english = QStringLiteral(
        "rx4418k-tool: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
        "set); the sensor from the command line: rx4418k (rx4418k --help)\n");
    QTest::newRow("nothing given") << QStringList{} << english;
    // This form has to end in the same message as no argument at all, not in the status 2 of a bad
    // option.
    QTest::newRow("-platform=offscreen") << QStringList{"-platform=offscreen"} << english;
    QTest::newRow("in Chinese") << QStringList{"--language", "zh"}
                                << QStringLiteral(
                                       "rx4418k-tool：没有可以打开窗口的显示器（DISPLAY 和 "
                                       "WAYLAND_DISPLAY 都未设置）；命令行使用传感器："
                                       "rx4418k（rx4418k --help）\n");
}

void TestCommandLine::noDisplayIsSaidWithTheCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    // The shared helper leaves WAYLAND_DISPLAY in place, so this case builds its own environment
    // with all three variables gone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(RX4418K_TOOL_PATH), arguments);
    const Run result = testsupport::finishProgram(tool, 10000);
    // The whole error text is compared, so a line added by the toolkit before or after the message
    // fails the test.
    QCOMPARE(result.err, said);
    QCOMPARE(result.status, 1);
    QVERIFY(result.out.isEmpty());
}

// Gives the tests a QCoreApplication, whose event loop the polling macros run, without needing a
// display for the test program itself.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
