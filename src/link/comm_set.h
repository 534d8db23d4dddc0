#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace seriallink {

// comm.set: one line "port,rate" in decimal, ended by CR LF ("4,9600\r\n").
struct CommSetReading {
    bool ok = false;           // both items read
    std::int16_t CommNum = 0;  // the port item, when it was read
    std::int16_t CommRate = 0; // the rate item, when it was read
};

// Reads the first two items: an item ends at a comma or a line end; blanks and line ends in
// front of an item are passed over; an empty item after a comma reads 0; nothing after the
// second item is read. An item is a signed 16-bit decimal whole number (optional sign,
// digits, blanks around it); anything else, or a file that ends before its second item,
// fails, keeping what was read before.
CommSetReading parseCommSet(const QByteArray &content);
CommSetReading readCommSet(const QString &path);

// The file's whole content for a port and a rate.
QByteArray commSetLine(std::int16_t port, std::int16_t rate);

// Replaces the file as a whole: a crash or a full disk leaves the old file intact.
// On failure, error (when given) says why.
bool writeCommSet(const QString &path, std::int16_t port, std::int16_t rate,
                  QString *error = nullptr);

} // namespace seriallink
