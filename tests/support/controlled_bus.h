#pragma once

#include "sim_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A timed virtual bus whose sensors are plugged in and out while it runs, through its control
// pipe ("add 1:lux=100", "remove 1").
namespace testsupport {

class ControlledBus {
public:
    explicit ControlledBus(const QStringList &sensors = {}, int baud = 19200)
        : m_control(m_folder.filePath(QStringLiteral("bus.ctl"))),
          m_bus(QStringList{"--line", "--baud", QString::number(baud), "--control", m_control} +
                sensors) {}
    QString path() const { return m_bus.path(); }
    QString controlPath() const { return m_control; }
    // What the bus has said on its standard error so far.
    QString log() { return m_bus.log(); }
    bool terminate() { return m_bus.terminate(); }
    // Carried out once the bus says so.
    void command(const QByteArray &line) {
        const qsizetype said = m_bus.log().count(QStringLiteral("control: "));
        QFile pipe(m_control);
        QVERIFY(pipe.open(QIODevice::WriteOnly));
        pipe.write(line + '\n');
        pipe.close();
        QTRY_COMPARE(m_bus.log().count(QStringLiteral("control: ")), said + 1);
    }

private:
    QTemporaryDir m_folder;
    QString m_control;
    SimProcess m_bus;
};

} // namespace testsupport
