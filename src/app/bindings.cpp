#include "app/bindings.h"

#include "app/port_settings.h"
#include "forms/forms.h"
#include "link/serial_component.h"
#include "window/control_names.h"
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

// The boxes a register read reads, found once: the window keeps its controls for its whole
// life, and four lookups by name cost a click more than reading the four texts.
struct QueryBoxes {
    const QLineEdit *station;
    const QLineEdit *function;
    const QLineEdit *start;
    const QLineEdit *length;

    forms::QueryFields fields() const {
        return {station->text(), function->text(), start->text(), length->text()};
    }
};

QueryBoxes queryBoxes(const MainWindow &w) {
    return {w.control<QLineEdit>(window::names::kStationField),
            w.control<QLineEdit>(window::names::kFunctionField),
            w.control<QLineEdit>(window::names::kStartField),
            w.control<QLineEdit>(window::names::kLengthField)};
}
} // namespace

forms::QueryFields queryFields(const MainWindow &w) {
    return queryBoxes(w).fields();
}

forms::ParameterWriteFields parameterWriteFields(const MainWindow &w, int row) {
    return {fieldText(w, window::names::parameterBox(row)),
            fieldText(w, window::names::kStationField)};
}

forms::AddressChangeFields addressChangeFields(const MainWindow &w) {
    return {fieldText(w, window::names::addressBox(0)), fieldText(w, window::names::addressBox(1))};
}

void bindEvents(MainWindow &w, forms::Forms &t, app::PortSettings &p,
                seriallink::SerialComponent &comm) {
    const auto onClick = [&w](const QString &name, auto handler) {
        QObject::connect(w.button(name), &QPushButton::clicked, &w, handler);
    };
    auto *portList = w.control<QComboBox>(window::names::kPortList);
    auto *rateList = w.control<QComboBox>(window::names::kRateList);
    const QueryBoxes query = queryBoxes(w);
    onClick(window::names::kQueryButton, [&t, query] { t.dataQuery(query.fields()); });
    onClick(window::names::kReadAddressButton, [&t] { t.addressRead(); });
    onClick(window::names::kChangeAddressButton,
            [&w, &t] { t.addressChange(addressChangeFields(w)); });
    onClick(window::names::kPollButton,
            [&w, &t] { t.startPolling(fieldText(w, window::names::kPeriodField)); });
    onClick(window::names::kStopButton, [&t] { t.stopPolling(); });
    onClick(window::names::kSaveButton, [&p, portList, rateList] {
        p.saveSettings(portList->currentIndex(), rateList->currentIndex());
    });
    // The control arrays: every member runs the same handler with its index.
    for (int row = 0; row < kParameterRows; ++row) {
        onClick(window::names::readButton(row),
                [&t, query, row] { t.parameterRead(row, query.fields()); });
        onClick(window::names::writeButton(row),
                [&w, &t, row] { t.parameterWrite(row, parameterWriteFields(w, row)); });
    }
    // activated: the operator chose an entry. Typing into the list's text field and the
    // program's own choice raise nothing; start-up calls the port choice itself.
    QObject::connect(portList, &QComboBox::activated, &w,
                     [&p, portList] { p.portChoice(portList->currentIndex()); });
    // Read again at every opening, so an adapter plugged in meanwhile shows.
    QObject::connect(w.control<ListBox>(window::names::kPortList), &ListBox::aboutToShowPopup, &w,
                     [&w, &comm] {
                         w.showPortEntries(seriallink::portEntries(seriallink::kNamedPorts),
                                           comm.CommPort().value_or(0), comm.failureDetail());
                     });
}

} // namespace app
