#include "link/port_names.h"

#include <QByteArray>
#include <QtGlobal>

namespace seriallink {

QString portDevice(std::int16_t port) {
#ifdef Q_OS_WIN
    return portEntryText(port);
#else
    const QByteArray variable = "RX4418K_COM" + QByteArray::number(port);
    QString mapped = qEnvironmentVariable(variable.constData());
    if (!mapped.isEmpty())
        return mapped;
    return QStringLiteral("/dev/ttyS") + QString::number(port - 1);
#endif
}

QString portEntryText(std::int16_t port) {
    return QStringLiteral("COM") + QString::number(port);
}

} // namespace seriallink
