#pragma once

#include "link/port_view.h"
#include "transactions/display.h"
#include "window/repaint_hold.h"

#include <QString>
#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace window {

class MainWindow;

// The engine's and the port handlers' changes on screen, applied to the window's controls.
class WindowDisplay final : public transactions::Display, public seriallink::PortView {
public:
    explicit WindowDisplay(MainWindow &window);

    void showReceived(const QString &text) override;
    void showCommand(const QString &text) override;
    void raiseLamp(transactions::Lamp lamp) override;
    void showValue(int box, const QString &text) override;
    void setStale(transactions::Box box, int index, bool stale) override;
    void showParameter(int row, const QString &text) override;
    void showAddress(const QString &text) override;
    void showReplyCount(const QString &text) override;
    void showPollCount(const QString &text) override;
    void showDataLength(const QString &text) override;
    void showOutcome(const transactions::Verdict &verdict) override;
    void exchangeStarted() override;

    void showStation(const QString &text) override;
    void choosePortEntry(int position) override;
    void chooseRateEntry(int position) override;
    void showRateText(const QString &text) override;
    void showOpenFailure(const QString &failure) override;

private:
    void putReceived();
    void setLightToolTip(const QString &tip);

    QLineEdit *m_stationField;
    QLineEdit *m_dataLengthField;
    std::array<QLineEdit *, 4> m_valueBoxes{};
    std::array<QLineEdit *, 5> m_parameterBoxes{};
    QLineEdit *m_presentAddressBox;
    QLineEdit *m_commandBox;
    QPlainTextEdit *m_receiveBox;
    QLabel *m_replyCounter;
    QLabel *m_pollCounter;
    QWidget *m_redLamp;
    QWidget *m_yellowLamp;
    QWidget *m_greenLamp;
    QComboBox *m_portList;
    QComboBox *m_rateList;
    RepaintHold m_repaintHold;
    std::optional<QString> m_receivedDue; // the receive box's text, kept back while held
};

} // namespace window
