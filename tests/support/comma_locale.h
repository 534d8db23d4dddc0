#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace testsupport {

// A locale whose decimal separator is a comma (de_DE.UTF-8), as a German user has it: the
// installed one, or one generated with localedef into a folder of its own, found through
// LOCPATH. Gone with the folder when this goes away.
class CommaLocale {
public:
    CommaLocale();

    bool ready() const { return m_why.isEmpty(); }
    // Why there is none, for the skip message.
    QString why() const { return m_why; }
    QByteArray name() const { return m_name; }
    // The LOCPATH a process needs to find it; empty for an installed locale.
    QByteArray localePath() const { return m_localePath; }

private:
    QTemporaryDir m_folder;
    QByteArray m_name = "de_DE.UTF-8";
    QByteArray m_localePath;
    QString m_why;
};

// Sets LC_NUMERIC of this process to the comma locale for as long as it lives, with LOCPATH
// set as the locale needs it; puts both back after.
class CommaNumbers {
public:
    explicit CommaNumbers(const CommaLocale &locale);
    ~CommaNumbers();
    CommaNumbers(const CommaNumbers &) = delete;
    CommaNumbers &operator=(const CommaNumbers &) = delete;

    // True when numbers now print with a decimal comma.
    bool active() const;

private:
    QByteArray m_saved;
    std::optional<QByteArray> m_savedPath;
};

} // namespace testsupport
