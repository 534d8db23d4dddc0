/*
 * Rows and names are read straight from the constant tables, so the order of the tables decides
 * every result.
 */
#include "codec/register_map.h"

namespace codec {

std::optional<int> parameterRowWrittenAt(std::uint16_t reg) {
    for (int row = 0; row < kParameterRows; ++row) {
        // 0x0A03 gives row 2.
        if (kParameters[std::size_t(row)].writeRegister == reg)
            return row;
    }
    return std::nullopt;
}

QStringList parameterNames() {
    QStringList names;
    for (const SensorValue &value : kParameters)
        names.append(QString::fromLatin1(value.name));
    return names;
}

QStringList holdingRegisterNames() {
    // Illuminance goes first so that a name's index is its register number.
    return QStringList{QString::fromLatin1(kIlluminance.name)} + parameterNames();
}

} // namespace codec
