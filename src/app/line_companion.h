#pragma once

#include "survey/commission_assistant.h"
#include "survey/line_survey.h"

#include <QObject>
#include <memory>

class QAction;

namespace window {
class LineWindow;
class MainWindow;
class OperatorMessages;
class SessionRecords;
} // namespace window

namespace app {

// "线路" beside the main window, reached as the trend is: from the value box's and the lamps'
// context menu, and by Ctrl+B wherever the main window's focus is.
class LineCompanion final : public QObject {
    Q_OBJECT
public:
    LineCompanion(window::MainWindow &window, survey::LineRequests &line,
                  window::SessionRecords &records, window::OperatorMessages &messages);
    ~LineCompanion() override;

    void showLineWindow();

    QAction *lineAction() const { return m_action; }
    window::LineWindow *lineWindow() const { return m_lineWindow.get(); }
    survey::LineSurvey &survey() { return m_survey; }
    survey::CommissionAssistant &assistant() { return m_assistant; }

private:
    window::MainWindow &m_window;
    window::SessionRecords &m_records;
    window::OperatorMessages &m_messages;
    survey::LineSurvey m_survey;
    survey::CommissionAssistant m_assistant;
    std::unique_ptr<window::LineWindow> m_lineWindow; // once opened
    QAction *m_action = nullptr;
};

} // namespace app
