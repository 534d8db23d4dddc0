#pragma once

#include "records/trend.h"

#include "records/data_log.h"
#include "transactions/transactions.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace seriallink {
class SerialComponent;
}
namespace window {

class JournalWindow;
class MainWindow;
class OperatorMessages;
class TrendCompanion;
class WindowDisplay;

// What the window keeps of its exchanges: the trend beside it, the data log and the change
// journal, reached from a context menu on the lux value box and on the status light and by
// their shortcuts, without a control of the window moving. Every exchange comes here when it
// ends, whatever started it (a click, a polling tick).
class SessionRecords final : public QObject {
    Q_OBJECT
public:
    // Asks the operator where to log, with a suggested path; empty when the operator cancels.
    using FileChooser = std::function<QString(const QString &suggested)>;
    // Whether polling runs now.
    using PollingCheck = std::function<bool()>;

    SessionRecords(MainWindow &window, WindowDisplay &display, OperatorMessages &messages,
                   seriallink::SerialComponent &comm, const QString &settingsPath,
                   PollingCheck polling);
    ~SessionRecords() override;

    // Every exchange of the engine comes here as it starts and ends.
    void listenTo(const transactions::Transactions &engine);
    void exchangeStarted();
    void exchangeEnded(const transactions::Result &result);

    // "趋势图": opens the trend beside the window, with every exchange since the window's start.
    void showTrend();
    // "记录数据…" asks for a file and starts the log; "停止记录" stops it.
    void toggleLog();
    // Starts the log at path; a file that cannot be written is refused with the reason.
    bool startLog(const QString &path);
    void stopLog();
    // "修改记录": the journal, newest first.
    void showJournal();

    QAction *trendAction() const { return m_trendAction; }
    QAction *logAction() const { return m_logAction; }
    QAction *journalAction() const { return m_journalAction; }
    TrendCompanion *trendWindow() const { return m_trend.get(); }
    JournalWindow *journalWindow() const { return m_journal.get(); }
    const records::DataLog &dataLog() const { return m_log; }
    const QString &journalPath() const { return m_journalPath; }
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Offered in the same context menus, below the records' own.
    void offerInMenus(QAction *action) { m_moreActions << action; }
    // To the right of the window where the screen has room, else to the left.
    void placeBesideTheWindow(QWidget &companion);

private:
    void createActions();
    void offerInContextMenus();
    void popUpMenu(QWidget *under, const QPoint &at);
    void showRecordsState();
    void onLogFailed(const QString &reason);
    void rememberRead(const transactions::Result &result);
    void journal(const transactions::Result &result, const QDateTime &sent);
    void tellFailure(const QString &message);
    void tellLater(const QString &message);

    MainWindow &m_window;
    WindowDisplay &m_display;
    OperatorMessages &m_messages;
    PollingCheck m_polling;
    seriallink::SerialComponent &m_comm;
    QString m_journalPath;
    QString m_caption; // the window's title when nothing is logged
    // The records' failures, each until what it concerns is seen to: the data log stopped by a
    // write that failed (until a log starts again), a journal row not written (until the
    // journal is shown).
    QString m_logStoppedFile;
    QString m_logFailure;
    QString m_journalFailure;
    records::DataLog m_log;
    std::unique_ptr<TrendCompanion> m_trend;  // once opened
    records::Trend m_history;                 // until then, kept within its bound
    std::unique_ptr<JournalWindow> m_journal; // once opened
    QAction *m_trendAction = nullptr;
    QAction *m_logAction = nullptr;
    QAction *m_journalAction = nullptr;
    QList<QAction *> m_moreActions;
    FileChooser m_chooseFile;
    QDateTime m_sentAt; // when the exchange in flight went out
    // The value each parameter box last read, by station and row: a write's value before.
    QMap<std::pair<int, int>, QString> m_lastRead;
};

} // namespace window
