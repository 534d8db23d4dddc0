#pragma once

#include "survey/line_requests.h"
#include "transactions/display.h"

#include <QStringList>

namespace seriallink {
struct LinkState;
class SerialComponent;
} // namespace seriallink
namespace transactions {
class Transactions;
}
namespace window {
class MainWindow;
}

namespace app {

class SessionRecords;

// The line view's requests over the window's engine. The engine reports through this display:
// while the main window has the line everything passes on to its display as it is; while the
// line view has it, the results go to the line view and the main window paints none of them
// (its value box keeps its own station's lux), the engine's messages are still told, an
// address change still goes to the journal, and the main window's sending controls are held
// so that its requests and polling cannot cut into the line view's.
class EngineLineRequests final : public survey::LineRequests, public transactions::Display {
public:
    EngineLineRequests(transactions::Display &main, SessionRecords &records,
                       window::MainWindow &window, const seriallink::LinkState &link,
                       seriallink::SerialComponent &comm);
    // The engine this display belongs to, once it is made.
    void attach(transactions::Transactions &engine) { m_engine = &engine; }

    bool mainPolling() const override;
    bool take() override;
    void giveBack() override;
    int portRate() const override;
    void useRate(int baud) override;
    void query(int station) override;
    void readAddress() override;
    bool changeAddress(const QString &present, const QString &target) override;

    void showReceived(const QString &text) override;
    void showReceivedHeader(const std::optional<codec::MbapHeader> &header) override;
    void showCommand(const QString &text) override;
    bool showsFrameText() const override { return !m_taken && m_main.showsFrameText(); }
    void raiseLamp(transactions::Lamp lamp) override;
    void showLineEventCount(std::int32_t count) override;
    void showPollCount(long long count) override;
    void showDataLength(const QString &text) override;
    void exchangeStarted(const transactions::Exchange &exchange) override;
    void exchangeEnded(const transactions::Result &result) override;
    void foreignFrameHeard(const transactions::Verdict &verdict) override;
    void tell(const QString &message) override { m_main.tell(message); }
    bool telling() const override { return m_main.telling(); }

private:
    void holdMainControls(bool held);
    template <typename Send> bool reported(Send send);
    void deliver(const transactions::Result &result);

    transactions::Display &m_main;
    SessionRecords &m_records;
    window::MainWindow &m_window;
    const seriallink::LinkState &m_link;
    seriallink::SerialComponent &m_comm;
    int m_rate = 0; // the rate the line view's requests go at
    transactions::Transactions *m_engine = nullptr;
    bool m_taken = false;
    int m_reports = 0; // exchanges started or ended while the line view has the line
};

} // namespace app
