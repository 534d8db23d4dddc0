/*
 * Drives the numbering as a chain of requests, with one request out at a time. ask() and
 * askAddress() note in m_asked what a request is for; when its result arrives, onEnded() clears
 * the note and take() uses it to choose the next request, a pause or the end. With m_asked at
 * Nothing the run waits for the timer or the operator, and only then do next() and stop() act at
 * once. start() takes the line, and finish(), where every started run ends, gives it back.
 */
#include "survey/commission_assistant.h"

namespace survey {

namespace {
using transactions::Outcome;
using transactions::Result;

// A good result without registers does not count, which is what lets onChecked() read
// registers.front().
bool answered(const Result &result) {
    return result.good() && !result.registers.empty();
}
} // namespace

CommissionAssistant::CommissionAssistant(LineRequests &line, QObject *parent)
    : QObject(parent), m_line(line) {
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &CommissionAssistant::afterPause);
    connect(&m_line, &LineRequests::ended, this, &CommissionAssistant::onEnded);
}

bool CommissionAssistant::start(const QList<int> &numbers, std::optional<int> from,
                                bool automatic) {
    if (m_step != Step::Idle || numbers.isEmpty())
        return false;
    // Taken before any field changes, so a refused start leaves the last run's numbered() as it
    // was.
    if (!m_line.take()) {
        Q_EMIT refused();
        return false;
    }
    m_numbers = numbers;
    m_from = from;
    m_automatic = automatic;
    m_index = 0;
    m_numbered.clear();
    m_stopAsked = false;
    m_nextAsked = false;
    setStep(Step::Waiting);
    beginNumber();
    return true;
}

void CommissionAssistant::next() {
    if (m_step != Step::Numbered)
        return;
    // With a Gone query in flight nothing may be sent yet; the flag makes take() move on when that
    // query ends, even if the old sensor still answers.
    m_nextAsked = true;
    if (m_asked == Asked::Nothing) {
        m_pause.stop();
        beginNumber();
    }
}

void CommissionAssistant::stop() {
    if (m_step == Step::Idle)
        return;
    m_stopAsked = true;
    if (m_asked == Asked::Nothing)
        finish();
}

std::optional<int> CommissionAssistant::numberDue() const {
    if (m_index >= m_numbers.size())
        return std::nullopt;
    return m_numbers[m_index];
}

void CommissionAssistant::onEnded(const Result &result) {
    // Late or unasked bytes leave m_asked alone, since the request in flight still has its own
    // result to come.
    if (m_asked == Asked::Nothing || endsNoRequest(result))
        return;
    const Asked asked = std::exchange(m_asked, Asked::Nothing);
    // Once a stop is asked the result is not interpreted: a change that ends here adds nothing to
    // m_numbered.
    if (portFailed(result) || m_stopAsked) {
        finish();
        return;
    }
    take(asked, result);
}

void CommissionAssistant::take(Asked asked, const Result &result) {
    // For Gone, m_index has already moved to the next number; succeed() sends that query only
    // while one is left, so the index holds here too.
    const int number = m_numbers[m_index];
    switch (asked) {
    case Asked::FreeBefore:
    case Asked::FreeAfter: // plugged in meanwhile
        onFreeAsked(asked, result, number);
        break;
    case Asked::Look:
        onLook(result);
        break;
    case Asked::Change:
        onChanged(result, number);
        break;
    case Asked::AfterFailure:
        // Even a garbled reply shows that something answers at the number.
        Q_EMIT changeFailed(number, m_failure, answered(result) || !result.reply.isEmpty());
        finish();
        break;
    case Asked::CheckNew:
    case Asked::CheckOld:
        onChecked(asked, result, number);
        break;
    case Asked::Where:
        Q_EMIT checkFailed(number, result.good() && result.address
                                       ? std::optional<int>(*result.address)
                                       : std::nullopt);
        finish();
        break;
    case Asked::Gone:
        if (m_nextAsked || !answered(result))
            beginNumber();
        else
            pauseThen(Asked::Gone);
        break;
    case Asked::Nothing:
        break;
    }
}

// Whether the number due is still free: before the look for a sensor, and again once one was
// found, just before it is given.
void CommissionAssistant::onFreeAsked(Asked asked, const Result &result, int number) {
    // With 1, 2, 3 to give and 1 answering, m_index goes from 0 to 1 and 2 is tested next. After
    // FreeAfter the sensor already found is simply looked for again.
    if (answered(result)) {
        Q_EMIT passedOver(number);
        ++m_index;
        beginNumber();
    } else if (asked == Asked::FreeBefore) {
        setStep(Step::Waiting);
        Q_EMIT waitingFor(number);
        m_toldCollision = m_toldNotNew = false;
        look();
    } else {
        setStep(Step::Numbering);
        m_asked = Asked::Change;
        if (!m_line.changeAddress(QString::number(m_present), QString::number(number))) {
            // No result follows a refused change, so the run has to end here or it would wait for
            // good.
            m_asked = Asked::Nothing;
            Q_EMIT changeFailed(number, Outcome::Good, false);
            finish();
        }
    }
}

void CommissionAssistant::onChanged(const Result &result, int number) {
    if (result.good()) {
        setStep(Step::Checking);
        ask(Asked::CheckNew, number);
        return;
    }
    // The request reached every sensor at the old number: with two there, both took it.
    m_failure = result.verdict.outcome;
    // A failed change may still have been carried out, so the new number is queried before the
    // failure is told; m_failure keeps the outcome meanwhile.
    ask(Asked::AfterFailure, number);
}

// The sensor answers at its new number, and no longer at its old one.
void CommissionAssistant::onChecked(Asked asked, const Result &result, int number) {
    if (asked == Asked::CheckOld) {
        if (answered(result))
            askAddress(Asked::Where);
        else
            succeed();
        return;
    }
    if (!answered(result)) {
        askAddress(Asked::Where);
        return;
    }
    m_lux = result.registers.front();
    // A sensor given the number it already had, say 5 for 5, would answer the check of the old
    // number and pass for a failed change.
    if (m_present != number)
        ask(Asked::CheckOld, m_present);
    else
        succeed();
}

// The number due, unless something answers there already.
void CommissionAssistant::beginNumber() {
    m_nextAsked = false;
    // Also reached when the last numbers were all passed over, so a run can finish with nothing
    // numbered.
    if (m_index >= m_numbers.size()) {
        finish();
        return;
    }
    ask(Asked::FreeBefore, m_numbers[m_index]);
}

void CommissionAssistant::look() {
    if (m_from)
        ask(Asked::Look, *m_from);
    else
        askAddress(Asked::Look);
}

void CommissionAssistant::onLook(const Result &result) {
    // A query at a known number proves itself by a register, the address read by the address it
    // returns.
    const bool good = m_from ? answered(result) : result.good() && result.address.has_value();
    if (good && !m_from && m_numbers.contains(*result.address)) {
        // One numbered before, left on the line or connected again: not a new one.
        if (!std::exchange(m_toldNotNew, true))
            Q_EMIT notNew(*result.address);
        pauseThen(Asked::Look);
        return;
    }
    if (good) {
        m_present = m_from ? *m_from : int(*result.address);
        setStep(Step::Found);
        ask(Asked::FreeAfter, m_numbers[m_index]);
        return;
    }
    const bool collision = result.verdict.outcome == Outcome::BadChecksum;
    if (collision && !m_toldCollision)
        Q_EMIT collided();
    // Told when a collision begins, not at each look: two bad checksums in a row give one signal,
    // and a silent look between them gives two.
    m_toldCollision = collision;
    pauseThen(Asked::Look);
}

void CommissionAssistant::succeed() {
    // Moved on before the signals, so numberDue() already names the next number to whoever handles
    // them.
    const int number = m_numbers[m_index++];
    m_numbered << number;
    setStep(Step::Numbered);
    Q_EMIT sensorNumbered(number, m_lux);
    if (m_index >= m_numbers.size()) {
        finish();
        return;
    }
    // Without this, nothing is sent until next() is called.
    if (m_automatic)
        ask(Asked::Gone, number);
}

void CommissionAssistant::ask(Asked asked, int station) {
    m_asked = asked;
    m_line.query(station);
}

void CommissionAssistant::askAddress(Asked asked) {
    m_asked = asked;
    m_line.readAddress();
}

// m_asked stays Nothing during the pause, so stop() need not wait for it to run out.
void CommissionAssistant::pauseThen(Asked again) {
    m_again = again;
    m_pause.start(kLookAgainMs);
}

void CommissionAssistant::afterPause() {
    if (m_stopAsked) {
        finish();
        return;
    }
    // The sensor to watch is the last one numbered, as m_index already points past it.
    if (m_again == Asked::Look)
        look();
    else if (m_again == Asked::Gone)
        ask(Asked::Gone, m_numbered.last());
}

void CommissionAssistant::setStep(Step step) {
    if (m_step == step)
        return;
    m_step = step;
    Q_EMIT stepChanged(step);
}

void CommissionAssistant::finish() {
    m_pause.stop();
    m_asked = Asked::Nothing;
    m_stopAsked = false;
    // Given back before Idle is announced, so the line is free again when stepChanged() is
    // handled.
    m_line.giveBack();
    setStep(Step::Idle);
    Q_EMIT finished(m_numbered);
}

} // namespace survey
