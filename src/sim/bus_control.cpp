/*
 * Reads text commands from a named pipe on the event loop and turns each into a sensor plugged
 * into or out of the bus. open() must succeed before anything is read; from then on the notifier
 * calls readCommands(), which cuts the stream into lines for run(). Outcomes and refusals go to
 * standard error, as the pipe carries nothing back.
 */
#include "sim/bus_control.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {
constexpr qsizetype kLongestCommand = 256;

void say(const QString &text) {
    std::fprintf(stderr, "control: %s\n", qPrintable(text));
    std::fflush(stderr);
}
} // namespace

BusControl::BusControl(Bus &bus, Maker maker, QObject *parent)
    : QObject(parent), m_bus(bus), m_maker(std::move(maker)) {}

// The notifier goes before its descriptor is closed, so it never watches a closed one. A pipe that
// was there before open() stays in place.
BusControl::~BusControl() {
    m_notifier.reset();
    for (const int fd : {m_fd, m_keepOpen})
        if (fd >= 0)
            ::close(fd);
    if (m_made)
        QFile::remove(m_path);
}

bool BusControl::open(const QString &path, QString *why) {
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    struct stat node {};
    // lstat does not follow links, so even a symbolic link to a pipe is refused.
    if (::lstat(name.constData(), &node) == 0 && !S_ISFIFO(node.st_mode)) {
        *why = QStringLiteral("--control %1: there is something else there, not a named pipe")
                   .arg(path);
        return false;
    }
    if (::mkfifo(name.constData(), 0600) == 0)
        m_made = true;
    else if (errno != EEXIST) {
        *why =
            QStringLiteral("--control %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The order matters: a non-blocking open for writing fails with ENXIO while the pipe has no
    // reader, and m_fd is that reader.
    m_keepOpen = m_fd < 0 ? -1 : ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 || m_keepOpen < 0) {
        *why =
            QStringLiteral("--control %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &BusControl::readCommands);
    return true;
}

void BusControl::readCommands() {
    char bytes[512];
    ssize_t length = 0;
    while ((length = ::read(m_fd, bytes, sizeof bytes)) > 0)
        m_pending.append(bytes, qsizetype(length));
    qsizetype end = 0;
    // A read may end mid-command: of "add 5\nrem", "add 5" runs and "rem" waits for its remainder.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        run(QString::fromUtf8(line).trimmed());
    }
    if (m_pending.size() > kLongestCommand) {
        say(QStringLiteral("a command longer than %1 bytes, dropped").arg(kLongestCommand));
        m_pending.clear();
    }
}

void BusControl::run(const QString &command) {
    if (command.isEmpty())
        return;
    const QString verb = command.section(u' ', 0, 0), argument = command.section(u' ', 1).trimmed();
    if (verb == u"add") {
        const auto spec = sensorSpec(argument);
        if (!spec) {
            say(QStringLiteral("'%1': not a sensor (STATION[:turnaround=MS,lux=N,drop=PCT,prompt])")
                    .arg(argument));
            return;
        }
        // The maker fills in setup through the reference, so it must run before setup is handed to
        // plug().
        BusSensor setup{};
        std::unique_ptr<SensorModel> model = m_maker(*spec, setup);
        m_bus.plug(setup, std::move(model));
        say(QStringLiteral("station %1 plugged in").arg(spec->station));
        return;
    }
    bool number = false;
    const int station = argument.toInt(&number);
    if (verb == u"remove" && number) {
        say(m_bus.unplug(station) ? QStringLiteral("station %1 unplugged").arg(station)
                                  : QStringLiteral("no sensor at station %1").arg(station));
        return;
    }
    say(QStringLiteral("'%1': not a command (add SPEC, remove STATION)").arg(command));
}

} // namespace sim
