#pragma once

#include <QStringList>
#include <functional>

namespace cli {

// A negative number in place of a word ("set offset -5") is a value, not an option: it is
// handed to the parser in a form no option has (takesValue tells the options whose value
// follows them, which are left alone), and taken back after.
QStringList protectNegatives(const QStringList &arguments,
                             const std::function<bool(const QString &)> &takesValue,
                             QStringList *negatives);
QStringList restoreNegatives(QStringList words, const QStringList &negatives);

} // namespace cli
