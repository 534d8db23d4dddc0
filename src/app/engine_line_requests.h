#pragma once

#include "survey/line_requests.h"

namespace seriallink {
struct LinkState;
class SerialComponent;
} // namespace seriallink
namespace transactions {
class Transactions;
}
namespace window {
class WindowDisplay;
} // namespace window

namespace app {

// The line view's requests through the window's engine, sent as the line view's own: their
// results come back here and the main window paints none of them (its value box keeps its own
// station's lux); while the line view has the line, the main window's controls show nothing
// of the engine's reports and its sending controls are held, so that its requests and polling
// cannot cut into the line view's. The engine's messages are still told, and an address
// change still goes to the journal.
class EngineLineRequests final : public survey::LineRequests {
public:
    EngineLineRequests(transactions::Transactions &engine, window::WindowDisplay &display,
                       const seriallink::LinkState &link, seriallink::SerialComponent &comm);

    bool mainPolling() const override;
    bool take() override;
    void giveBack() override;
    int portRate() const override;
    survey::Reach reach() const override;
    void useRate(int baud) override;
    void query(int station) override;
    void readAddress() override;
    bool changeAddress(const QString &present, const QString &target) override;

private:
    void deliver(const transactions::Result &result);

    transactions::Transactions &m_engine;
    window::WindowDisplay &m_display;
    const seriallink::LinkState &m_link;
    seriallink::SerialComponent &m_comm;
    int m_rate = 0; // the rate the line view's requests go at
    bool m_taken = false;
};

} // namespace app
