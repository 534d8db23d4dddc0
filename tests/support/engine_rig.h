#pragma once

#include "app/port_settings.h"
#include "fake_serial_component.h"
#include "forms/forms.h"
#include "recording_messages.h"
#include "transactions/transactions.h"
#include "window/box_paint.h"

#include <QMap>
#include <QTemporaryDir>

namespace testsupport {

// The engine, its forms and the port handlers with no window at all: the field texts the
// requests read and the texts the engine shows live in one table by control name, so a test
// sets fields, "clicks" by button name and reads back what the engine reported, painted as the
// window paints it. Lists are the positions chosen in them.
class EngineRig final : public forms::FormsView, public window::PortView {
public:
    EngineRig();

    // An open port, ready to poll, with the station "1" that start-up would have set.
    void openAsAfterStartUp();

    void setText(const QString &name, const QString &text);
    QString text(const QString &name) const { return m_texts.value(name); }
    // Runs the handler of a button ("comDoOnce", "cmdREAD(2)", "cmdCom"), a polling tick
    // ("Timer2") or the port list's choice ("Combo1").
    void click(const QString &name);
    void tick() { click(QStringLiteral("Timer2")); }
    platform::PeriodicTimer *timer2() { return &engine.pollingTimer(); }
    // "red", "yellow" or "green": the lamp in front.
    QString frontLamp() const { return m_lamp; }
    // "black", "grey", or "" for a box whose colour the engine never set.
    QString colour(const QString &name) const { return m_colours.value(name); }
    bool isBlack(int box) const {
        return colour(QStringLiteral("txtValue(%1)").arg(box)) == u"black";
    }
    void forgetColours() { m_colours.clear(); }
    // What the last exchange ended with, as the light's tooltip tells it.
    QString outcome() const { return m_outcome; }

    int exchangesStarted = 0;                   // requests that went out
    std::vector<transactions::Result> results;  // every result, in order
    std::vector<transactions::Verdict> foreign; // frames heard that were not the reply awaited
    int portPosition = -1;                      // Combo1's chosen entry
    int ratePosition = -1;                      // Combo2's
    QString settingsPath() const { return dir.filePath(QStringLiteral("comm.set")); }

    // forms::FormsView and window::PortView
    forms::QueryFields queryFields() const override;
    void showDataLength(const QString &text) override;
    void tell(const QString &message) override {
        messages.show(message, {}, window::MessageIcon::None);
    }
    bool telling() const override { return messages.isShowing(); }
    void showStation(const QString &text) override;
    void choosePortEntry(int position) override { portPosition = position; }
    void chooseRateEntry(int position) override { ratePosition = position; }
    void showRateText(const QString &text) override {
        ratePosition = -1;
        m_texts[QStringLiteral("Combo2")] = text;
    }
    void showOpenFailure(const QString &failure) override { openFailure = failure; }
    void showPortInUse(std::int16_t port, const QString &device, bool open) override {
        portInUse = {port, device, open};
    }
    QString openFailure; // why the port last failed to open; empty once one opened
    struct PortInUse {
        std::int16_t port = -1; // -1: never shown
        QString device;
        bool open = false;
        bool operator==(const PortInUse &) const = default;
    } portInUse;
    // What the rate list shows: its chosen entry, or the text it was given.
    QString rateShown() const;

    QTemporaryDir dir;
    FakeSerialComponent comm;
    RecordingMessages messages;
    seriallink::LinkState state;
    app::PortSettings ports{state, *this, comm, messages, settingsPath()};
    transactions::Transactions engine{state, comm};
    forms::Forms forms{engine, *this};

private:
    void listenToEngine();
    void showStep(transactions::Step step);
    void exchangeEnded(const transactions::Result &result);
    void paint(const window::BoxPaint &paint);
    void setColour(window::BoxRef box, bool current);

    QMap<QString, QString> m_texts;
    QMap<QString, QString> m_colours;
    QString m_outcome;
    QString m_lamp = QStringLiteral("red"); // the window starts with the red lamp in front
};

} // namespace testsupport
