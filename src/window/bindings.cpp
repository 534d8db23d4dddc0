#include "window/bindings.h"

#include "link/port_settings.h"
#include "link/serial_component.h"
#include "transactions/transactions.h"
#include "window/main_window.h"

#include <QComboBox>
#include <QPushButton>

namespace window {

namespace {
constexpr int kParameterRows = 5;
}

void bindEvents(MainWindow &w, transactions::Transactions &t, seriallink::PortSettings &p,
                seriallink::SerialComponent &comm) {
    using transactions::Transactions;
    const auto onClick = [&w](const QString &name, auto handler) {
        QObject::connect(w.button(name), &QPushButton::clicked, &w, handler);
    };
    onClick(QStringLiteral("comDoOnce"), [&t] { t.dataQuery(); });
    onClick(QStringLiteral("cmdReadAdd"), [&t] { t.addressRead(); });
    onClick(QStringLiteral("cmdChangeID"), [&t] { t.addressChange(); });
    onClick(QStringLiteral("cmdOneM"), [&t] { t.startPolling(); });
    onClick(QStringLiteral("cmdStopOnce"), [&t] { t.stopPolling(); });
    onClick(QStringLiteral("cmdCom"), [&p] { p.saveSettings(); });
    // The control arrays: every member runs the same handler with its index.
    for (int row = 0; row < kParameterRows; ++row) {
        onClick(QStringLiteral("cmdREAD(%1)").arg(row), [&t, row] { t.parameterRead(row); });
        onClick(QStringLiteral("cmdSet(%1)").arg(row), [&t, row] { t.parameterWrite(row); });
    }
    // activated: the operator chose an entry. Typing into the list's text field and the
    // program's own choice raise nothing; start-up calls the port choice itself.
    QObject::connect(w.control<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, &w,
                     [&p] { p.portChoice(); });
    QObject::connect(w.timer2(), &transactions::PeriodicTimer::timeout, &w,
                     [&t] { t.pollingTick(); });
    QObject::connect(&comm, &seriallink::SerialComponent::OnComm, &w, [&t] { t.onComm(); });
}

} // namespace window
