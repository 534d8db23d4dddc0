#include "survey/station_list.h"

#include <QStringList>

namespace survey {

namespace {
std::optional<int> number(const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

std::optional<StationRange> readStationRange(const QString &text, int lowest, int highest) {
    const QStringList ends = text.split(u'-');
    if (ends.size() > 2)
        return std::nullopt;
    const auto first = number(ends.front());
    const auto last = number(ends.back());
    if (!first || !last || *first < lowest || *last > highest || *first > *last)
        return std::nullopt;
    return StationRange{*first, *last};
}

std::optional<QList<int>> readStationList(const QString &text, int lowest, int highest) {
    QList<int> stations;
    for (const QString &part : text.split(u',')) {
        const auto range = readStationRange(part, lowest, highest);
        if (!range)
            return std::nullopt;
        for (int station = range->first; station <= range->last; ++station)
            if (!stations.contains(station))
                stations << station;
    }
    return stations;
}

} // namespace survey
