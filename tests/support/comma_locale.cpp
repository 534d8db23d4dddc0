/*
 * Finds a numeric locale with a decimal comma and switches the process to it for a while.
 * CommaLocale tries the installed locale first, then has localedef generate one in its temporary
 * folder; an empty m_why means success. CommaNumbers applies the resulting name and LOCPATH, and
 * its destructor puts the earlier values back.
 */
#include "comma_locale.h"

#include <QFile>
#include <QProcess>
#include <clocale>

namespace testsupport {

namespace {

// Whether the locale can be had with this LOCPATH (empty: the system's) and has a comma.
// Asked through setlocale, not newlocale: glibc's newlocale keeps LOCPATH's copy for ever.
bool hasDecimalComma(const QByteArray &name, const QByteArray &localePath) {
    // An unset LOCPATH is kept apart from one set to an empty string, so that it ends up unset
    // again.
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet("LOCPATH") ? std::optional(qgetenv("LOCPATH")) : std::nullopt;
    if (localePath.isEmpty())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", localePath);
    // Copied into a QByteArray, because the next setlocale call may overwrite the string returned
    // here.
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    const bool comma =
        std::setlocale(LC_NUMERIC, name.constData()) && *std::localeconv()->decimal_point == ',';
    std::setlocale(LC_NUMERIC, before.constData());
    if (saved)
        qputenv("LOCPATH", *saved);
    else
        qunsetenv("LOCPATH");
    return comma;
}

} // namespace

CommaLocale::CommaLocale() {
    if (hasDecimalComma(m_name, {}))
        return;
    if (!m_folder.isValid()) {
        m_why = QStringLiteral("no folder for a generated locale");
        return;
    }
    QProcess localedef;
    // The output name contains a slash, so localedef writes a directory there. With LOCPATH set to
    // the parent folder, glibc finds it by name.
    localedef.start(QStringLiteral("localedef"),
                    {"-i", "de_DE", "-f", "UTF-8", m_folder.filePath(QString::fromLatin1(m_name))});
    if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0) {
        m_why = QStringLiteral("de_DE.UTF-8 is not installed and localedef could not make it "
                               "(the locales package provides its sources): %1")
                    .arg(localedef.errorString() +
                         QString::fromLocal8Bit(localedef.readAllStandardError()).trimmed());
        return;
    }
    m_localePath = QFile::encodeName(m_folder.path());
    if (!hasDecimalComma(m_name, m_localePath))
        m_why = QStringLiteral("the generated de_DE.UTF-8 has no decimal comma");
}

CommaNumbers::CommaNumbers(const CommaLocale &locale)
    : m_saved(std::setlocale(LC_NUMERIC, nullptr)) {
    if (qEnvironmentVariableIsSet("LOCPATH"))
        m_savedPath = qgetenv("LOCPATH");
    // LOCPATH has to be in place before setlocale, which searches it for the locale.
    if (!locale.localePath().isEmpty())
        qputenv("LOCPATH", locale.localePath());
    std::setlocale(LC_NUMERIC, locale.name().constData());
}

CommaNumbers::~CommaNumbers() {
    std::setlocale(LC_NUMERIC, m_saved.constData());
    if (m_savedPath)
        qputenv("LOCPATH", *m_savedPath);
    else
        qunsetenv("LOCPATH");
}

bool CommaNumbers::active() const {
    return *std::localeconv()->decimal_point == ',';
}

} // namespace testsupport
