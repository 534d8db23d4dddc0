#pragma once

// What the floors print: their CPU per 50 ms tick over a run of some seconds after two of
// warming up, counted as the benchmark counts the tool's, the process's CPU over the run.
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace bench {

inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Prints "cpu per tick N ms" after the run and ends the event loop.
inline void reportCpuPerTick(QObject *context, int seconds) {
    static double cpuStart = 0;
    QTimer::singleShot(std::chrono::seconds(2), Qt::PreciseTimer, context,
                       [] { cpuStart = cpuSeconds(); });
    QTimer::singleShot(std::chrono::seconds(2 + seconds), Qt::PreciseTimer, context, [seconds] {
        const double cpu = cpuSeconds() - cpuStart;
        std::printf("cpu per tick %.4f ms\n", cpu * 1000 / (seconds * 20.0));
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

} // namespace bench
