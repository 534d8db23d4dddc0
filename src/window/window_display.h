#pragma once

#include "codec/mbap.h"
#include "forms/forms.h"
#include "transactions/reply_checks.h"
#include "transactions/transactions.h"
#include "window/box_paint.h"
#include "window/operator_messages.h"
#include "window/port_view.h"
#include "window/repaint_hold.h"
#include "window/status_light.h"

#include <QString>
#include <QTimer>
#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace window {

class MainWindow;

// The engine's and the port handlers' reports, presented on the window's controls: each
// result of the operator's requests painted into the boxes, the steps on the light, refusals
// told in message boxes.
class WindowDisplay final : public forms::FormsView, public window::PortView {
public:
    WindowDisplay(MainWindow &window, window::OperatorMessages &messages);

    // Shows what the engine reports of the requests the window's own controls make.
    void listenTo(const transactions::Transactions &engine);
    // The line view has the line (true) or has given it back: while it has it, the window's
    // controls show nothing of what the engine reports, and those that send a request or
    // change the port are held, so that nothing cuts into the line view's requests.
    void yieldLine(bool yielded);

    void showReceived(const QString &text);
    void showReceivedHeader(const std::optional<codec::MbapHeader> &header);
    void showCommand(const codec::Frame &frame);
    void showStep(transactions::Step step);
    void showLineEventCount(std::int32_t count);
    void showPollCount(long long count);
    void exchangeStarted(const transactions::Request &request);
    void exchangeEnded(const transactions::Result &result);
    void foreignFrameHeard(const transactions::Verdict &verdict) { showOutcome(verdict); }

    // forms::FormsView
    forms::QueryFields queryFields() const override;
    void showDataLength(const QString &text) override;
    void tell(const QString &message) override { m_messages.show(message); }
    bool telling() const override { return m_messages.isShowing(); }

    void showStation(const QString &text) override;
    void choosePortEntry(int position) override;
    void chooseRateEntry(int position) override;
    void showRateText(const QString &text) override;
    void showOpenFailure(const QString &failure) override;
    void showPortInUse(std::int16_t port, const QString &device, bool open) override;

    // What the records could not do (a journal row not written, the data log stopped), told
    // below the light's own lines until it is replaced; empty when nothing is amiss. Polling
    // must not wait on it as it would on a message box.
    void showRecordsTrouble(const QString &trouble);

private:
    void listenToCounts(const transactions::Transactions &engine);
    void putReceived();
    void raiseLamp(QWidget *lamp);
    void paint(const BoxPaint &paint);
    void setColour(BoxRef box, bool current);
    void showOutcome(const transactions::Verdict &verdict, const QString &lineFailure = {});
    void setLightToolTip(const QString &tip);
    QString lampHeading() const;

    window::OperatorMessages &m_messages;
    QString m_lightTip;       // what the light says of itself and of the last exchange
    QString m_recordsTrouble; // shown below it
    bool m_lineYielded = false;

    QLineEdit *m_stationField;
    QLineEdit *m_functionField;
    QLineEdit *m_startField;
    QLineEdit *m_dataLengthField;
    std::array<QLineEdit *, kValueBoxes> m_valueBoxes{};
    std::array<QLineEdit *, kParameterBoxes> m_parameterBoxes{};
    QLineEdit *m_presentAddressBox;
    QLineEdit *m_commandBox;
    codec::Frame m_echoedFrame{}; // the last frame echoed, and its text
    QString m_echoedText;
    QPlainTextEdit *m_receiveBox;
    QLabel *m_replyCounter;
    QLabel *m_pollCounter;
    QWidget *m_redLamp;
    QWidget *m_yellowLamp;
    QWidget *m_greenLamp;
    StatusLight m_light;
    QTimer m_lightDue; // the light's painting, due at the end of this pass
    QComboBox *m_portList;
    QComboBox *m_rateList;
    RepaintHold m_repaintHold;
    std::optional<QString> m_receivedDue; // the receive box's text, kept back while held
    QString m_receivedHeader; // the MBAP header of the reply shown, for the box's tooltip
    QString m_portInUse;      // the light's second line, once a port was chosen
    std::vector<QWidget *> m_sendingControls; // held while the line view has the line
};

} // namespace window
