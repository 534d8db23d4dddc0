#pragma once

#include "survey/commission_assistant.h"
#include "survey/line_survey.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace window {

class OperatorMessages;

// "线路": the line at a glance beside the main window. Its first page scans the line and then
// polls every station found, a row each with its lux, counts, response time and trend line;
// a row's menu gives the station another number. Its second page is the commissioning
// assistant, a step at a time.
class LineWindow final : public QWidget {
    Q_OBJECT
public:
    enum Column {
        StationColumn,
        RateColumn,
        LuxColumn,
        GoodColumn,
        FailedColumn,
        ResponseColumn,
        TrendColumn
    };

    LineWindow(survey::LineSurvey &survey, survey::CommissionAssistant &assistant,
               OperatorMessages &messages, QWidget *parent = nullptr);

    // The renumbering dialog for the station's row, open until the operator answers.
    void askForNumber(int station);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *createStationsPage();
    QWidget *createAssistantPage();
    void scan();
    void showPhase(survey::LineSurvey::Phase phase);
    void showProgress(int done, int total);
    void addRow(int row);
    void showRow(int row);
    void popUpRowMenu(const QPoint &at);
    void tellRefusal(survey::LineSurvey::Refusal why);
    void startAssistant();
    void showStep(survey::CommissionAssistant::Step step);
    void note(const QString &text);
    void assistantEnded(const QList<int> &numbered);
    void showAvailability();
    void showRateChoice();

    survey::LineSurvey &m_survey;
    survey::CommissionAssistant &m_assistant;
    OperatorMessages &m_messages;
    QTabWidget *m_pages = nullptr;
    QSpinBox *m_firstStation = nullptr;
    QSpinBox *m_lastStation = nullptr;
    QCheckBox *m_allRates = nullptr;
    QPushButton *m_scanButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_lineStatus = nullptr;
    QLineEdit *m_numbers = nullptr;
    QLineEdit *m_from = nullptr;
    QCheckBox *m_automatic = nullptr;
    std::array<QLabel *, 5> m_steps{};
    QPushButton *m_startButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_stopAssistantButton = nullptr;
    QListWidget *m_numbered = nullptr;
    QLabel *m_assistantStatus = nullptr;
    bool m_shownBefore = false;
};

} // namespace window
