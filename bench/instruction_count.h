#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>

namespace bench {

// What one run under callgrind counted: the instructions the program executed, from its
// start to its exit, and the polls it made.
struct CountedRun {
    long long instructions = -1; // -1: valgrind is missing or the run failed
    long long polls = 0;
};

bool haveValgrind();

// Runs the program under callgrind to its exit. With stopAfter > 0 it is sent SIGINT that long
// after its start (for a program with no count of its own, which ends on it); its polls are
// then the lines starting with pollLine it wrote, else the given polls.
CountedRun countInstructions(
    const QString &program, const QStringList &arguments, long long polls,
    std::chrono::milliseconds stopAfter = {}, const QByteArray &pollLine = QByteArray(),
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Instructions per poll from a short run and a long one of the same program: what start-up and
// the end cost falls out of the difference. -1 when either failed.
double perPoll(const CountedRun &shorter, const CountedRun &longer);

} // namespace bench
