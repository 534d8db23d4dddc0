#include "cli/options.h"
#include "codec/frame.h"
#include "codec/register_map.h"
#include "forms/conversions.h"
#include "records/exchange_record.h"
#include "records/result_record.h"
#include "sim/sensor_model.h"
#include "window/control_table.h"

#include <QTest>
#include <algorithm>
#include <cmath>

// The register map is the one account of the sensor's values: each reader (the window's
// parameter rows, rx4418k's names, the records, the virtual sensor, the value conversion) is
// checked against it row by row, so a reader that keeps a list of its own drifts apart here.
class TestRegisterMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandLineTakesTheRowsName_data() { addRows(); }
    void commandLineTakesTheRowsName();
    void recordsNameTheRow_data() { addRows(); }
    void recordsNameTheRow();
    void windowShowsTheRow_data() { addRows(); }
    void windowShowsTheRow();
    void sensorHoldsTheRowsRegister_data() { addRows(); }
    void sensorHoldsTheRowsRegister();
    void valuesTravelByTheRowsScale_data() { addRows(); }
    void valuesTravelByTheRowsScale();
    void eachReaderHasNoRowMore();

private:
    static void addRows();
};

namespace {

const codec::SensorValue &parameter(int row) {
    return codec::kParameters[std::size_t(row)];
}

QByteArray request(std::uint8_t function, std::uint16_t reg, std::uint16_t value) {
    codec::Frame frame{1,
                       function,
                       std::uint8_t(reg >> 8),
                       std::uint8_t(reg & 0xFF),
                       std::uint8_t(value >> 8),
                       std::uint8_t(value & 0xFF)};
    codec::fillChecksum(frame);
    return codec::toBytes(frame);
}

const window::ControlRow *control(const QString &name) {
    const auto rows = window::controlTable();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const window::ControlRow &c) {
        return QLatin1String(c.name) == name;
    });
    return found == rows.end() ? nullptr : &*found;
}

// The red hints of the parameter group.
QStringList rangeHints() {
    QStringList hints;
    for (const window::ControlRow &c : window::controlTable()) {
        if (QLatin1String(c.container) == u"Frame7" && (c.look & window::kRedText))
            hints << QString::fromUtf8(c.text);
    }
    return hints;
}

sim::SensorModel darkSensor() {
    return sim::SensorModel([] { return 0.0; });
}

} // namespace

void TestRegisterMap::addRows() {
    QTest::addColumn<int>("row");
    for (int row = 0; row < codec::kParameterRows; ++row)
        QTest::newRow(parameter(row).name) << row;
}

// get and set take the row by the map's name, and name it so in their messages.
void TestRegisterMap::commandLineTakesTheRowsName() {
    QFETCH(int, row);
    const QString name = QString::fromLatin1(parameter(row).name);
    QCOMPARE(cli::kParameterNames.value(row), name);
    const auto read = cli::readCommandLine({QStringLiteral("get"), name});
    QVERIFY(std::holds_alternative<cli::Options>(read));
    QCOMPARE(std::get<cli::Options>(read).row, row);
}

// The change journal names a row as the map does, and the data log's value column is the
// illuminance's name.
void TestRegisterMap::recordsNameTheRow() {
    QFETCH(int, row);
    QCOMPARE(records::parameterName(row), QString::fromLatin1(parameter(row).name));
    QCOMPARE(records::logHeader().split(u',').value(1),
             QString::fromLatin1(codec::kIlluminance.name));
}

void TestRegisterMap::windowShowsTheRow() {
    QFETCH(int, row);
    const codec::SensorValue &value = parameter(row);
    const window::ControlRow *label = control(QStringLiteral("lblsetValue(%1)").arg(row));
    const window::ControlRow *box = control(QStringLiteral("txtsetValue(%1)").arg(row));
    QVERIFY(label && box);
    QCOMPARE(QString::fromUtf8(label->text), QString::fromUtf8(value.label));
    QCOMPARE(QString::fromUtf8(box->text), QString::fromUtf8(value.startText));
    QVERIFY(rangeHints().contains(QString::fromUtf8(value.rangeHint)));
    // The hint states the range rx4418k enforces, in the window's four decimals for the scale.
    const auto bound = [&](double v) { return QString::number(v, 'f', value.decimals); };
    QVERIFY2(QString::fromUtf8(value.rangeHint)
                 .contains(bound(value.lowest) + u'-' + bound(value.highest)),
             value.rangeHint);
}

// From the factory the virtual sensor holds the map's value; a write to the row's register
// lands in its holding register, and a read of that register gives it back.
void TestRegisterMap::sensorHoldsTheRowsRegister() {
    QFETCH(int, row);
    const codec::SensorValue &value = parameter(row);
    sim::SensorModel sensor = darkSensor();
    QCOMPARE(sensor.holdingRegister(value.readRegister), value.resetRegister);
    const QByteArray write = request(codec::kWriteSingleRegister, value.writeRegister, 1234);
    QCOMPARE(sensor.handle(write), std::optional<QByteArray>(write));
    QCOMPARE(sensor.holdingRegister(value.readRegister), std::uint16_t(1234));
    const auto reply = sensor.handle(request(codec::kReadHoldingRegisters, value.readRegister, 1));
    QVERIFY(reply);
    QCOMPARE(reply->mid(3, 2), QByteArray::fromHex("04D2"));
}

// The bounds of the window's range go out as value x scale.
void TestRegisterMap::valuesTravelByTheRowsScale() {
    QFETCH(int, row);
    const codec::SensorValue &value = parameter(row);
    for (const double bound : {value.lowest, value.highest}) {
        const auto sent = forms::parameterRegisterValue(row, QString::number(bound));
        QVERIFY(sent);
        QCOMPARE(double(*sent), std::round(bound * value.scale));
    }
}

// No reader knows a row or a register past the map's.
void TestRegisterMap::eachReaderHasNoRowMore() {
    QCOMPARE(cli::kParameterNames.size(), codec::kParameterRows);
    QCOMPARE(records::parameterName(codec::kParameterRows), QString::number(codec::kParameterRows));
    QVERIFY(!control(QStringLiteral("lblsetValue(%1)").arg(codec::kParameterRows)));
    QCOMPARE(rangeHints().size(), codec::kParameterRows);
    sim::SensorModel sensor = darkSensor();
    const std::uint16_t past = parameter(codec::kParameterRows - 1).writeRegister + 1;
    const QByteArray refused = codec::withChecksum(QByteArray::fromHex("018602"));
    QCOMPARE(sensor.handle(request(codec::kWriteSingleRegister, past, 1)),
             std::optional<QByteArray>(refused));
    QVERIFY(sensor.handle(request(codec::kReadHoldingRegisters, 0, codec::kHoldingRegisters)));
    const QByteArray beyond = codec::withChecksum(QByteArray::fromHex("018302"));
    QCOMPARE(sensor.handle(request(codec::kReadHoldingRegisters, 0, codec::kHoldingRegisters + 1)),
             std::optional<QByteArray>(beyond));
}

QTEST_MAIN(TestRegisterMap)
#include "tst_register_map.moc"
