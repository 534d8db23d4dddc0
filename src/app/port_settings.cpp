#include "app/port_settings.h"

#include "link/comm_set.h"
#include "link/kept_ports.h"
#include "link/port_names.h"
#include "link/serial_settings.h"
#include "window/port_lists.h"

#include <QCoreApplication>
#include <utility>

namespace app {

using seriallink::LinkState;
using seriallink::readsTrue;
using seriallink::SerialComponent;
using window::MessageIcon;
using window::OperatorMessages;
using window::PortView;

namespace {

// The operator's messages, in the "app" context of the translations.
const char *const kChoosePort = QT_TRANSLATE_NOOP("app", "请选择端口");
const char *const kPortInUse = QT_TRANSLATE_NOOP("app", "所选的串行端口已被其他设备所使用!");
const char *const kSystemInformation = QT_TRANSLATE_NOOP("app", "系统信息");
const char *const kSaved = QT_TRANSLATE_NOOP("app", "串口设置保存成功");
const char *const kSystemNotice = QT_TRANSLATE_NOOP("app", "系统提示");
const char *const kSaveFailed = QT_TRANSLATE_NOOP("app", "串口设置保存失败，无法写入文件：");
const char *const kStartUpTitle = QT_TRANSLATE_NOOP("app", "VRNQ系统出错提示");

QString shown(const char *text) {
    return QCoreApplication::translate("app", text);
}

constexpr std::int16_t kDefaultRate = 9600;
constexpr int kPortPositionsSearched = 25;

constexpr int kRateEntryCount = static_cast<int>(std::size(window::kRateEntries));

// The rate of a rate-list entry; the list only holds rates that fit in 16 bits.
std::int16_t entryRate(int position) {
    return static_cast<std::int16_t>(QByteArray(window::kRateEntries[position]).toInt());
}

// The text of a port-list entry; empty past the end of the list.
QString portEntryAt(int position) {
    return position >= 0 && position < seriallink::kNamedPorts
               ? seriallink::portName(static_cast<std::int16_t>(position + 1))
               : QString();
}

seriallink::SerialSettings rateOf(std::int16_t rate) {
    return {rate};
}

} // namespace

PortSettings::PortSettings(LinkState &state, PortView &view, SerialComponent &comm,
                           OperatorMessages &messages, QString settingsPath)
    : m_state(state), m_view(view), m_comm(comm), m_messages(messages),
      m_settingsPath(std::move(settingsPath)),
      m_keptPortsPath(seriallink::keptPortsPath(m_settingsPath)) {
    // A connection to a gateway is made after the port choice has returned; one that could not
    // be made is shown as a port that did not open.
    QObject::connect(&m_comm, &SerialComponent::openSettled, &m_comm, [this] {
        if (std::exchange(m_openUnderWay, false) && !readsTrue(m_comm.PortOpen())) {
            m_view.showOpenFailure(m_comm.failureDetail());
            showPortInUse();
        }
    });
}

void PortSettings::listenTo(const transactions::Transactions &engine) {
    QObject::connect(&engine, &transactions::Transactions::readMetClosedPort, &engine,
                     [this] { m_state.PortReady = false; });
}

void PortSettings::startUp() {
    readKeptPorts();
    const seriallink::CommSetReading reading = seriallink::readCommSet(m_settingsPath);
    m_state.CommNum = reading.CommNum;
    m_state.CommRate = reading.CommRate;
    m_view.showStation(QStringLiteral("1"));
    if (!reading.ok) {
        fallBackToAWorkingRate();
        reportStartUpFailure(
            QCoreApplication::translate("app", "%1：%2").arg(m_settingsPath, reading.problem));
        showPortInUse();
        return;
    }
    configureAndChoose();
}

void PortSettings::startUpOn(std::int16_t port, std::int16_t rate) {
    readKeptPorts();
    m_runOnlyPort = port;
    m_state.CommNum = port;
    m_state.CommRate = rate;
    m_view.showStation(QStringLiteral("1"));
    configureAndChoose();
}

// The component set up and the port chosen; a component that refuses the settings falls back
// to a rate that works, and says why.
void PortSettings::configureAndChoose() {
    if (!configureComponent()) {
        fallBackToAWorkingRate();
        reportStartUpFailure(m_comm.failureDetail());
        showPortInUse();
        return;
    }
    showRateInUse();
    chooseStoredPort();
    showPortInUse();
}

// The devices kept at earlier saves stand for their ports where no variable names them.
void PortSettings::readKeptPorts() {
    seriallink::setKeptPorts(seriallink::readKeptPorts(m_keptPortsPath));
}

// The port and the device the window uses now, and whether it is open: what the port list's
// own text cannot tell, since typing into it chooses nothing.
void PortSettings::showPortInUse() {
    const std::int16_t port = m_state.CommNum;
    m_view.showPortInUse(port, port >= 1 ? seriallink::portDevice(port) : QString(),
                         m_comm.PortOpen().value_or(false));
}

// The saved port's device, where its variable names it, is kept for the next start without
// the variable; empty when done or nothing is to keep, otherwise why it could not be kept.
QString PortSettings::keepNamedDevice() {
    const std::int16_t port = m_state.CommNum;
    if (port < 1 || port == m_runOnlyPort)
        return {};
    const QString named = seriallink::environmentPorts(seriallink::kNamedPorts).value(port);
    if (named.isEmpty())
        return {};
    QString error;
    if (!seriallink::keepPort(m_keptPortsPath, port, named, &error))
        return m_keptPortsPath + QStringLiteral(" (") + error + u')';
    QMap<int, QString> kept = seriallink::keptPorts();
    kept.insert(port, named);
    seriallink::setKeptPorts(kept);
    return {};
}

// After a failed start-up the operator can still choose a port, which opens at the rate in
// use: that is the stored rate where the component takes it, else the default, and the rate
// list shows it, so that what is shown, opened and saved agree.
void PortSettings::fallBackToAWorkingRate() {
    if (m_state.CommRate <= 0 || !m_comm.setSettings(rateOf(m_state.CommRate))) {
        m_state.CommRate = kDefaultRate;
        m_comm.setSettings(rateOf(kDefaultRate));
    }
    showRateInUse();
}

// The component's set-up before the port is opened; false when it refuses the stored port
// or rate. A stored rate of 0 means the default rate; the file keeps its 0.
bool PortSettings::configureComponent() {
    if (!m_comm.setCommPort(m_state.CommNum))
        return false;
    m_comm.discardInput();
    m_comm.discardOutput();
    if (m_state.CommRate == 0)
        m_state.CommRate = kDefaultRate;
    return m_comm.setSettings(rateOf(m_state.CommRate));
}

// Below the report as it always was: what is wrong with the file, or why the device refused.
void PortSettings::reportStartUpFailure(const QString &detail) {
    QString text = QCoreApplication::translate("app", "请检查串口端口,串口端口%1无法打开!")
                       .arg(m_state.CommNum);
    if (!detail.isEmpty())
        text += u'\n' + detail;
    m_messages.show(text, shown(kStartUpTitle));
    m_state.PortReady = false;
}

// The rate list shows the rate the port uses: its entry, or its text where no entry names it
// (a stored 1200). Choosing raises nothing, the rate list has no click handler.
void PortSettings::showRateInUse() {
    for (int p = 0; p < kRateEntryCount; ++p) {
        if (entryRate(p) == m_state.CommRate) {
            m_view.chooseRateEntry(p);
            return;
        }
    }
    m_view.showRateText(QString::number(m_state.CommRate));
}

// The first entry named "COM<CommNum>" is chosen, which runs the port choice at once.
void PortSettings::chooseStoredPort() {
    const QString wanted = seriallink::portName(m_state.CommNum);
    for (int p = 0; p < kPortPositionsSearched; ++p) {
        if (portEntryAt(p) == wanted) {
            m_view.choosePortEntry(p);
            portChoice(p);
            return;
        }
    }
}

void PortSettings::closeIfOpen() {
    if (readsTrue(m_comm.PortOpen()))
        m_comm.setPortOpen(false);
}

// Sets the component to the chosen entry's port and reads it back; false with the message
// when no entry is chosen.
bool PortSettings::takeChosenPort(int position) {
    if (position < 0) {
        m_messages.show(shown(kChoosePort));
        return false;
    }
    m_comm.setCommPort(static_cast<std::int16_t>(position + 1));
    if (const auto port = m_comm.CommPort())
        m_state.CommNum = *port;
    return true;
}

// Keeps the rate in use: the rate list is not read.
void PortSettings::portChoice(int portPosition) {
    closeIfOpen();
    if (takeChosenPort(portPosition)) {
        m_comm.setSettings(rateOf(m_state.CommRate));
        if (!readsTrue(m_comm.PortOpen())) {
            openChosenPort();
            m_state.PortReady = true;
        }
    }
    showPortInUse();
}

// Shows why the port did not open, now or, for a connection still being made, when it fails.
bool PortSettings::openChosenPort() {
    const bool opened = m_comm.setPortOpen(true);
    m_openUnderWay = opened && m_comm.opening();
    m_view.showOpenFailure(opened ? QString() : m_comm.failureDetail());
    return opened;
}

// A file that cannot be written is reported instead of the success message; a port that will
// not open is added to it, with the device and the reason.
// No rate entry chosen (a stored rate that no entry names, or the list's text typed over)
// keeps the rate in use, which is the one the list showed; the list shows it again after.
void PortSettings::saveSettings(int portPosition, int ratePosition) {
    savePortAndRate(portPosition, ratePosition);
    showPortInUse();
}

void PortSettings::savePortAndRate(int portPosition, int ratePosition) {
    closeIfOpen();
    if (!takeChosenPort(portPosition))
        return;
    if (ratePosition >= 0 && ratePosition < kRateEntryCount)
        m_state.CommRate = entryRate(ratePosition);
    showRateInUse();
    m_comm.setSettings(rateOf(m_state.CommRate));
    if (readsTrue(m_comm.PortOpen())) {
        m_messages.show(shown(kPortInUse), shown(kSystemInformation), MessageIcon::Warning);
        return;
    }
    const bool opened = openChosenPort();
    m_state.PortReady = true;
    QString error;
    if (!seriallink::writeCommSet(m_settingsPath, m_state.CommNum, m_state.CommRate, &error)) {
        m_messages.show(shown(kSaveFailed) + m_settingsPath + QStringLiteral(" (") + error + u')',
                        shown(kSystemInformation), MessageIcon::Warning);
        return;
    }
    QString saved = shown(kSaved);
    if (const QString notKept = keepNamedDevice(); !notKept.isEmpty())
        saved +=
            u'\n' +
            QCoreApplication::translate("app", "但未能记下 COM%1 的设备：").arg(m_state.CommNum) +
            notKept;
    if (!opened)
        saved +=
            u'\n' + QCoreApplication::translate("app", "但串口未能打开：") + m_comm.failureDetail();
    m_messages.show(saved, shown(kSystemNotice));
}

} // namespace app
