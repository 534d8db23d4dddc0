#pragma once

#include "records/exchange_record.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>

namespace records {

class LogWriter;

// The data log: a CSV file with one row per exchange, in the columns of logHeader(). Rows are
// written by a thread of the log's own, so a slow or stalled disk never holds up polling;
// each row goes to the file in one write() as soon as it is handed over, so a crash of the
// program loses none, and the file is synced to the disk at most a second after a row, so
// a power cut loses at most that second.
class DataLog final : public QObject {
    Q_OBJECT
public:
    explicit DataLog(QObject *parent = nullptr);
    ~DataLog() override;

    // Creates or empties the file and writes the header. Refuses, with the reason, a folder,
    // anything but a regular file, a file or folder it may not write and a disk that takes
    // not even the header; nothing is logged then.
    bool start(const QString &path, QString *error = nullptr);

    // Hands one row to the writer and returns at once; passed over while not logging.
    void append(const ExchangeRecord &record);

    // Writes the rows handed over, syncs and closes the file.
    void stop();

    bool isLogging() const { return m_writer != nullptr; }
    const QString &path() const { return m_path; }

Q_SIGNALS:
    // A row could not be written (the disk filled up, the stick was pulled out): the log has
    // stopped, and reason says why.
    void failed(const QString &reason);

private:
    void onWriteFailed(const QString &reason);

    QThread m_thread;
    LogWriter *m_writer = nullptr; // lives in m_thread while logging
    int m_run = 0;                 // counts the logs started and stopped
    QString m_path;
};

// "lux-20261231-1402.csv" for a log started at that minute.
QString defaultLogName(const QDateTime &start);

// The default name in the user's documents folder (the home folder where there is none).
QString defaultLogPath(const QDateTime &start);

} // namespace records
