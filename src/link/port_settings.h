#pragma once

#include "link/link_state.h"
#include "link/operator_messages.h"
#include "link/serial_component.h"

#include <QString>

class QComboBox;
class QLineEdit;

namespace seriallink {

// The window's controls that the port handlers use.
struct PortControls {
    QComboBox *Combo1 = nullptr;       // "COM1" to "COM16"
    QComboBox *Combo2 = nullptr;       // "4800", "9600", "14400", "19200"
    QLineEdit *txtStationID = nullptr; // start-up sets it to "1"
};

// Start-up, the port choice and saving of the port settings. The port choice and saving
// pass over a step that fails and go on with the next, without a message; start-up reports
// a failure once and leaves the window usable with no port open.
class PortSettings {
public:
    PortSettings(LinkState &state, const PortControls &controls, SerialComponent &comm,
                 OperatorMessages &messages, QString settingsPath);

    // The window's load event: reads comm.set, configures the component, chooses the stored
    // rate and port; choosing the port opens it through portChoice().
    void startUp();
    // Combo1's click: an entry was chosen, by the operator or by start-up.
    void portChoice();
    // cmdCom's click: reopens the chosen port at the chosen rate and stores both.
    void saveSettings();
    // The receive set-up after an open: every arriving byte raises a receive event until a
    // request sets its own threshold.
    void OpenOnComm();

    const QString &settingsPath() const { return m_settingsPath; }

private:
    bool configureComponent();
    void chooseStoredRate();
    void chooseStoredPort();
    void reportStartUpFailure();
    void closeIfOpen();
    bool takeChosenPort();
    std::int16_t chosenRate() const;

    LinkState &m_state;
    PortControls m_c;
    SerialComponent &m_comm;
    OperatorMessages &m_messages;
    QString m_settingsPath;
};

} // namespace seriallink
