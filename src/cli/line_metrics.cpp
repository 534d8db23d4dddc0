/*
 * Keeps running counts per station and per output and writes them as a page in Prometheus's text
 * format. Each reading updates its station's counters, last value and response histogram; outputs
 * instead hand in their current totals, which replace the earlier ones. A page is put together
 * from this state without changing it, so it can be asked for at any time and as often as wanted.
 * Samples are grouped by metric rather than by station, because the format wants all lines of one
 * metric together under a single header.
 */
#include "cli/line_metrics.h"

namespace cli {

namespace {

// Ten significant digits and no trailing zeros, so a bound of 0.25 is written as 0.25.
QByteArray number(double value) {
    return QByteArray::number(value, 'g', 10);
}

void family(QByteArray &page, const char *name, const char *type, const char *help) {
    page += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

} // namespace

// Backslash, quote and line feed are the three characters the format wants escaped in a label; a
// raw quote would end the value early. The name a"b becomes a\"b.
QString labelValue(const QString &value) {
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\' || c == u'"')
            escaped += u'\\';
        escaped += c == u'\n' ? QStringLiteral("\\n") : QString(c);
    }
    return escaped;
}

// Every character other than an ASCII letter or digit becomes one underscore: "No reply" gives
// no_reply. Outcomes that differ only in such characters or in case therefore share a counter.
QString outcomeLabel(const QString &outcome) {
    QString label;
    for (const QChar c : outcome.toLower())
        label += c.isLetterOrNumber() && c.unicode() < 0x80 ? c : u'_';
    return label;
}

void LineMetrics::add(const Reading &reading) {
    // The first reading of a station creates its entry, so a station that has not been polled has
    // no lines on the page.
    Station &station = m_stations[reading.station];
    ++station.polls;
    // Assigned even when the reading has no value: that clears the old one, and the gauge
    // disappears instead of showing a stale illuminance.
    station.lux = reading.lux;
    // A failure leaves the time of the last good reading alone, so its age keeps growing while the
    // station fails.
    if (reading.good())
        station.lastGood = std::chrono::steady_clock::now();
    else
        ++station.failures[outcomeLabel(reading.outcome)];
    // Without a response time there is nothing for the histogram. A failed poll that did get a
    // response still counts in it.
    if (!reading.response)
        return;
    const double seconds = std::chrono::duration<double>(*reading.response).count();
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        // Buckets are cumulative, as Prometheus expects: with bounds of 0.1, 0.25 and 0.5, say, an
        // answer after 0.2 s adds one to the last two. One slower than the largest bound shows
        // only in the total.
        if (seconds <= kBuckets[i])
            ++station.buckets[i];
    }
    ++station.responses;
    station.responseSum += seconds;
}

void LineMetrics::setOutput(const QString &output, long long queued, long long delivered,
                            long long dropped) {
    // Totals, not increments: calling this twice with the same numbers changes nothing.
    m_outputs[output] = {queued, delivered, dropped};
}

// The labels without their braces, so that callers can append more, such as outcome or le:
// station="3",name="north-wall", or the station alone when it has no name.
QString LineMetrics::labels(int station) const {
    QString text = QStringLiteral("station=\"%1\"").arg(station);
    if (m_names.contains(station))
        text += QStringLiteral(",name=\"%1\"").arg(labelValue(m_names[station]));
    return text;
}

// `now` must come from the same steady clock that add() reads; passing it in gives all ages on one
// page the same reference moment.
QByteArray LineMetrics::exposition(std::chrono::steady_clock::time_point now) const {
    QByteArray page;
    stationFamilies(page, now);
    family(page, "rx4418k_port_lost_total", "counter", "Times the line's device went away.");
    page += "rx4418k_port_lost_total " + QByteArray::number(m_portLost) + '\n';
    family(page, "rx4418k_reconnects_total", "counter", "Times the line's device came back.");
    page += "rx4418k_reconnects_total " + QByteArray::number(m_reconnects) + '\n';
    outputFamilies(page);
    return page;
}

void LineMetrics::stationFamilies(QByteArray &page,
                                  std::chrono::steady_clock::time_point now) const {
    // Runs one metric's writer over all stations, with the labels already in UTF-8. A writer may
    // add no line, as for an absent value, or several.
    const auto each = [&](const auto &write) {
        for (auto it = m_stations.begin(); it != m_stations.end(); ++it)
            write(labels(it.key()).toUtf8(), it.value());
    };
    family(page, "rx4418k_lux", "gauge",
           "The illuminance last read, in lux; absent while the station fails.");
    each([&](const QByteArray &l, const Station &s) {
        if (s.lux)
            page += "rx4418k_lux{" + l + "} " + QByteArray::number(*s.lux) + '\n';
    });
    family(page, "rx4418k_polls_total", "counter", "Requests sent to the station.");
    each([&](const QByteArray &l, const Station &s) {
        page += "rx4418k_polls_total{" + l + "} " + QByteArray::number(s.polls) + '\n';
    });
    family(page, "rx4418k_failures_total", "counter", "Polls that failed, by outcome.");
    each([&](const QByteArray &l, const Station &s) {
        // The outcome needs no escaping here, since outcomeLabel() left only lower-case letters,
        // digits and underscores.
        for (auto it = s.failures.begin(); it != s.failures.end(); ++it)
            page += "rx4418k_failures_total{" + l + ",outcome=\"" + it.key().toUtf8() + "\"} " +
                    QByteArray::number(it.value()) + '\n';
    });
    family(page, "rx4418k_response_seconds", "histogram",
           "From the request going out to the first byte of the answer.");
    each([&](const QByteArray &l, const Station &s) { histogram(page, l, s); });
    family(page, "rx4418k_since_last_good_seconds", "gauge",
           "Seconds since the station's last good reading; absent before the first.");
    each([&](const QByteArray &l, const Station &s) {
        if (s.lastGood)
            page += "rx4418k_since_last_good_seconds{" + l + "} " +
                    number(std::chrono::duration<double>(now - *s.lastGood).count()) + '\n';
    });
}

// The counts are already cumulative from add(), so they are written as they are.
void LineMetrics::histogram(QByteArray &page, const QByteArray &l, const Station &s) {
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
        page += "rx4418k_response_seconds_bucket{" + l + ",le=\"" + number(kBuckets[i]) + "\"} " +
                QByteArray::number(s.buckets[i]) + '\n';
    // The +Inf bucket must equal the count line below, hence the same number in both.
    page += "rx4418k_response_seconds_bucket{" + l + ",le=\"+Inf\"} " +
            QByteArray::number(s.responses) + '\n';
    page += "rx4418k_response_seconds_sum{" + l + "} " + number(s.responseSum) + '\n';
    page += "rx4418k_response_seconds_count{" + l + "} " + QByteArray::number(s.responses) + '\n';
}

void LineMetrics::outputFamilies(QByteArray &page) const {
    // A line without outputs gets no headers for them either.
    if (m_outputs.isEmpty())
        return;
    // `count` picks the field to show, so the three metrics share one loop; it is auto because
    // each lambda has its own type.
    const auto outputs = [&](const char *name, const char *type, const char *help, auto count) {
        family(page, name, type, help);
        for (auto it = m_outputs.begin(); it != m_outputs.end(); ++it)
            page += QByteArray(name) + "{output=\"" + it.key().toUtf8() + "\"} " +
                    QByteArray::number(count(it.value())) + '\n';
    };
    outputs("rx4418k_output_queued", "gauge", "Readings waiting for the output.",
            [](const OutputCounts &c) { return c.queued; });
    outputs("rx4418k_output_delivered_total", "counter", "Readings the output took.",
            [](const OutputCounts &c) { return c.delivered; });
    outputs("rx4418k_output_dropped_total", "counter",
            "Readings dropped: the output's queue was full.",
            [](const OutputCounts &c) { return c.dropped; });
}

} // namespace cli
