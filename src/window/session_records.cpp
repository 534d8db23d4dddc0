#include "window/session_records.h"

#include <utility>

#include "link/port_names.h"
#include "link/serial_component.h"
#include "records/journal.h"
#include "records/local_clock.h"
#include "records/result_record.h"
#include "transactions/exchange.h"
#include "transactions/reply_decoding.h"
#include "window/control_names.h"
#include "window/journal_window.h"
#include "window/main_window.h"
#include "window/operator_messages.h"
#include "window/trend_companion.h"
#include "window/trend_module.h"
#include "window/window_display.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace window {

namespace {

const QString kProgram = QStringLiteral("rx4418k-tool");
// Translated where they are shown, once the translator is installed.
const char *const kStartLogText = QT_TRANSLATE_NOOP("app", "记录数据…");
const char *const kStopLogText = QT_TRANSLATE_NOOP("app", "停止记录");
const char *const kValueBoxTip =
    QT_TRANSLATE_NOOP("app", "右键单击：趋势图 (Ctrl+T)、记录数据 (Ctrl+L)、修改记录 (Ctrl+J)、"
                             "线路 (Ctrl+B)");

QString shown(const char *text) {
    return QCoreApplication::translate("app", text);
}
constexpr int kGap = 8;                  // between the window and its companion, in pixels
constexpr int kNarrowestCompanion = 480; // narrower than this, the chart says too little

QString askForLogFile(QWidget *parent, const QString &suggested) {
    return QFileDialog::getSaveFileName(parent, QCoreApplication::translate("app", "记录数据"),
                                        suggested, QStringLiteral("CSV (*.csv)"));
}

} // namespace

SessionRecords::SessionRecords(MainWindow &w, WindowDisplay &display, OperatorMessages &messages,
                               seriallink::SerialComponent &comm, const QString &settingsPath,
                               PollingCheck polling)
    : m_window(w), m_display(display), m_messages(messages), m_polling(std::move(polling)),
      m_comm(comm), m_journalPath(records::journalPath(settingsPath)), m_caption(w.windowTitle()),
      m_chooseFile([&w](const QString &suggested) { return askForLogFile(&w, suggested); }) {
    createActions();
    offerInContextMenus();
    connect(&m_log, &records::DataLog::failed, this, &SessionRecords::onLogFailed);
}

SessionRecords::~SessionRecords() {
    m_log.stop();
}

// The actions live on the main window, so their shortcuts work wherever its focus is.
void SessionRecords::createActions() {
    const auto action = [this](const QString &text, const QKeySequence &keys, auto handler) {
        auto *a = new QAction(text, &m_window);
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, handler);
        m_window.addAction(a);
        return a;
    };
    m_trendAction = action(QCoreApplication::translate("app", "趋势图"),
                           QKeySequence(Qt::CTRL | Qt::Key_T), &SessionRecords::showTrend);
    m_logAction = action(shown(kStartLogText), QKeySequence(Qt::CTRL | Qt::Key_L),
                         &SessionRecords::toggleLog);
    m_journalAction = action(QCoreApplication::translate("app", "修改记录"),
                             QKeySequence(Qt::CTRL | Qt::Key_J), &SessionRecords::showJournal);
}

// A right-click on the value box or on the light; the box keeps its own editing entries below.
void SessionRecords::offerInContextMenus() {
    auto *valueBox = m_window.control<QLineEdit>(names::valueBox(0));
    valueBox->setToolTip(shown(kValueBoxTip));
    for (QWidget *w : {static_cast<QWidget *>(valueBox), m_window.control(names::kRedLamp),
                       m_window.control(names::kYellowLamp), m_window.control(names::kGreenLamp)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &at) { popUpMenu(w, at); });
    }
}

void SessionRecords::popUpMenu(QWidget *under, const QPoint &at) {
    auto *edit = qobject_cast<QLineEdit *>(under);
    QMenu *menu = edit ? edit->createStandardContextMenu() : new QMenu(under);
    QAction *first = menu->actions().value(0);
    menu->insertActions(first, QList<QAction *>{m_trendAction, m_logAction, m_journalAction} +
                                   m_moreActions);
    if (first)
        menu->insertSeparator(first);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("recordsMenu"));
    menu->popup(under->mapToGlobal(at));
}

// The line view's lux reads of other stations are none of the window's records; an address
// change is journaled whoever asked for it.
void SessionRecords::listenTo(const transactions::Transactions &engine) {
    const auto kept = [](const transactions::Request &request) {
        return request.requester == transactions::Requester::Operator ||
               request.kind == transactions::RequestKind::AddressChange;
    };
    connect(&engine, &transactions::Transactions::exchangeStarted, this,
            [this, kept](const transactions::Request &request) {
                if (kept(request))
                    exchangeStarted();
            });
    connect(&engine, &transactions::Transactions::exchangeEnded, this,
            [this, kept](const transactions::Result &result) {
                if (kept(result.request))
                    exchangeEnded(result);
            });
}

void SessionRecords::exchangeStarted() {
    m_sentAt = records::localNow(); // at every poll: no look at the time zone file
}

// Bytes after their exchange had ended, and a request that sent nothing, are no exchange.
void SessionRecords::exchangeEnded(const transactions::Result &result) {
    if (!records::endsAnExchange(result))
        return;
    const QDateTime sent = m_sentAt.isValid() ? m_sentAt : QDateTime::currentDateTime();
    m_sentAt = {};
    const records::ExchangeRecord record = records::exchangeRecord(result, sent);
    if (m_trend)
        m_trend->addExchange(record);
    else
        m_history.add(record); // the trend shows them from the window's start once opened
    m_log.append(record);
    rememberRead(result);
    journal(result, sent);
}

void SessionRecords::rememberRead(const transactions::Result &result) {
    const transactions::Request &request = result.request;
    if (!result.good() || request.kind != transactions::RequestKind::ParameterRead ||
        result.registers.empty())
        return;
    m_lastRead[{request.station, request.parameterRow}] =
        transactions::parameterText(request.parameterRow, result.registers.front());
}

// A write's value before is what its box last read from that sensor, if it read one; after a
// write the sensor confirmed, the value sent is what it holds.
void SessionRecords::journal(const transactions::Result &result, const QDateTime &sent) {
    const transactions::Request &request = result.request;
    const std::pair<int, int> key{request.station, request.parameterRow};
    auto entry = records::changeEntry(result, sent, m_lastRead.value(key));
    if (!entry)
        return;
    const std::int16_t port = m_comm.CommPort().value_or(0);
    entry->program = kProgram;
    entry->port = seriallink::portName(port);
    entry->device = seriallink::portDevice(port);
    if (result.good() && request.kind == transactions::RequestKind::ParameterWrite)
        m_lastRead[key] = entry->sent;
    QString error;
    if (!records::appendToJournal(m_journalPath, *entry, &error)) {
        m_journalFailure =
            QCoreApplication::translate("app", "修改记录未能写入 %1：%2").arg(m_journalPath, error);
        tellFailure(m_journalFailure);
    }
    if (m_journal && m_journal->isVisible())
        m_journal->reload();
}

// A message box would hold polling up until someone acknowledges it, and an unattended window
// would record nothing more: the title and the light's tooltip say it, and while no polling
// runs a box says it too.
void SessionRecords::tellFailure(const QString &message) {
    showRecordsState();
    if (!m_polling())
        tellLater(message);
}

// After the exchange's own handling has run to its end, not inside it.
void SessionRecords::tellLater(const QString &message) {
    QTimer::singleShot(0, this, [this, message] { m_messages.show(message); });
}

// The trend's module is loaded here, on first use: the window starts without its charts.
// Where it cannot be loaded the exchanges stay kept, for when it can.
void SessionRecords::showTrend() {
    if (!m_trend) {
        QString error;
        m_trend = openTrend(m_history, &m_window, &error);
        if (!m_trend) {
            m_messages.show(QCoreApplication::translate("app", "无法打开趋势图：%1").arg(error));
            return;
        }
        m_history = {};
        m_trend->widget().setObjectName(QStringLiteral("trend"));
        placeBesideTheWindow(m_trend->widget());
    }
    QWidget &trend = m_trend->widget();
    trend.show();
    trend.raise();
    trend.activateWindow();
}

// To the right of the window where the screen has room, else to the left, as tall as the
// window; narrower where the room on either side is less than its width, as long as the chart
// still says something.
void SessionRecords::placeBesideTheWindow(QWidget &companion) {
    const QScreen *screen =
        m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect main = m_window.frameGeometry();
    const int right = room.right() - main.right() - kGap;
    const int left = main.left() - room.left() - kGap;
    const int width = std::min(companion.width(), std::max(right, left));
    if (width < kNarrowestCompanion)
        return;
    companion.resize(width, m_window.height());
    const int x = right >= left ? main.right() + kGap : main.left() - kGap - width;
    companion.move(x, main.top());
}

void SessionRecords::toggleLog() {
    if (m_log.isLogging()) {
        stopLog();
        return;
    }
    const QString path = m_chooseFile(records::defaultLogPath(QDateTime::currentDateTime()));
    if (!path.isEmpty())
        startLog(path);
}

bool SessionRecords::startLog(const QString &path) {
    QString error;
    if (!m_log.start(path, &error)) {
        m_messages.show(QCoreApplication::translate("app", "无法记录到 %1：%2").arg(path, error));
        return false;
    }
    m_logStoppedFile.clear();
    m_logFailure.clear();
    showRecordsState();
    return true;
}

void SessionRecords::stopLog() {
    m_log.stop();
    showRecordsState();
}

void SessionRecords::onLogFailed(const QString &reason) {
    const QString path = m_log.path();
    m_log.stop();
    m_logStoppedFile = QFileInfo(path).fileName();
    m_logFailure =
        QCoreApplication::translate("app", "数据记录已停止，%1 无法写入：%2").arg(path, reason);
    tellFailure(m_logFailure);
}

// The title says a log is being written, and to which file, or that it stopped and which; and
// that a journal row was not written. The light's tooltip says why.
void SessionRecords::showRecordsState() {
    const bool logging = m_log.isLogging();
    m_logAction->setText(shown(logging ? kStopLogText : kStartLogText));
    QString title = m_caption;
    QStringList failures;
    if (logging) {
        title +=
            QCoreApplication::translate("app", " — 记录中 ") + QFileInfo(m_log.path()).fileName();
    } else if (!m_logFailure.isEmpty()) {
        title += QCoreApplication::translate("app", " — 数据记录已停止 ") + m_logStoppedFile;
        failures << m_logFailure;
    }
    if (!m_journalFailure.isEmpty()) {
        title += QCoreApplication::translate("app", " — 修改记录未能写入");
        failures << m_journalFailure;
    }
    m_window.setWindowTitle(title);
    m_display.showRecordsTrouble(failures.join(u'\n'));
}

void SessionRecords::showJournal() {
    if (!m_journalFailure.isEmpty()) {
        m_journalFailure.clear();
        showRecordsState();
    }
    if (!m_journal) {
        m_journal = std::make_unique<JournalWindow>(m_journalPath, &m_window);
        m_journal->setObjectName(QStringLiteral("journalWindow"));
    } else {
        m_journal->reload();
    }
    m_journal->show();
    m_journal->raise();
    m_journal->activateWindow();
}

} // namespace window
