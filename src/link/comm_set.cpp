#include "link/comm_set.h"

#include <QFile>
#include <QSaveFile>
#include <limits>
#include <optional>

namespace seriallink {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

std::optional<std::int16_t> itemValue(const QByteArray &item) {
    const QByteArray text = item.trimmed();
    if (text.isEmpty())
        return 0;
    qsizetype i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    }
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// Reads items one after the other from the content.
class ItemReader {
public:
    explicit ItemReader(const QByteArray &content) : m_content(content) {}

    std::optional<std::int16_t> next() {
        skipLeading();
        if (m_pos >= m_content.size() && !m_afterComma)
            return std::nullopt; // the file ends before this item
        const qsizetype start = m_pos;
        while (m_pos < m_content.size() && m_content[m_pos] != ',' && !isLineEnd(m_content[m_pos]))
            ++m_pos;
        const QByteArray item = m_content.mid(start, m_pos - start);
        m_afterComma = m_pos < m_content.size() && m_content[m_pos] == ',';
        if (m_afterComma)
            ++m_pos;
        return itemValue(item);
    }

private:
    // Blanks are passed over; line ends too, except directly after a comma, where a line end
    // closes an empty item.
    void skipLeading() {
        while (m_pos < m_content.size()) {
            const char c = m_content[m_pos];
            if (isBlank(c) || (isLineEnd(c) && !m_afterComma))
                ++m_pos;
            else
                break;
        }
    }

    const QByteArray &m_content;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
};

} // namespace

CommSetReading parseCommSet(const QByteArray &content) {
    CommSetReading reading;
    ItemReader items(content);
    const auto port = items.next();
    if (!port)
        return reading;
    reading.CommNum = *port;
    const auto rate = items.next();
    if (!rate)
        return reading;
    reading.CommRate = *rate;
    reading.ok = true;
    return reading;
}

CommSetReading readCommSet(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One short line is all the file holds; a huge file is not read beyond its start.
    constexpr qint64 kEnough = 4096;
    return parseCommSet(file.read(kEnough));
}

QByteArray commSetLine(std::int16_t port, std::int16_t rate) {
    return QByteArray::number(port) + ',' + QByteArray::number(rate) + "\r\n";
}

bool writeCommSet(const QString &path, std::int16_t port, std::int16_t rate, QString *error) {
    QSaveFile file(path);
    const QByteArray line = commSetLine(port, rate);
    // Unbuffered, so that a short write (a full disk) shows here: a buffered QSaveFile can
    // commit a torn line when its final flush comes up short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(line) != line.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace seriallink
