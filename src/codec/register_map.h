#pragma once

#include "codec/frame.h"

#include <QStringList>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <optional>

// The RX4418K's holding registers as every reader knows them: the window's parameter rows,
// rx4418k's names and value checks, the records' columns and journal, and the virtual sensor.
namespace codec {

// One value the sensor holds.
struct SensorValue {
    const char *name;            // rx4418k's word for it, which the records use too
    std::uint16_t readRegister;  // holding register, read with function 3
    std::uint16_t writeRegister; // written with function 6; 0 where it is not written
    int scale;                   // register value = value x scale
    int decimals;                // a read value is shown with this many decimals
    double lowest, highest;      // the range the window's red hint states, in value units
    int rangeDecimals;           // rx4418k states that range with this many: "0.2 to 6.0"
    std::uint16_t resetRegister; // what the sensor holds from the factory
    const char *label;           // the window's name of the row, in the "window" context
    const char *rangeHint;       // the window's red hint beneath the row
    const char *startText;       // the row's value box when the window opens
};

// Register 0: computed by the sensor, never written.
inline constexpr SensorValue kIlluminance{"lux", 0, 0, 1, 0, 0, 65535, 0, 0, "", "", ""};

// The window's parameter rows 0 to 4, in register order; only rows 0 and 1 are on view.
inline constexpr int kParameterRows = 5;
inline constexpr std::array<SensorValue, kParameterRows> kParameters{{
    {"scale", 1, 0x0A01, 10000, 4, 0.2, 6.0, 1, 10000, QT_TRANSLATE_NOOP("window", "量程缩放系数"),
     QT_TRANSLATE_NOOP("window", "值范围为：0.2000-6.0000"), "1.0000"},
    {"offset", 2, 0x0A02, 1, 0, 1, 1000, 0, 500, QT_TRANSLATE_NOOP("window", "偏移量"),
     QT_TRANSLATE_NOOP("window", "值范围为：1-1000，默认为500"), "0.00"},
    {"da4", 3, 0x0A03, 1, 0, 650, 800, 0, 700, QT_TRANSLATE_NOOP("window", "4mA时DA值"),
     QT_TRANSLATE_NOOP("window", "值范围：650-800"), "1"},
    {"da20", 4, 0x0A04, 1, 0, 3000, 4095, 0, 3500, QT_TRANSLATE_NOOP("window", "20mA时DA值"),
     QT_TRANSLATE_NOOP("window", "值范围：3000-4095"), "1"},
    {"range", 5, 0x0A05, 1, 0, 500, 65535, 0, 65535, QT_TRANSLATE_NOOP("window", "光照度量程"),
     QT_TRANSLATE_NOOP("window", "值范围：500-65535"), "1"},
}};

// The registers a read may cover: the illuminance and the parameters behind it.
inline constexpr int kHoldingRegisters = 1 + kParameterRows;

constexpr bool rowsFollowTheRegisters() {
    for (int row = 0; row < kParameterRows; ++row) {
        const SensorValue &value = kParameters[std::size_t(row)];
        if (value.readRegister != row + 1 ||
            value.writeRegister != kParameterRegisterBase + value.readRegister)
            return false;
    }
    return true;
}
// Row r is read at register r + 1 and written at 0x0A01 + r: the request builders count so.
static_assert(rowsFollowTheRegisters());

// The value at holding register 0 to kHoldingRegisters - 1.
constexpr const SensorValue &holdingRegister(int reg) {
    return reg == 0 ? kIlluminance : kParameters[std::size_t(reg - 1)];
}

// The parameter row a write to this register reaches; empty for any other register.
std::optional<int> parameterRowWrittenAt(std::uint16_t reg);

// The parameters' names, row by row: scale, offset, da4, da20, range.
QStringList parameterNames();
// The names of a read of every holding register, from register 0: lux, scale, ...
QStringList holdingRegisterNames();

} // namespace codec
