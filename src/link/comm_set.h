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
    QString problem;           // what is wrong with the file when not ok
};

// Reads the first two items: an item ends at a comma or a line end; blanks and line ends in
// front of an item are passed over; an empty item after a comma reads 0; nothing after the
// second item is read. An item is a signed 16-bit decimal whole number (optional sign,
// digits, blanks around it); anything else, or a file that ends before its second item,
// fails, keeping what was read before.
CommSetReading parseCommSet(const QByteArray &content);
// Reads only a regular file (a link to one included), opened without blocking: a named pipe
// or a device in its place is a failure like a missing file.
CommSetReading readCommSet(const QString &path);

// Where the settings live: comm.set beside the program when it is there or the program's
// folder is writable (a portable copy), otherwise comm.set in the per-user folder. A system
// program folder (/usr/bin and the like) counts as not writable, even for root.
QString settingsFilePath(const QString &programFolder, const QString &userFolder);

// The file's whole content for a port and a rate.
QByteArray commSetLine(std::int16_t port, std::int16_t rate);

// Replaces the file as a whole: a crash or a full disk leaves the old file intact. Writes
// only where the path, links followed, is a regular file or nothing yet; creates the folder
// when needed; where the folder refuses the temporary file but the file is writable, writes
// it in place. On failure, error (when given) says why.
bool writeCommSet(const QString &path, std::int16_t port, std::int16_t rate,
                  QString *error = nullptr);

} // namespace seriallink
