#include "transactions/transactions.h"

#include "transactions/conversions.h"
#include "transactions/messages.h"
#include "transactions/periodic_timer.h"

#include <QLabel>
#include <QLineEdit>

namespace transactions {

namespace {
constexpr double kShortestPeriodMs = 50;
constexpr double kLongestPeriodMs = 60000;
constexpr long long kHighestPollCount = 65535;
} // namespace

// The counters restart even when the period is then refused.
void Transactions::startPolling() {
    m_c.lblCounter->setText(QStringLiteral("1"));
    m_state.ReplyCount = 1;
    m_c.lblErrCounter->setText(QStringLiteral("1"));
    const QString periodText = m_c.txtTimerSet->text();
    if (!readsAsNumber(periodText)) {
        m_messages.show(messages::kPeriodFormat);
        return;
    }
    const double period = *fieldValue(periodText);
    if (period < kShortestPeriodMs || period > kLongestPeriodMs) {
        m_messages.show(messages::kPeriodRange);
        return;
    }
    m_c.Timer2->setInterval(static_cast<int>(roundHalfEven(*readsAsNumber(periodText))));
    m_c.Timer2->start();
}

void Transactions::stopPolling() {
    m_c.Timer2->stop();
}

void Transactions::pollingTick() {
    // A box opened by an earlier tick (or anything else) is still on screen: its nested event
    // loop delivers our ticks, and a second box must not stack on the first.
    if (m_messages.isShowing())
        return;
    if (!readsAsNumber(m_c.txtDataLength->text()))
        m_c.txtDataLength->setText(QStringLiteral("1"));
    long long polls = m_c.lblCounter->text().toLongLong();
    if (polls > kHighestPollCount) {
        m_c.lblCounter->setText(QStringLiteral("0"));
        polls = 0;
    }
    if (!m_state.PortReady)
        return;
    m_c.lblCounter->setText(QString::number(polls + 1));
    dataQuery();
}

} // namespace transactions
