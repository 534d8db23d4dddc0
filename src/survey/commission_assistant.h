#pragma once

#include "survey/line_requests.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>

namespace survey {

// New sensors, all arriving with the same number, numbered one by one as an installer
// connects each alone: it waits for a sensor (the address read, or a query at the number they
// arrive with, twice a second), gives it the next number of the list not already answered on
// the line, checks that it answers there and no longer at its old number, and then waits for
// the next one (the operator says so, or by itself once this one is unplugged). Two sensors
// answering at once and a number in use change nothing; a change or a check that fails ends it.
class CommissionAssistant final : public QObject {
    Q_OBJECT
public:
    // The steps as the installer sees them.
    enum class Step { Idle, Waiting, Found, Numbering, Checking, Numbered };
    static constexpr int kLookAgainMs = 500;

    explicit CommissionAssistant(LineRequests &line, QObject *parent = nullptr);

    // Starts with the numbers to hand out, in order; from: the number new sensors arrive with
    // where it is known. False (refused) while the main window polls.
    bool start(const QList<int> &numbers, std::optional<int> from, bool automatic);
    // The operator has connected the next sensor alone.
    void next();
    // Ends it once the exchange in flight has ended.
    void stop();

    Step step() const { return m_step; }
    const QList<int> &numbered() const { return m_numbered; }
    // The number the next sensor gets; empty when none is left.
    std::optional<int> numberDue() const;

Q_SIGNALS:
    void stepChanged(survey::CommissionAssistant::Step step);
    void refused();
    void waitingFor(int number);
    void passedOver(int number); // it answers on the line already
    void collided();             // two sensors answered at once: nothing changed
    void notNew(int address);    // the sensor that answers has a number of the list
    void sensorNumbered(int number, int lux);
    // The change to number failed; answersThere: something answers at number now.
    void changeFailed(int number, transactions::Outcome outcome, bool answersThere);
    // After the change to number the sensor answers elsewhere: where, when the address read said.
    void checkFailed(int number, std::optional<int> where);
    void finished(const QList<int> &numbered);

private:
    // What the request in flight was for.
    enum class Asked {
        Nothing,
        FreeBefore,
        Look,
        FreeAfter,
        Change,
        AfterFailure,
        CheckNew,
        CheckOld,
        Where,
        Gone
    };

    void onEnded(const transactions::Result &result);
    void take(Asked asked, const transactions::Result &result);
    void onFreeAsked(Asked asked, const transactions::Result &result, int number);
    void onChanged(const transactions::Result &result, int number);
    void onChecked(Asked asked, const transactions::Result &result, int number);
    void beginNumber();
    void look();
    void onLook(const transactions::Result &result);
    void succeed();
    void ask(Asked asked, int station);
    void askAddress(Asked asked);
    void pauseThen(Asked again);
    void afterPause();
    void setStep(Step step);
    void finish();

    LineRequests &m_line;
    Step m_step = Step::Idle;
    QList<int> m_numbers;
    std::optional<int> m_from;
    bool m_automatic = false;
    qsizetype m_index = 0;             // of the number due
    int m_present = 0;                 // the number the sensor found has now
    int m_lux = 0;                     // its reading at the new number
    transactions::Outcome m_failure{}; // how the change failed
    QList<int> m_numbered;
    Asked m_asked = Asked::Nothing;
    Asked m_again = Asked::Nothing; // what the pause is followed by
    QTimer m_pause;
    bool m_stopAsked = false;
    bool m_nextAsked = false;
    bool m_toldCollision = false;
    bool m_toldNotNew = false;
};

} // namespace survey
