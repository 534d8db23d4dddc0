#include "app/bindings.h"

#include "app/port_settings.h"
#include "link/serial_component.h"
#include "transactions/transactions.h"
#include "window/list_box.h"
#include "window/main_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace app {

using window::ListBox;

namespace {
constexpr int kParameterRows = 5;

QString fieldText(const MainWindow &w, const QString &name) {
    return w.control<QLineEdit>(name)->text();
}
} // namespace

transactions::QueryFields queryFields(const MainWindow &w) {
    return {fieldText(w, QStringLiteral("txtStationID")), fieldText(w, QStringLiteral("txtFunID")),
            fieldText(w, QStringLiteral("txtStartID")),
            fieldText(w, QStringLiteral("txtDataLength"))};
}

transactions::ParameterWriteFields parameterWriteFields(const MainWindow &w, int row) {
    return {fieldText(w, QStringLiteral("txtsetValue(%1)").arg(row)),
            fieldText(w, QStringLiteral("txtStationID"))};
}

transactions::AddressChangeFields addressChangeFields(const MainWindow &w) {
    return {fieldText(w, QStringLiteral("txtSetID(0)")),
            fieldText(w, QStringLiteral("txtSetID(1)"))};
}

void bindEvents(MainWindow &w, transactions::Transactions &t, app::PortSettings &p,
                seriallink::SerialComponent &comm) {
    const auto onClick = [&w](const QString &name, auto handler) {
        QObject::connect(w.button(name), &QPushButton::clicked, &w, handler);
    };
    auto *portList = w.control<QComboBox>(QStringLiteral("Combo1"));
    auto *rateList = w.control<QComboBox>(QStringLiteral("Combo2"));
    onClick(QStringLiteral("comDoOnce"), [&w, &t] { t.dataQuery(queryFields(w)); });
    onClick(QStringLiteral("cmdReadAdd"), [&t] { t.addressRead(); });
    onClick(QStringLiteral("cmdChangeID"), [&w, &t] { t.addressChange(addressChangeFields(w)); });
    onClick(QStringLiteral("cmdOneM"),
            [&w, &t] { t.startPolling(fieldText(w, QStringLiteral("txtTimerSet"))); });
    onClick(QStringLiteral("cmdStopOnce"), [&t] { t.stopPolling(); });
    onClick(QStringLiteral("cmdCom"), [&p, portList, rateList] {
        p.saveSettings(portList->currentIndex(), rateList->currentIndex());
    });
    // The control arrays: every member runs the same handler with its index.
    for (int row = 0; row < kParameterRows; ++row) {
        onClick(QStringLiteral("cmdREAD(%1)").arg(row),
                [&w, &t, row] { t.parameterRead(row, queryFields(w)); });
        onClick(QStringLiteral("cmdSet(%1)").arg(row),
                [&w, &t, row] { t.parameterWrite(row, parameterWriteFields(w, row)); });
    }
    // activated: the operator chose an entry. Typing into the list's text field and the
    // program's own choice raise nothing; start-up calls the port choice itself.
    QObject::connect(portList, &QComboBox::activated, &w,
                     [&p, portList] { p.portChoice(portList->currentIndex()); });
    QObject::connect(&t.pollingTimer(), &transactions::PeriodicTimer::timeout, &w,
                     [&w, &t] { t.pollingTick(queryFields(w)); });
    // Read again at every opening, so an adapter plugged in meanwhile shows.
    QObject::connect(w.control<ListBox>(QStringLiteral("Combo1")), &ListBox::aboutToShowPopup, &w,
                     [&w, &comm] {
                         w.showPortEntries(seriallink::portEntries(seriallink::kNamedPorts),
                                           comm.CommPort().value_or(0), comm.failureDetail());
                     });
}

} // namespace app
