#include "language/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QTranslator>
#include <utility>

namespace language {

namespace {
const QString kChinese = QStringLiteral("zh");
const QString kEnglish = QStringLiteral("en");
// Compiled in as :/i18n/<kind>_<language>.qm: "tool" for the texts written in Chinese (the
// window, the engine, the line, the records), "cli" for those written in English.
const QString kTranslations = QStringLiteral(":/i18n");
const QStringList kKinds = {QStringLiteral("tool"), QStringLiteral("cli")};

// The language part of a locale name: "en" of "en_US.UTF-8", none of "C.UTF-8" or "POSIX".
QString localeLanguage() {
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        const QString code = value.section(u'.', 0, 0).section(u'@', 0, 0).section(u'_', 0, 0);
        if (code == u"C" || code == u"POSIX")
            return {};
        return code.toLower();
    }
    return {};
}
} // namespace

QStringList available() {
    QStringList codes{kChinese, kEnglish};
    const QStringList files = QDir(kTranslations).entryList({QStringLiteral("*.qm")});
    for (const QString &file : files) {
        const QString code = file.section(u'_', 1).section(u'.', 0, 0);
        if (!codes.contains(code))
            codes << code;
    }
    return codes;
}

QString choose(Audience audience, const QString &option) {
    if (!option.isEmpty())
        return option;
    const QString fromLocale = localeLanguage();
    if (!fromLocale.isEmpty() && available().contains(fromLocale))
        return fromLocale;
    return audience == Audience::Window ? kChinese : kEnglish;
}

QString optionIn(const QStringList &arguments) {
    const QString prefix = QStringLiteral("--language=");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--")
            break;
        if (arguments[i].startsWith(prefix))
            return arguments[i].mid(prefix.size());
        if (arguments[i] == u"--language" && i + 1 < arguments.size())
            return arguments[i + 1];
    }
    return {};
}

QString refusal(const QString &value) {
    const QStringList codes = available();
    if (codes.contains(value))
        return {};
    return QCoreApplication::translate("language", "unknown language '%1' (one of: %2)")
        .arg(value, codes.join(QStringLiteral(", ")));
}

// The translators belong to the application, which deletes them at its end; those of the
// language installed last are replaced by the next install().
void install(const QString &code) {
    static QList<QPointer<QTranslator>> installed;
    for (const QPointer<QTranslator> &translator : std::as_const(installed))
        delete translator.data(); // removes itself from the application
    installed.clear();
    if (code.isEmpty())
        return;
    for (const QString &kind : kKinds) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QStringLiteral("%1/%2_%3.qm").arg(kTranslations, kind, code))) {
            QCoreApplication::installTranslator(translator);
            installed << translator;
        } else {
            delete translator;
        }
    }
}

} // namespace language
