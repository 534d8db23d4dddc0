/*
 * Runs a program under valgrind's callgrind tool and turns the totals it writes into instructions
 * per poll. countInstructions waits in a local event loop while the child's output is gathered,
 * then reads the total from a temporary file and settles the poll count. perPoll takes two such
 * runs and divides their difference. A failed run keeps its instructions at -1, which perPoll
 * passes on as -1.
 */
#include "instruction_count.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

namespace bench {

namespace {

QString valgrind() {
    return QStandardPaths::findExecutable(QStringLiteral("valgrind"));
}

long long totalsIn(const QString &outFile) {
    QFile file(outFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // MultilineOption lets ^ match at each line start; the first hit counts, so "summary: 5120000"
    // yields 5120000.
    static const QRegularExpression totals(QStringLiteral(R"(^(?:totals|summary): (\d+))"),
                                           QRegularExpression::MultilineOption);
    const auto m = totals.match(QString::fromLatin1(file.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

long long linesStartingWith(const QByteArray &output, const QByteArray &start) {
    long long lines = 0;
    for (const QByteArray &line : output.split('\n'))
        lines += line.startsWith(start) ? 1 : 0;
    return lines;
}

} // namespace

bool haveValgrind() {
    return !valgrind().isEmpty();
}

CountedRun countInstructions(const QString &program, const QStringList &arguments, long long polls,
                             std::chrono::milliseconds stopAfter, const QByteArray &pollLine,
                             const QProcessEnvironment &environment) {
    CountedRun run;
    // Removed with its contents on return, so the totals must be read before then.
    QTemporaryDir dir;
    if (!haveValgrind() || !dir.isValid())
        return run;
    const QString outFile = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess process;
    process.setProcessEnvironment(environment);
    QByteArray output;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop,
                     [&] { output += process.readAllStandardOutput(); });
    QTimer stop;
    stop.setSingleShot(true);
    // SIGINT lets the program end by itself; a death by signal would be a CrashExit, rejected
    // below.
    QObject::connect(&stop, &QTimer::timeout, &loop,
                     [&process] { ::kill(pid_t(process.processId()), SIGINT); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Nothing the bench counts takes anywhere near this long under callgrind.
    QTimer::singleShot(std::chrono::minutes(3), &loop, &QEventLoop::quit);
    process.start(valgrind(),
                  QStringList{QStringLiteral("--tool=callgrind"),
                              QStringLiteral("--callgrind-out-file=") + outFile, program} +
                      arguments);
    if (stopAfter.count() > 0)
        stop.start(stopAfter);
    loop.exec();
    // Still running here means the three-minute limit ended the loop, not the process.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.instructions = totalsIn(outFile);
    run.polls = stopAfter.count() > 0 ? linesStartingWith(output, pollLine) : polls;
    return run;
}

double perPoll(const CountedRun &shorter, const CountedRun &longer) {
    // Needing more polls in the longer run also rules out dividing by zero.
    if (shorter.instructions < 0 || longer.instructions < 0 || longer.polls <= shorter.polls)
        return -1;
    // With 5,000,000 instructions for 20 polls and 6,500,000 for 120, this is 1,500,000 / 100 =
    // 15,000.
    return double(longer.instructions - shorter.instructions) /
           double(longer.polls - shorter.polls);
}

} // namespace bench
