/*
 * Settles which port and rate a command runs on, then opens that port. Options from the command
 * line win; what they leave out comes from the saved settings file, and a missing rate at last
 * from the default. A bad option or the lack of a port ends the choice with a status for the
 * caller, while a bad saved value that can be done without only prints a warning. The resulting
 * line is then handed to the opening step, which returns once the port is open or has failed.
 */
#include "cli/line_choice.h"

#include "cli/options.h"
#include "cli/output.h"
#include "link/comm_set.h"
#include "link/tcp_address.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>

namespace cli {

namespace {

// What is wrong with the saved settings for this use; empty when nothing is.
struct SavedLine {
    bool exists = false;
    std::optional<int> port, baud;
    QString problem;
    QString path;
};

SavedLine readSavedLine() {
    SavedLine saved;
    saved.path = seriallink::settingsFilePath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    const QFileInfo file(saved.path);
    // QFileInfo::exists() follows links, so a dangling link would look like no file at all;
    // counting it as present lets the read report what is wrong.
    saved.exists = file.exists() || file.isSymLink();
    if (!saved.exists)
        return saved;
    const seriallink::CommSetReading reading = seriallink::readCommSet(saved.path);
    if (!reading.ok) {
        saved.problem = reading.problem;
        return saved;
    }
    // Port and rate are judged separately: a bad port still leaves a usable rate, and the reverse.
    if (reading.CommNum < 1 || reading.CommNum > kHighestPort)
        saved.problem = QCoreApplication::translate("cli", "port %1 is not COM1 to COM%2")
                            .arg(reading.CommNum)
                            .arg(kHighestPort);
    else
        saved.port = reading.CommNum;
    // A saved rate of 0 stands for the default rate, as in the window.
    const int rate = reading.CommRate ? reading.CommRate : kDefaultRate;
    if (rate < kLowestRate || rate > kHighestRate)
        saved.problem = QCoreApplication::translate("cli", "rate %1 is not %2 to %3 baud")
                            .arg(reading.CommRate)
                            .arg(kLowestRate)
                            .arg(kHighestRate);
    else
        saved.baud = rate;
    return saved;
}

QString howToChoose() {
    return QCoreApplication::translate(
        "cli", "choose one with --port COMn|PATH, or save one in the window");
}

} // namespace

std::optional<Line> chooseLine(const QString &portOption, const QString &baudOption, Output &out,
                               int *status) {
    Line line;
    const auto refuse = [&](const QString &text) {
        *status = out.usage(text);
        return std::nullopt;
    };
    // Whatever starts with COM, in either case, is a port number and never a path: com3 gives port
    // 3, while COMx is refused rather than tried as a device.
    if (portOption.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
        const auto port = wholeNumberIn(portOption.mid(3), 1, kHighestPort);
        if (!port)
            return refuse(QCoreApplication::translate("cli", "bad port '%1'").arg(portOption));
        line.port = *port;
    } else if (seriallink::isTcpAddress(portOption) && !seriallink::tcpAddress(portOption)) {
        return refuse(QCoreApplication::translate("cli", "bad gateway address '%1': "
                                                         "tcp://HOST:PORT, PORT 1 to 65535")
                          .arg(portOption));
    } else if (seriallink::isModbusTcpAddress(portOption) &&
               !seriallink::modbusTcpAddress(portOption)) {
        return refuse(QCoreApplication::translate("cli", "bad gateway address '%1': "
                                                         "mbtcp://HOST[:PORT][/UNIT], PORT 1 to "
                                                         "65535, UNIT 0 to 255")
                          .arg(portOption));
    } else {
        // Well-formed gateway addresses come here too and are kept as text, like a device path;
        // the branches above only catch malformed ones.
        line.device = portOption;
    }
    if (!baudOption.isEmpty()) {
        const auto baud = lineRate(baudOption);
        if (!baud)
            return refuse(QCoreApplication::translate("cli", "bad baud rate '%1': one of %2")
                              .arg(baudOption, lineRateList()));
        line.baud = *baud;
    }
    // With both options given the file is not even read, so a broken one causes no warning.
    if (!portOption.isEmpty() && !baudOption.isEmpty())
        return line; // nothing saved is used
    const SavedLine saved = readSavedLine();
    if (portOption.isEmpty()) {
        // No port can mean no file or a file with a bad port or unreadable contents; only the
        // latter cases have a path and a problem worth showing.
        if (!saved.port) {
            *status = out.error(
                kUsage,
                saved.exists
                    ? QCoreApplication::translate("cli", "%1: %2; no port to use: %3")
                          .arg(saved.path, saved.problem, howToChoose())
                    : QCoreApplication::translate("cli", "no port saved: %1").arg(howToChoose()));
            return std::nullopt;
        }
        line.port = *saved.port;
    }
    if (baudOption.isEmpty())
        line.baud = saved.baud.value_or(kDefaultRate);
    // Comes last because the warning names the port and rate finally chosen.
    if (!saved.problem.isEmpty())
        print(stderr, QCoreApplication::translate("cli", "rx4418k: %1: %2; using %3 at %4 baud\n")
                          .arg(saved.path, saved.problem, line.name())
                          .arg(line.baud));
    return line;
}

bool openLine(seriallink::PortComponent &comm, const Line &line) {
    if (line.port)
        comm.setCommPort(static_cast<std::int16_t>(line.port));
    // Set even when empty, so that a device left from an earlier choice does not stay in force.
    comm.setDevice(line.device);
    comm.setSettings(seriallink::SerialSettings{line.baud});
    if (!comm.setPortOpen(true))
        return false;
    // Only a pending open is waited for: had it settled already, openSettled would not come again
    // to end the loop.
    if (comm.opening()) {
        QEventLoop connecting;
        QObject::connect(&comm, &seriallink::SerialComponent::openSettled, &connecting,
                         &QEventLoop::quit);
        connecting.exec();
    }
    // Asked afresh, since settling can also mean that the connection failed.
    return seriallink::readsTrue(comm.PortOpen());
}

} // namespace cli
