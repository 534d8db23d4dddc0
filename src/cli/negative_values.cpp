/*
 * Keeps the option parser from reading a word such as -5 as an option: each is swapped for a
 * control character and an index, then swapped back by that index. Both calls must be given the
 * same list of negatives.
 */
#include "cli/negative_values.h"

namespace cli {

namespace {

bool looksNegative(const QString &argument) {
    return argument.size() > 1 && argument[0] == u'-' &&
           (argument[1].isDigit() || (argument[1] == u'.' && argument.size() > 2));
}

} // namespace

QStringList protectNegatives(const QStringList &arguments,
                             const std::function<bool(const QString &)> &takesValue,
                             QStringList *negatives) {
    QStringList protectedArguments;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        optionsEnded = optionsEnded || argument == u"--";
        const bool isValue = i > 0 && takesValue(arguments[i - 1]);
        if (!optionsEnded && !isValue && looksNegative(argument)) {
            // The index is the list's size before the append: the first word kept becomes 0, the
            // second 1.
            protectedArguments << QStringLiteral("\x01%1").arg(negatives->size());
            *negatives << argument;
        } else {
            protectedArguments << argument;
        }
    }
    return protectedArguments;
}

QStringList restoreNegatives(QStringList words, const QStringList &negatives) {
    for (QString &word : words) {
        if (word.startsWith(u'\x01'))
            word = negatives.value(word.mid(1).toInt());
    }
    return words;
}

} // namespace cli
