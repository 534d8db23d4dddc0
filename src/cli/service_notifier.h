#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

// What a service tells systemd, and how it logs.
namespace cli {

// The service's state for systemd, through the socket in $NOTIFY_SOCKET (Type=notify):
// READY=1 once the line runs, RELOADING=1 and READY=1 around a reload, STOPPING=1 at the end.
// With WatchdogSec= (WATCHDOG_USEC) it sends WATCHDOG=1 every half of that time, but only when
// the poll loop went round since the last one: a loop that stalls is then restarted by systemd.
// Outside systemd it does nothing.
class ServiceNotifier final : public QObject {
    Q_OBJECT
public:
    explicit ServiceNotifier(QObject *parent = nullptr);

    void ready();
    void reloading();
    void stopping();
    // The poll loop has gone round.
    void alive() { m_alive = true; }
    // Zero when systemd keeps no watchdog on this service.
    std::chrono::microseconds watchdogTime() const { return m_watchdog; }

Q_SIGNALS:
    // A watchdog time's half is over: WATCHDOG=1 went out, or not, the loop having stalled.
    void watchdogChecked(bool sent);

private:
    void send(const QByteArray &state);
    void watchdogTick();

    QByteArray m_socket;
    std::chrono::microseconds m_watchdog{0};
    QTimer m_watchdogTimer;
    bool m_alive = false;
};

// Priorities of the lines a service writes on standard error, as journald reads their "<N>"
// prefix.
enum class LogPriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// One event, one line: a line feed in the text becomes a blank.
void serviceLog(LogPriority priority, const QString &text);

} // namespace cli
