#include "cli/one_shot.h"

#include "cli/change_journal.h"
#include "cli/line_choice.h"
#include "cli/output.h"
#include "cli/sensor_client.h"
#include "codec/frame.h"
#include "codec/line_timing.h"
#include "codec/register_map.h"
#include "forms/conversions.h"
#include "forms/readings.h"
#include "records/result_record.h"
#include "transactions/reply_decoding.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>

namespace cli {

namespace {

// The registers of a full read, by name.
const QStringList kRegisterNames = codec::holdingRegisterNames();

// The values the window's red hints allow for a parameter row, "0.2 to 6.0"; a script's typo
// outside them would zero a sensor's readings.
QString rangeText(const codec::SensorValue &parameter) {
    const auto bound = [&](double value) {
        return QString::number(value, 'f', parameter.rangeDecimals);
    };
    return QCoreApplication::translate("cli", "%1 to %2")
        .arg(bound(parameter.lowest), bound(parameter.highest));
}

// Every sensor needs time to carry a broadcast out before the line carries anything else (the
// turnaround delay of Modbus); the frame goes onto the wire first. Waits in the event loop.
void waitForTurnaround(int baud) {
    constexpr int kTurnaroundMs = 100;
    const auto onTheWire = std::chrono::ceil<std::chrono::milliseconds>(
        int(codec::kRequestLength) * codec::wireCharacterTime(codec::CharacterFormat{baud}));
    QEventLoop loop;
    QTimer::singleShot(kTurnaroundMs + int(onTheWire.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

// Empty when the value may be written: inside the window's range, or forced. A value that is
// not a number at all is left to the engine's own refusal.
QString outOfRange(const Options &set) {
    const auto number = forms::readsAsNumber(set.value);
    const codec::SensorValue &parameter = codec::kParameters[std::size_t(set.row)];
    if (set.force || !number || (*number >= parameter.lowest && *number <= parameter.highest))
        return {};
    return QCoreApplication::translate("cli", "%1 must be %2 (--force writes %3 anyway)")
        .arg(kParameterNames[set.row], rangeText(parameter), set.value);
}

// What set takes for a parameter, said under the refusal of a value that is no number the
// register holds ("0,5": a decimal comma; or, forced, a number past what the register holds).
QString valueForm(const Options &set) {
    const codec::SensorValue &parameter = codec::kParameters[std::size_t(set.row)];
    if (!set.force)
        return QCoreApplication::translate(
                   "cli", "%1 takes a number written with a decimal point, not a comma: %2")
            .arg(kParameterNames[set.row], rangeText(parameter));
    // The largest value the register holds, in the parameter's own units.
    const QString held = QString::number(65535.0 / parameter.scale, 'f', parameter.decimals);
    return QCoreApplication::translate("cli", "%1 takes a number written with a decimal point, "
                                              "not a comma: -%2 to %2 with --force")
        .arg(kParameterNames[set.row], held);
}

// Register row + 1 with function 3, as the window's parameter read with its start of 0.
ClientResult readParameter(SensorClient &client, const Options &options) {
    transactions::ParameterRead read;
    read.station = static_cast<std::uint8_t>(options.station.toInt());
    read.function = codec::kReadHoldingRegisters;
    read.reg = static_cast<std::uint8_t>(options.row + 1);
    read.row = options.row;
    return client.run([read](transactions::Transactions &t) { t.readParameter(read); });
}

// set's write: to every sensor it only goes out; to one it waits for the echo. A value the
// window's form refuses is refused here in its words.
ClientResult writeValue(SensorClient &client, const Options &options) {
    return runOrRefuse(forms::parameterWrite(options.row, {options.value, options.station}),
                       [&](const transactions::ParameterWrite &value) {
                           const auto write = [value](transactions::Transactions &t) {
                               t.writeParameter(value);
                           };
                           return options.broadcast ? client.send(write) : client.run(write);
                       });
}

// The parameter's value as its row in the window shows it.
QString parameterValue(const ClientResult &read, int row) {
    return transactions::parameterText(row, read.firstRegister());
}

} // namespace

transactions::RegisterRead registersFromZero(int station, int count) {
    transactions::RegisterRead query;
    query.station = static_cast<std::uint8_t>(station);
    query.function = codec::kReadHoldingRegisters;
    query.count = static_cast<std::uint8_t>(count);
    return query;
}

ClientResult readLux(SensorClient &client, int station) {
    const transactions::RegisterRead query = registersFromZero(station, 1);
    return client.run([query](transactions::Transactions &engine) { engine.readRegisters(query); });
}

// Register 0 as the value box shows it, the rest as their parameter rows do.
int readCommand(SensorClient &client, const Options &options, Output &out) {
    const transactions::RegisterRead query =
        registersFromZero(options.station.toInt(), options.all ? 6 : 1);
    const ClientResult exchange =
        client.run([query](transactions::Transactions &t) { t.readRegisters(query); });
    if (!exchange.good())
        return out.failed(exchange);
    const std::vector<std::uint16_t> &registers = exchange.result.registers;
    QList<std::pair<QString, QString>> fields{
        {kRegisterNames[0], QString::number(exchange.firstRegister())}};
    for (std::size_t reg = 1; options.all && reg < std::size_t(kRegisterNames.size()); ++reg) {
        const int row = int(reg) - 1;
        fields.append({kRegisterNames[qsizetype(reg)],
                       reg < registers.size() ? transactions::parameterText(row, registers[reg])
                                              : QString()});
    }
    out.result(fields);
    return out.finished(kDone);
}

int getCommand(SensorClient &client, const Options &options, Output &out) {
    const ClientResult exchange = readParameter(client, options);
    if (!exchange.good())
        return out.failed(exchange);
    out.result({{kParameterNames[options.row], parameterValue(exchange, options.row)}});
    return out.finished(kDone);
}

int setCommand(SensorClient &client, const Options &options, const Line &line, Output &out) {
    const QString refusal = outOfRange(options);
    if (!refusal.isEmpty())
        return out.usage(refusal);
    // The value before, for the journal: one more exchange. Where it cannot be read the
    // write still goes, as asked; a value the engine refuses is not read for.
    QString before;
    if (!options.broadcast && forms::parameterRegisterValue(options.row, options.value)) {
        const ClientResult read = readParameter(client, options);
        if (read.portGone())
            return out.failed(read);
        if (read.good())
            before = parameterValue(read, options.row);
    }
    const QDateTime sent = QDateTime::currentDateTime();
    const ClientResult written = writeValue(client, options);
    if (!options.broadcast)
        journalChange(written.result, sent, before, line);
    if (written.refused && !forms::parameterRegisterValue(options.row, options.value)) {
        const int status = out.failed(written);
        out.advise(valueForm(options));
        return status;
    }
    if (!written.good())
        return out.failed(written);
    // What was written, in the window's form of the value.
    const auto registerValue = forms::parameterRegisterValue(options.row, options.value);
    const QString writtenText = transactions::parameterText(options.row, *registerValue);
    const QString name = kParameterNames[options.row];
    if (options.broadcast) {
        records::JournalEntry change;
        change.time = sent;
        change.what = records::parameterName(options.row);
        change.sent = writtenText;
        change.outcome = QStringLiteral("sent"); // carried out by every sensor, answered by none
        journalEntry(change, line);
        waitForTurnaround(line.baud);
        out.result(
            {{name, writtenText},
             {QStringLiteral("sent"), QStringLiteral("to every sensor, no reply expected")}});
        return out.finished(kDone);
    }
    // The read-back confirms what the sensor now holds.
    const ClientResult readBack = readParameter(client, options);
    if (!readBack.good())
        return out.error(kNoGoodAnswer, QCoreApplication::translate(
                                            "cli", "wrote %1 %2, but the read-back failed: %3")
                                            .arg(name, writtenText, readBack.reason));
    const QString held = parameterValue(readBack, options.row);
    if (held != writtenText)
        return out.error(kNoGoodAnswer,
                         QCoreApplication::translate("cli", "wrote %1, the sensor now holds %2")
                             .arg(writtenText, held));
    out.result({{name, writtenText}});
    return out.finished(kDone);
}

int addressCommand(SensorClient &client, const Options &options, const Line &line, Output &out) {
    const QDateTime sent = QDateTime::currentDateTime();
    const ClientResult exchange =
        options.newAddress
            ? runOrRefuse(forms::addressChange({options.station, *options.newAddress}),
                          [&](const transactions::AddressChange &change) {
                              return client.run([change](transactions::Transactions &t) {
                                  t.changeAddress(change);
                              });
                          })
            : client.run([](transactions::Transactions &t) { t.readAddress(); });
    if (options.newAddress)
        journalChange(exchange.result, sent, {}, line);
    if (!exchange.good())
        return out.failed(exchange);
    out.result({{QStringLiteral("address"), QString::number(exchange.result.address.value_or(0))}});
    return out.finished(kDone);
}

} // namespace cli
