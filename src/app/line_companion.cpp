/*
 * One action leads to showLineWindow(), which builds the line window at its first use and brings
 * the same one forward afterwards. The survey and the assistant are built earlier, with the
 * companion, and share one LineRequests. The window is handed both, so it must go before them.
 */
#include "app/line_companion.h"

#include "window/line_window.h"
#include "window/main_window.h"
#include "window/session_records.h"

#include <QAction>
#include <QCoreApplication>

namespace app {

LineCompanion::LineCompanion(window::MainWindow &window, survey::LineRequests &line,
                             window::SessionRecords &records, window::OperatorMessages &messages)
    : m_window(window), m_records(records), m_messages(messages), m_survey(line),
      m_assistant(line) {
    m_action = new QAction(QCoreApplication::translate("app", "线路"), &m_window);
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(m_action, &QAction::triggered, this, &LineCompanion::showLineWindow);
    // Being the action's parent is not enough: its shortcut works only once the action is added to
    // a widget.
    m_window.addAction(m_action);
    m_records.offerInMenus(m_action);
}

// The survey and the assistant end with the window, and give the line back.
LineCompanion::~LineCompanion() {
    m_lineWindow.reset();
}

void LineCompanion::showLineWindow() {
    if (!m_lineWindow) {
        m_lineWindow =
            std::make_unique<window::LineWindow>(m_survey, m_assistant, m_messages, &m_window);
        m_lineWindow->setObjectName(QStringLiteral("lineWindow"));
        // Done only when the window is built, so a later opening does not place it again.
        m_records.placeBesideTheWindow(*m_lineWindow);
    }
    m_lineWindow->show();
    m_lineWindow->raise();
    m_lineWindow->activateWindow();
}

} // namespace app
