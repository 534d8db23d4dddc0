#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace survey {

// A list of station numbers as an installer writes it, "2-21" or "2,4,7-9", each within
// lowest to highest, in the order written and without repeats; empty when it does not read.
std::optional<QList<int>> readStationList(const QString &text, int lowest, int highest);

} // namespace survey
