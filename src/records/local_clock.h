#pragma once

#include <QDateTime>

namespace records {

// The local time now, its offset from UTC fixed in it: the same time, and the same text in
// every record, as QDateTime::currentDateTime() gives. Looking the offset up reads the time
// zone file (a stat at every call); offsets change only at a quarter hour, so it is looked up
// once in each quarter hour.
QDateTime localNow();

} // namespace records
