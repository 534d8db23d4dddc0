#include "cli/rotating_csv.h"
#include "file_faults.h"
#include "program_run.h"
#include "records/data_log.h"
#include "records/journal.h"
#include "sim_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::SmallDisk;

namespace {

const QDateTime kHour(QDate(2026, 12, 31), QTime(14, 2, 3, 120));

records::ExchangeRecord reading(int lux) {
    return {kHour, 5, lux, true, QStringLiteral("ok"), QString()};
}

QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each program's way into a record file: it writes its first bytes there, or says why not.
using Writer = std::function<bool(const QString &path, QString *why)>;

bool journalWrite(const QString &path, QString *why) {
    records::JournalEntry entry{kHour,    "rx4418k", "COM1", "/dev/ttyUSB0", 1,
                                "offset", "500",     "601",  "ok",           ""};
    return records::appendToJournal(path, entry, why);
}

bool dataLogWrite(const QString &path, QString *why) {
    records::DataLog log;
    const bool started = log.start(path, why);
    log.stop();
    return started;
}

bool csvWrite(const QString &path, QString *why) {
    cli::RotatingCsv csv(path, cli::Rotation::None);
    const bool written = csv.write(reading(1234));
    *why = csv.errorString();
    return written;
}

// The hourly file of kHour: the path given is where that file goes.
bool hourlyCsvWrite(const QString &path, QString *why) {
    const QString base = QFileInfo(path).dir().filePath(QStringLiteral("lux.csv"));
    if (cli::rotatedPath(base, cli::Rotation::Hourly, kHour) != path)
        return false;
    cli::RotatingCsv csv(base, cli::Rotation::Hourly);
    const bool written = csv.write(reading(1234));
    *why = csv.errorString();
    return written;
}

const std::vector<std::pair<const char *, Writer>> &writers() {
    static const std::vector<std::pair<const char *, Writer>> all = {
        {"changes.csv", journalWrite},
        {"lux-20261231-1402.csv", dataLogWrite},
        {"lux.csv", csvWrite},
        {"lux-2026-12-31T14.csv", hourlyCsvWrite}};
    return all;
}

constexpr uid_t kSomebodyElse = 65534; // nobody

} // namespace

// The files the records are written to: the journal, the data log, watch's CSV and its hourly
// and daily files.
class TestRecordFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyRegularFilesAreWritten_data();
    void onlyRegularFilesAreWritten();
    void anAppendAfterATornRowStartsANewLine_data();
    void anAppendAfterATornRowStartsANewLine();
    void aFullDiskTearsOneRowAndTheNextRunStartsANewLine();
    void passwordFileIsAShortRegularFile_data();
    void passwordFileIsAShortRegularFile();
    void aSignalEndsWatchWhateverItIsHeldIn();
};

// What stands at a record file's path: each program writes a regular file (through a link
// of the file's own owner) and refuses anything else, with the reason, without waiting and
// without changing it.
void TestRecordFiles::onlyRegularFilesAreWritten_data() {
    QTest::addColumn<QString>("inItsPlace");
    QTest::addColumn<QString>("reason"); // empty: written
    QTest::newRow("nothing yet") << "nothing"
                                 << "";
    QTest::newRow("a regular file") << "file"
                                    << "";
    QTest::newRow("a link to a file of its owner") << "link to own file"
                                                   << "";
    QTest::newRow("a link to another owner's file") << "link to other's file"
                                                    << "链接指向另一用户的文件";
    QTest::newRow("a link to nothing") << "link to nothing"
                                       << "链接指向的文件不存在";
    QTest::newRow("a named pipe nobody reads") << "pipe"
                                               << "是没有读取方的命名管道";
    QTest::newRow("a named pipe somebody reads") << "read pipe"
                                                 << "不是普通文件";
    QTest::newRow("a link to a named pipe") << "link to pipe"
                                            << "是没有读取方的命名管道";
    QTest::newRow("a link to a device") << "link to device"
                                        << "不是普通文件";
    QTest::newRow("a folder") << "folder"
                              << "是文件夹";
    QTest::newRow("a link to a folder") << "link to folder"
                                        << "是文件夹";
}

void TestRecordFiles::onlyRegularFilesAreWritten() {
    QFETCH(QString, inItsPlace);
    QFETCH(QString, reason);
    if (inItsPlace == u"link to other's file" && ::geteuid() != 0)
        QSKIP("only root can give a link another owner");
    const QByteArray before = "root:x:0:0:root:/root:/bin/bash\n";
    for (const auto &[name, write] : writers()) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(name));
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        const QByteArray pathName = QFile::encodeName(path), targetName = QFile::encodeName(target);
        int reader = -1;
        if (inItsPlace.endsWith(u"file")) {
            QFile file(inItsPlace == u"file" ? path : target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        if (inItsPlace.endsWith(u"pipe"))
            QCOMPARE(::mkfifo(inItsPlace.startsWith(u"link") ? targetName : pathName, 0600), 0);
        if (inItsPlace == u"read pipe")
            QVERIFY((reader = ::open(pathName, O_RDONLY | O_NONBLOCK)) >= 0);
        if (inItsPlace.endsWith(u"folder"))
            QVERIFY(QDir().mkdir(inItsPlace.startsWith(u"link") ? target : path));
        if (inItsPlace == u"link to device")
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        else if (inItsPlace.startsWith(u"link"))
            QVERIFY(QFile::link(target, path));
        if (inItsPlace == u"link to other's file")
            QCOMPARE(::lchown(pathName, kSomebodyElse, kSomebodyElse), 0);

        QString why;
        const bool written = write(path, &why);
        if (reader >= 0) {
            char byte = 0;
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0)); // nothing came through
            ::close(reader);
        }
        QVERIFY2(written == reason.isEmpty(),
                 qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + why));
        if (!reason.isEmpty())
            QCOMPARE(why, reason);
        const QFileInfo info(path);
        if (inItsPlace == u"link to own file")
            QVERIFY(contentOf(target) != before && info.isSymLink());
        if (inItsPlace == u"link to other's file")
            QCOMPARE(contentOf(target), before);
        if (inItsPlace == u"link to nothing")
            QVERIFY(!QFileInfo::exists(target));
    }
}

// A restart within the hour adds to its file: a row after one that a full disk cut short
// starts a line of its own.
void TestRecordFiles::anAppendAfterATornRowStartsANewLine_data() {
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<QByteArray>("between"); // what goes before the new row
    const QByteArray header = records::logHeader().toUtf8();
    const QByteArray row = records::logRow(reading(1200)).toUtf8();
    QTest::newRow("torn inside its time") << header + row.left(15) << QByteArray("\n");
    QTest::newRow("torn before its line end") << header + row.chopped(1) << QByteArray("\n");
    QTest::newRow("a header torn") << header.left(9) << QByteArray("\n");
    QTest::newRow("whole rows") << header + row << QByteArray();
    QTest::newRow("empty") << QByteArray() << header;
}

void TestRecordFiles::anAppendAfterATornRowStartsANewLine() {
    QFETCH(QByteArray, there);
    QFETCH(QByteArray, between);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("lux.csv"));
    const QString path = cli::rotatedPath(base, cli::Rotation::Hourly, kHour);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(there) == there.size());
    file.close();
    cli::RotatingCsv csv(base, cli::Rotation::Hourly);
    QVERIFY2(csv.write(reading(1234)), qPrintable(csv.errorString()));
    QCOMPARE(contentOf(path), there + between + records::logRow(reading(1234)).toUtf8());
}

// On a disk of its own: the row the disk cannot take is cut where the disk filled up, watch
// says so; once there is room, the next run's rows each start a line of their own.
void TestRecordFiles::aFullDiskTearsOneRowAndTheNextRunStartsANewLine() {
    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    const QString base = disk.filePath(QStringLiteral("lux.csv"));
    const QString path = cli::rotatedPath(base, cli::Rotation::Hourly, kHour);
    int written = 0;
    {
        cli::RotatingCsv csv(base, cli::Rotation::Hourly);
        QVERIFY(csv.write(reading(1000)));
        QVERIFY(disk.fill());
        while (written < 1000 && csv.write(reading(1001 + written)))
            ++written;
        QCOMPARE(csv.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }
    QVERIFY2(!contentOf(path).endsWith('\n'), "the disk cut no row short");
    disk.free();
    {
        cli::RotatingCsv again(base, cli::Rotation::Hourly);
        QVERIFY(again.write(reading(2000)));
        QVERIFY(again.write(reading(2001)));
    }
    const QList<QByteArray> lines = contentOf(path).split('\n');
    QCOMPARE(lines.size(), written + 6); // header, 1000, the rows, the torn one, two, the end
    QCOMPARE(lines[lines.size() - 3] + '\n', records::logRow(reading(2000)).toUtf8());
    QCOMPARE(lines[lines.size() - 2] + '\n', records::logRow(reading(2001)).toUtf8());
    const QByteArray torn = lines[lines.size() - 4];
    QVERIFY(records::logRow(reading(1001 + written)).toUtf8().startsWith(torn));
}

// watch reads --mqtt-password-file before anything else: a short regular file is taken
// (the run goes on to the port, which is not there), anything else is refused at once in one
// line, status 2, however much it would give and whether or not anybody writes it.
void TestRecordFiles::passwordFileIsAShortRegularFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const QString cannot = QStringLiteral("rx4418k: cannot read --mqtt-password-file %1: ");
    QTest::newRow("4096 bytes") << "4096" << 3 << "rx4418k: the port did not open";
    QTest::newRow("a named pipe nobody writes") << "pipe" << 2 << cannot + "not a regular file";
    QTest::newRow("/dev/zero") << "/dev/zero" << 2 << cannot + "not a regular file";
    QTest::newRow("a folder") << "folder" << 2 << cannot + "is a folder";
    QTest::newRow("missing") << "missing" << 2 << cannot + "No such file or directory";
    const QString tooLong = QStringLiteral("rx4418k: --mqtt-password-file %1 is longer than 4096 "
                                           "bytes: it holds the password on its first line");
    QTest::newRow("4097 bytes") << "4097" << 2 << tooLong;
    QTest::newRow("50 MB") << "52428800" << 2 << tooLong;
}

void TestRecordFiles::passwordFileIsAShortRegularFile() {
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = file.startsWith(u'/') ? file : dir.filePath(file);
    if (file == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (file == u"folder")
        QVERIFY(QDir().mkdir(path));
    if (file.front().isDigit()) {
        QFile password(path);
        QVERIFY(password.open(QIODevice::WriteOnly));
        QVERIFY(password.write("s3cret\n") == 7 && password.resize(file.toLongLong()));
    }
    const testsupport::ProgramRun run = testsupport::runProgram(
        QStringLiteral(RX4418K_CLI_PATH),
        {"--port", "/dev/rx4418k-no-such-device", "watch", "--count", "1", "--mqtt",
         "mqtt://127.0.0.1/records", "--mqtt-user", "meter", "--mqtt-password-file", path},
        10000);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith(error.contains(u"%1") ? error.arg(path) : error),
             qPrintable(run.err));
    QCOMPARE(run.err.count(u'\n'), 1);
}

// watch writes into a pipe that nobody reads, held in write(): SIGTERM still ends it, by the
// signal itself once the bound has passed, since its event loop never gets it.
void TestRecordFiles::aSignalEndsWatchWhateverItIsHeldIn() {
    testsupport::SimProcess sensor({"--lux", "1234"});
    QVERIFY(sensor.path().startsWith(u"/dev/"));
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("out")));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    // Held open, never read, and full before watch writes its first line.
    const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
    const int filler = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(reader >= 0 && filler >= 0);
    ::fcntl(filler, F_SETPIPE_SZ, 4096);
    const QByteArray block(512, 'x');
    while (::write(filler, block.constData(), std::size_t(block.size())) > 0) {
    }
    QProcess watch;
    watch.setStandardOutputFile(QFile::decodeName(pipe));
    watch.start(QStringLiteral(RX4418K_CLI_PATH),
                {"--port", sensor.path(), "watch", "--period", "50"});
    QVERIFY(watch.waitForStarted());
    const QString wchan = QStringLiteral("/proc/%1/wchan").arg(watch.processId());
    QTRY_VERIFY_WITH_TIMEOUT(contentOf(wchan).contains("pipe_write"), 10000);
    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(watch.processId()), SIGTERM);
    const bool ended = watch.waitForFinished(15000);
    ::close(filler);
    ::close(reader);
    QVERIFY2(ended, "SIGTERM did not end watch");
    QVERIFY2(ending.elapsed() < 8000, qPrintable(QString::number(ending.elapsed())));
    QCOMPARE(watch.exitStatus(), QProcess::CrashExit);
}

QTEST_GUILESS_MAIN(TestRecordFiles)
#include "tst_record_files.moc"
