#pragma once

#include "link/link_state.h"
#include "link/serial_component.h"
#include "transactions/transactions.h"
#include "window/operator_messages.h"
#include "window/port_view.h"

#include <QString>

namespace app {

// Start-up, the port choice and saving of the port settings. The port choice and saving
// pass over a step that fails and go on with the next, without a message; start-up reports
// a failure once and leaves the window usable with no port open.
class PortSettings {
public:
    PortSettings(seriallink::LinkState &state, window::PortView &view,
                 seriallink::SerialComponent &comm, window::OperatorMessages &messages,
                 QString settingsPath);

    // Before the window is shown: reads comm.set, configures the component, chooses the
    // stored rate and port; choosing the port opens it through portChoice().
    void startUp();
    // Start-up on a port and rate given for this run (the virtual sensor of --demo): comm.set
    // is neither read nor written, and a port that does not open is shown as at start-up.
    // Saving never keeps the device of this port: it is there for this run only.
    void startUpOn(std::int16_t port, std::int16_t rate);
    // A port list entry was chosen (position 0 is "COM1"; -1: none), by the operator or by
    // start-up.
    void portChoice(int portPosition);
    // "保存设置": reopens the chosen port at the chosen rate (positions in the two lists, -1
    // for none) and stores both. A port that RX4418K_COM<n> names keeps its device too, in
    // comm.ports beside comm.set, which start-up reads (a variable set then wins).
    void saveSettings(int portPosition, int ratePosition);
    // The port's readiness to poll is kept here: a read that finds the port closed clears it,
    // the port coming back after its device went away sets it.
    void listenTo(const transactions::Transactions &engine);
    void portCameBack() { m_state.PortReady = true; }

    const QString &settingsPath() const { return m_settingsPath; }

private:
    void savePortAndRate(int portPosition, int ratePosition);
    void readKeptPorts();
    QString keepNamedDevice();
    void showPortInUse();
    bool configureComponent();
    void configureAndChoose();
    void fallBackToAWorkingRate();
    void showRateInUse();
    void chooseStoredPort();
    void reportStartUpFailure(const QString &detail);
    void closeIfOpen();
    bool takeChosenPort(int position);
    bool openChosenPort();

    seriallink::LinkState &m_state;
    window::PortView &m_view;
    seriallink::SerialComponent &m_comm;
    window::OperatorMessages &m_messages;
    QString m_settingsPath;
    QString m_keptPortsPath;
    std::int16_t m_runOnlyPort = 0; // the port of --demo, whose device is never kept
    bool m_openUnderWay = false;    // a connection this opened is still being made
};

} // namespace app
