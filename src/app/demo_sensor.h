#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <cstdint>

namespace app {

// The virtual sensor of --demo: the installed rx4418k-sim on a timed line of its own, which the
// window opens as port 1. It lives as long as this: stopped when this goes away, and by the
// system when this process ends any other way.
class DemoSensor final : public QObject {
    Q_OBJECT
public:
    explicit DemoSensor(QObject *parent = nullptr);
    ~DemoSensor() override;
    DemoSensor(const DemoSensor &) = delete;
    DemoSensor &operator=(const DemoSensor &) = delete;

    // The sensor program: the one beside this program first (a build tree, a portable copy),
    // then the one on PATH; empty when there is neither.
    static QString findProgram(const QString &programFolder);

    // Starts the program on a line timed at this rate; ready() or failed() follows, in the
    // event loop.
    void start(const QString &program, std::int16_t rate);
    // Ends the sensor and waits for it briefly; nothing when it is not running.
    void stop();

    // The device the window opens; empty until ready().
    QString device() const { return m_device; }
    qint64 processId() const { return m_process.processId(); }

Q_SIGNALS:
    void ready(const QString &device);
    // The sensor did not start, or ended before it named its device.
    void failed(const QString &reason);

private:
    void takeOutput();
    void takeErrors();
    void fail(const QString &reason);

    QProcess m_process;
    QTimer m_startDeadline;
    QByteArray m_output;
    QByteArray m_errors; // its last words, for a sensor that ends before it is ready
    QString m_device;
    bool m_settled = false; // ready() or failed() was raised
};

} // namespace app
