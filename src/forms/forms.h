#pragma once

#include "forms/fields.h"
#include "transactions/transactions.h"

#include <QObject>
#include <QString>
#include <optional>

namespace forms {

// Where the forms' texts stand and where their words go: the window's fields and message
// boxes, or a test's record of them.
class FormsView {
public:
    virtual ~FormsView();
    // The query fields as they stand now: read again at every polling tick.
    virtual QueryFields queryFields() const = 0;
    // Polling puts "1" in a data-length field that is not a number.
    virtual void showDataLength(const QString &text) = 0;
    // A request refused (a field that is not a number, a closed port): the operator is told
    // at once and must acknowledge it; returns when that is done.
    virtual void tell(const QString &message) = 0;
    // True while a message told is still in front of the operator.
    virtual bool telling() const = 0;
};

// The window's requests: each button's field texts read as a request for the engine, or
// refused with the words the operator is told; the polling ticks' queries; and the message of
// a read that finds the port closed.
class Forms final : public QObject {
    Q_OBJECT
public:
    Forms(transactions::Transactions &engine, FormsView &view);
    // The engine may outlive the forms: its ticks then find no source.
    ~Forms() override;

    void dataQuery(const QueryFields &fields);
    // Parameter rows 0 to 4.
    void parameterRead(int row, const QueryFields &fields);
    void parameterWrite(int row, const ParameterWriteFields &fields);
    void addressRead();
    void addressChange(const AddressChangeFields &fields);
    // The counters restart even when the period is then refused.
    void startPolling(const QString &periodText);
    void stopPolling();

private:
    std::optional<transactions::Poll> nextPoll();
    void tellClosedPort(const QString &why);

    transactions::Transactions &m_engine;
    FormsView &m_view;
    QString m_pollRefusal; // the refusal of the query the last tick read
};

} // namespace forms
