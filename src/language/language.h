#pragma once

#include <QString>
#include <QStringList>

// Which language a program speaks, and its translations. The window's texts are written in
// Chinese and the command line's in English; each is the default of its own audience.
namespace language {

enum class Audience {
    Window,   // Chinese unless the locale asks for another language
    Terminal, // English unless the locale asks for another language
};

// The languages there are: the two the texts are written in and every compiled translation.
QStringList available();

// The language for an audience: the --language value when there is one, otherwise the
// locale's language (LC_ALL, LC_MESSAGES, LANG, the first that is set) when there are texts
// for it, otherwise the audience's own. "C" and "POSIX" name no language. The value must be
// one of available(); a program refuses any other before it asks.
QString choose(Audience audience, const QString &option = {});

// The value of --language in the arguments (`--language en` or `--language=en`), empty when
// it is not there. Read before the parser runs, so that its own messages are translated.
QString optionIn(const QStringList &arguments);

// The one-line refusal of a --language value that is not available, empty for one that is.
QString refusal(const QString &value);

// Makes a language the application's: loads its compiled translations (the languages the
// texts are written in need none of one kind; Chinese needs only the command line's) in
// place of those of the language installed before. An empty code only removes those.
void install(const QString &code);

} // namespace language
