/*
 * Checks the choice of language from the inside out. The first tests call the functions
 * in-process: the choice by locale and option, the search for the option in an argument list, and
 * the decision between window and terminal. Then each translation file is read twice through
 * messagesOf, as committed and after lupdate has refreshed a copy, and the two readings are
 * compared. The last test starts the built command-line program with an environment of its own and
 * reads its standard error. Every test is a pair: a _data slot fills the rows, and the slot of the
 * same name runs once for each row.
 */
#include "app/command_line.h"
#include "language/language.h"
#include "missing_device.h"
#include "scoped_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

using language::Audience;

// The choice of language, the --language option, and the translation files themselves.
class TestLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds a slot's rows by the suffix _data, so the two slots of a pair must be renamed
    // together.
    void choosesByLocaleAndOption_data();
    void choosesByLocaleAndOption();
    void findsTheOption_data();
    void findsTheOption();
    void languageOptionGoesWithTheWindow_data();
    void languageOptionGoesWithTheWindow();
    void everyTextHasAFinishedTranslation_data();
    void everyTextHasAFinishedTranslation();
    void commandLineSpeaksTheChosenLanguage_data();
    void commandLineSpeaksTheChosenLanguage();
};

namespace {

// The three locale variables of a row, set for as long as it lives; an empty value unsets.
class ScopedLocale {
public:
    // Takes over the three variables even where a row leaves them empty, so that the locale of the
    // shell that runs the tests cannot decide a row.
    ScopedLocale(const QByteArray &all, const QByteArray &messages, const QByteArray &lang) {
        const std::pair<const char *, QByteArray> values[] = {
            {"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
        for (const auto &[name, value] : values) {
            // A guard is made for an empty value too, and the variable is unset after it: a
            // variable set to nothing still exists, which is not the same as one that is not set.
            m_envs.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
            if (value.isEmpty())
                qunsetenv(name);
        }
    }

private:
    // Held by pointer, so that the vector can grow without copying or moving a guard.
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_envs;
};

// One text of a .ts file. The type is the attribute of its translation element: empty for a
// finished one, otherwise a word such as "unfinished".
struct Message {
    QString context, source, translation, type;
};

// A translation's text; one with a count (%n) has a form for each plural, all of which must be
// filled in: empty when one is not.
QString translationText(QXmlStreamReader &xml) {
    QString text;
    bool formMissing = false;
    // Starts on the translation element and stops at its end tag. The end tags of the plural forms
    // never reach this loop, since readElementText consumes each form whole.
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.isEndElement()) {
        if (xml.isCharacters()) {
            // Between plural forms this also takes the line breaks and blanks of the file's
            // layout, so the text can be non-empty although its forms are not filled in. That is
            // why formMissing is kept apart.
            text += xml.text();
        } else if (xml.isStartElement()) {
            const QString form = xml.readElementText();
            formMissing = formMissing || form.isEmpty();
            // The forms are joined into one text, so placeholders() later sees those of all the
            // forms together.
            text += form;
        }
    }
    return formMissing ? QString() : text;
}

// A file in the language its texts are written in (cli_en.ts) holds only the texts with a
// count, for their plural forms.
bool holdsPluralsOnly(const QString &tsPath) {
    // Compares the two languages in the root element. A file that does not open, or has another
    // root, counts as an ordinary one.
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"TS")
        return false;
    const auto language = [&](const char *attribute) {
        // Only the part before the underscore counts: "en_US" and "en" are both "en", while
        // "zh_CN" gives "zh".
        return xml.attributes().value(QLatin1String(attribute)).toString().section(u'_', 0, 0);
    };
    return language("language") == language("sourcelanguage");
}

// Flattens the contexts into one list, in file order. The error is written only on failure, so the
// caller must pass an empty string and test it afterwards; after a parse error the list still
// holds the messages read up to there.
QList<Message> messagesOf(const QString &tsPath, QString *error) {
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        // The name stands before the messages of its context, so it is remembered here and applies
        // to each message until the next name.
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            Message m{context, {}, {}, {}};
            // Ends at the message's own end tag. This holds only if each branch consumes its child
            // element whole; hence the skip for the elements that are not needed.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"source") {
                    m.source = xml.readElementText();
                } else if (xml.name() == u"translation") {
                    // The attributes belong to the element the reader stands on, so they are read
                    // before translationText moves it on.
                    m.type = xml.attributes().value(QLatin1String("type")).toString();
                    m.translation = translationText(xml);
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages << m;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// The placeholders a text fills in, as a set: "%1", "%2".
QStringList placeholders(const QString &text) {
    // Sorted and without repeats, so a translation may change the order or repeat a number: "%2 of
    // %1 (%1)" gives "%1", "%2". The count %n does not match, so a plural form may leave it out.
    QStringList found;
    static const QRegularExpression number(QStringLiteral("%\\d+"));
    for (const QRegularExpressionMatch &m : number.globalMatch(text))
        found << m.captured();
    found.sort();
    found.removeDuplicates();
    return found;
}

} // namespace

void TestLanguage::choosesByLocaleAndOption_data() {
    QTest::addColumn<Audience>("audience");
    // A bare string literal in a row is stored as a QString, so the values of the byte array
    // columns are wrapped in QByteArray.
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    const Audience W = Audience::Window, T = Audience::Terminal;
    // With no locale to go by, the audience decides: Chinese for the window, English for the
    // terminal. Rows that expect the other language therefore prove that a variable or the option
    // was heeded.
    QTest::newRow("window, nothing set")
        << W << QByteArray() << QByteArray() << QByteArray() << QString() << "zh";
    QTest::newRow("terminal, nothing set")
        << T << QByteArray() << QByteArray() << QByteArray() << QString() << "en";
    QTest::newRow("window, C.UTF-8")
        << W << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << QString() << "zh";
    QTest::newRow("terminal, C.UTF-8")
        << T << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << QString() << "en";
    // POSIX in LC_ALL still outranks LANG: the result is the window's own language, not the
    // English of en_US.
    QTest::newRow("window, POSIX") << W << QByteArray("POSIX") << QByteArray()
                                   << QByteArray("en_US.UTF-8") << QString() << "zh";
    QTest::newRow("window, en_US")
        << W << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << QString() << "en";
    QTest::newRow("window, en_GB without codeset")
        << W << QByteArray() << QByteArray() << QByteArray("en_GB") << QString() << "en";
    QTest::newRow("terminal, zh_CN")
        << T << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8") << QString() << "zh";
    QTest::newRow("terminal, zh_TW with modifier")
        << T << QByteArray() << QByteArray() << QByteArray("zh_TW.UTF-8@radical") << QString()
        << "zh";
    QTest::newRow("window, zh_CN")
        << W << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8") << QString() << "zh";
    QTest::newRow("terminal, en_US")
        << T << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << QString() << "en";
    QTest::newRow("LC_ALL before LANG") << W << QByteArray("en_US.UTF-8") << QByteArray()
                                        << QByteArray("zh_CN.UTF-8") << QString() << "en";
    // C.UTF-8 in LC_ALL hides the Chinese of LC_MESSAGES, which leaves the terminal's own English.
    QTest::newRow("LC_ALL before LC_MESSAGES")
        << T << QByteArray("C.UTF-8") << QByteArray("zh_CN.UTF-8") << QByteArray() << QString()
        << "en";
    QTest::newRow("LC_MESSAGES before LANG") << T << QByteArray() << QByteArray("zh_CN.UTF-8")
                                             << QByteArray("en_US.UTF-8") << QString() << "zh";
    QTest::newRow("a language without texts: the window's own")
        << W << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << QString() << "zh";
    QTest::newRow("a language without texts: the terminal's own")
        << T << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << QString() << "en";
    QTest::newRow("--language en over zh_CN")
        << W << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8") << "en"
        << "en";
    // The option is set against LC_ALL here, the strongest of the three variables.
    QTest::newRow("--language zh over en_US")
        << T << QByteArray("en_US.UTF-8") << QByteArray() << QByteArray() << "zh"
        << "zh";
    QTest::newRow("--language zh in C")
        << T << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << "zh"
        << "zh";
}

void TestLanguage::choosesByLocaleAndOption() {
    QFETCH(Audience, audience);
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    // Needs a name: an unnamed temporary would be gone before choose() reads the environment.
    const ScopedLocale locale(all, messages, lang);
    QCOMPARE(language::choose(audience, option), expected);
}

void TestLanguage::findsTheOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{"read", "--all"} << QString();
    QTest::newRow("separate value") << QStringList{"--language", "zh", "read"} << "zh";
    QTest::newRow("joined value") << QStringList{"read", "--language=en"} << "en";
    // A missing value looks the same as no option here; the error for it is checked in
    // languageOptionGoesWithTheWindow.
    QTest::newRow("no value") << QStringList{"read", "--language"} << QString();
    QTest::newRow("after --") << QStringList{"--", "--language", "zh"} << QString();
}

void TestLanguage::findsTheOption() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(language::optionIn(arguments), expected);
}

// The window's language is a window option: it starts the window, not a terminal answer.
// An unknown language is an error, answered on the terminal without a display.
void TestLanguage::languageOptionGoesWithTheWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("terminal");
    QTest::newRow("--language en") << QStringList{"--language", "en"} << false;
    QTest::newRow("--language=zh") << QStringList{"--language=zh"} << false;
    // The toolkit's own option and its value must not turn the start of a window into a terminal
    // answer.
    QTest::newRow("with the toolkit's")
        << QStringList{"-platform", "xcb", "--language", "en"} << false;
    QTest::newRow("unknown language") << QStringList{"--language", "fr"} << true;
    QTest::newRow("no value") << QStringList{"--language"} << true;
    QTest::newRow("with --help") << QStringList{"--language", "en", "--help"} << true;
}

void TestLanguage::languageOptionGoesWithTheWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, terminal);
    // Owns the bytes that argv points into, so it must outlive the call and stay unchanged once
    // the pointers are taken.
    QList<QByteArray> bytes{"rx4418k-tool"};
    for (const QString &argument : arguments)
        bytes << argument.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    QCOMPARE(app::answersOnTheTerminal(int(argv.size()), argv.data()), terminal);
}

// Brought up to date with the sources as update_translations would, each translation file
// has a finished translation of every text, filling in the same placeholders; a text added
// to the sources without its translation fails here, whether or not the file was refreshed.
void TestLanguage::everyTextHasAFinishedTranslation_data() {
    QTest::addColumn<QString>("tsFile");
    QTest::addColumn<QString>("sourceList");
    const QDir translations(QStringLiteral(RX4418K_TRANSLATIONS_DIR));
    const QStringList files = translations.entryList({QStringLiteral("*.ts")}, QDir::Files);
    // A wrong folder would give no rows, and so no file would be checked; the names known to exist
    // rule that out.
    QVERIFY(files.contains(QStringLiteral("tool_en.ts")));
    QVERIFY(files.contains(QStringLiteral("cli_zh.ts")));
    QVERIFY(files.contains(QStringLiteral("cli_en.ts"))); // the English plural forms
    for (const QString &file : files) {
        // "cli_zh.ts" gives "cli" and so the list cli.lst, which cli_en.ts shares.
        const QString kind = file.section(u'_', 0, 0);
        QTest::newRow(qPrintable(file))
            << translations.filePath(file)
            << QStringLiteral("%1/%2.lst").arg(QStringLiteral(RX4418K_SOURCE_LISTS), kind);
    }
}

void TestLanguage::everyTextHasAFinishedTranslation() {
    QFETCH(QString, tsFile);
    QFETCH(QString, sourceList);
    QString error;
    const QList<Message> committed = messagesOf(tsFile, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!committed.isEmpty());
    // The committed file is judged before the refresh, so a text left unfinished in it is reported
    // as such.
    for (const Message &m : committed)
        QVERIFY2(m.type.isEmpty(), qPrintable(m.type + u' ' + m.context + u' ' + m.source));

    // lupdate rewrites the file it is given, so it works on a copy and the source tree stays as it
    // is.
    const QTemporaryDir dir;
    const QString refreshed = dir.filePath(QFileInfo(tsFile).fileName());
    QVERIFY(QFile::copy(tsFile, refreshed));
    // With -no-obsolete, texts that have left the sources vanish from the copy, which is what the
    // comparison of sizes at the end relies on.
    QStringList options{QStringLiteral("-locations"), QStringLiteral("none"),
                        QStringLiteral("-no-obsolete"), QStringLiteral("-silent")};
    // Without this lupdate would add the texts without a count to the file, unfinished, and the
    // test would fail on them.
    if (holdsPluralsOnly(tsFile))
        options << QStringLiteral("-pluralonly");
    QProcess lupdate;
    lupdate.start(QStringLiteral(RX4418K_LUPDATE),
                  options + QStringList{u'@' + sourceList, QStringLiteral("-ts"), refreshed});
    QVERIFY(lupdate.waitForFinished(60000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    const QList<Message> messages = messagesOf(refreshed, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Collected rather than checked one by one, so that a single run names every text that needs
    // work.
    QStringList untranslated, mismatched;
    for (const Message &m : messages) {
        // The empty translation also covers a text marked as finished that lacks one of its plural
        // forms.
        if (!m.type.isEmpty() || m.translation.isEmpty())
            untranslated << m.context + QStringLiteral(": ") + m.source;
        else if (placeholders(m.source) != placeholders(m.translation))
            mismatched << m.context + QStringLiteral(": ") + m.source + QStringLiteral(" -> ") +
                              m.translation;
    }
    QVERIFY2(untranslated.isEmpty(),
             qPrintable(QStringLiteral("without a finished translation (add it, then run "
                                       "update_translations): ") +
                        untranslated.join(QStringLiteral(" | "))));
    QVERIFY2(mismatched.isEmpty(), qPrintable(mismatched.join(QStringLiteral(" | "))));
    // A new text has already failed above as untranslated, so a difference here comes from texts
    // that were removed.
    QCOMPARE(messages.size(), committed.size()); // no text left the sources unnoticed
}

// rx4418k itself: English by default and in C, Chinese under zh_CN or --language zh, the
// engine's reason and its own words alike.
void TestLanguage::commandLineSpeaksTheChosenLanguage_data() {
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QStringList>("option");
    QTest::addColumn<QString>("expected");
    // The same name is passed when the program is started below, so that both sides speak of the
    // same path.
    const QString missing = testsupport::missingDevice("language");
    const QString english =
        QStringLiteral("rx4418k: the port did not open: %1: no such device").arg(missing);
    const QString chinese = QStringLiteral("rx4418k: 串口未能打开：%1：设备不存在").arg(missing);
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QStringList() << english;
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QStringList() << english;
    QTest::newRow("zh_CN") << QByteArray("zh_CN.UTF-8") << QStringList() << chinese;
    QTest::newRow("C, --language zh")
        << QByteArray("C.UTF-8") << QStringList{"--language", "zh"} << chinese;
    QTest::newRow("zh_CN, --language=en")
        << QByteArray("zh_CN.UTF-8") << QStringList{"--language=en"} << english;
}

void TestLanguage::commandLineSpeaksTheChosenLanguage() {
    QFETCH(QByteArray, lang);
    QFETCH(QStringList, option);
    QFETCH(QString, expected);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both outrank LANG, so one inherited from the shell would override the row's language.
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(RX4418K_CLI_PATH),
              option + QStringList{"--port", testsupport::missingDevice("language"), "read"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 3);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Only the beginning is compared, so the program may write more after the reason.
    QVERIFY2(err.startsWith(expected), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
