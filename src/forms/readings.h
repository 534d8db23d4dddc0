#pragma once

#include "forms/fields.h"
#include "transactions/requests.h"

#include <QString>
#include <chrono>
#include <variant>

// The operator's field texts read as the engine's requests, each with the refusal of the first
// field that does not pass, in the program's language. Pure: texts in, numbers or words out.
namespace forms {

struct Refusal {
    QString message;
    bool operator==(const Refusal &) const = default;
};

template <class Request> using Reading = std::variant<Request, Refusal>;

// The query the fields give, tested first: every field is a number, the length 1 to 7.
Reading<transactions::RegisterRead> dataQuery(const QueryFields &fields);
// The query as the fields stand, untested: a station, function, start or length that does not
// convert to a byte goes out as 0.
transactions::RegisterRead queryAsTheyStand(const QueryFields &fields);
// Register start + row + 1 with the operator's function code; tests nothing.
transactions::ParameterRead parameterRead(int row, const QueryFields &fields);
Reading<transactions::ParameterWrite> parameterWrite(int row, const ParameterWriteFields &fields);
Reading<transactions::AddressChange> addressChange(const AddressChangeFields &fields);
// The polling period, 50 to 60000 ms.
Reading<std::chrono::milliseconds> pollingPeriod(const QString &text);
// A polling tick's query: a data length that is not a number becomes "1" in fields first.
// refusal is what refused the query, if anything did.
transactions::Poll pollOf(QueryFields &fields, QString &refusal);

} // namespace forms
