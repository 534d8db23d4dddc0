#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace survey {

// One station or a run of them as an installer writes it, "7" or "2-21": its first and last,
// each within lowest to highest, the first not above the last.
struct StationRange {
    int first = 0;
    int last = 0;
};
std::optional<StationRange> readStationRange(const QString &text, int lowest, int highest);

// A list of station numbers as an installer writes it, "2-21" or "2,4,7-9", each within
// lowest to highest, in the order written and without repeats; empty when it does not read.
std::optional<QList<int>> readStationList(const QString &text, int lowest, int highest);

} // namespace survey
