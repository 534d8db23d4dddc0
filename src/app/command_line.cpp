#include "app/command_line.h"

#include "language/language.h"
#include "link/port_names.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace app {

namespace {
constexpr int kUsageError = 2;

void print(std::FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// The toolkit's own options, which take one dash: those followed by a value (unless given
// as -name=value) and those that stand alone.
constexpr const char *kToolkitOptionsWithValue[] = {"platform",
                                                    "platformpluginpath",
                                                    "platformtheme",
                                                    "plugin",
                                                    "qwindowgeometry",
                                                    "geometry",
                                                    "qwindowtitle",
                                                    "title",
                                                    "qwindowicon",
                                                    "icon",
                                                    "session",
                                                    "display",
                                                    "style",
                                                    "stylesheet",
                                                    "name",
                                                    "qmljsdebugger"};
constexpr const char *kToolkitFlags[] = {"reverse", "testability", "nograb",
                                         "dograb",  "sync",        "widgetcount"};

// How many arguments from this one on are a toolkit option: 0 for none, 1 for a flag or
// -name=value, 2 for an option and its value.
int toolkitOptionLength(const QByteArray &argument, bool valueFollows) {
    if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-')
        return 0;
    const qsizetype equals = argument.indexOf('=');
    const QByteArray name = argument.mid(1, equals < 0 ? -1 : equals - 1);
    for (const char *option : kToolkitOptionsWithValue) {
        if (name == option)
            return equals < 0 && valueFollows ? 2 : 1;
    }
    for (const char *flag : kToolkitFlags) {
        if (name == flag)
            return 1;
    }
    return 0;
}

// How many arguments from this one on choose the window's language (--language en,
// --language=en), 0 when this is not that option or its language is not there to choose.
int languageOptionLength(const QByteArray &argument, const char *next) {
    const QByteArray prefix = "--language=";
    if (argument.startsWith(prefix))
        return language::refusal(QString::fromLocal8Bit(argument.mid(prefix.size()))).isEmpty();
    if (argument != "--language" || !next)
        return 0;
    return language::refusal(QString::fromLocal8Bit(next)).isEmpty() ? 2 : 0;
}
} // namespace

// Every option of ours takes two dashes; anything else that is not the toolkit's own (an
// argument, an unknown single-dash option) is an error, reported without a display as well.
// The language goes with the window.
bool answersOnTheTerminal(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        int length = toolkitOptionLength(argument, i + 1 < argc);
        if (length == 0)
            length = languageOptionLength(argument, i + 1 < argc ? argv[i + 1] : nullptr);
        if (length == 0 && argument == "--demo")
            length = 1;
        if (length == 0)
            return true;
        i += length - 1;
    }
    return false;
}

bool displayGiven(int argc, char *argv[]) {
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    // The toolkit takes these with their value as the next argument only.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-platform" || argument == "-display")
            return true;
    }
    return false;
}

int refuseWithoutDisplay() {
    print(stderr,
          QCoreApplication::translate("app", "rx4418k-tool: no display to open the window on "
                                             "(neither DISPLAY nor WAYLAND_DISPLAY is set); the "
                                             "sensor from the command line: rx4418k (rx4418k "
                                             "--help)\n"));
    return 1;
}

QStringList withoutToolkitOptions(const QStringList &arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const int toolkit =
            i == 0 ? 0 : toolkitOptionLength(arguments[i].toLocal8Bit(), i + 1 < arguments.size());
        if (toolkit == 0)
            kept << arguments[i];
        i += std::max(toolkit - 1, 0);
    }
    return kept;
}

namespace {

// The options of the window's command line, as the parser knows them.
struct ToolOptions {
    QCommandLineOption help, version, listPorts, language, demo;
};

QString toolDescription() {
    return QCoreApplication::translate(
               "app",
               "Operator tool for RX4418K illuminance sensors on a Modbus RTU serial line.") +
           QStringLiteral("\n\n") +
           QCoreApplication::translate(
               "app",
               "The port list's COM1 to COM16 are the serial ports present. Set RX4418K_COMn to "
               "make\n"
               "COMn any other device: RX4418K_COM1=/dev/pts/3 rx4418k-tool, or\n"
               "RX4418K_COM2=tcp://HOST:PORT for a serial gateway (mbtcp://HOST[:PORT][/UNIT] "
               "for\n"
               "a Modbus TCP one). Saving the settings in the window\n"
               "keeps that device for COMn (comm.ports, beside comm.set), so the next start needs\n"
               "no variable; a variable set then wins.\n"
               "--demo shows the window on a virtual sensor: rx4418k-tool --demo");
}

ToolOptions addToolOptions(QCommandLineParser &parser) {
    parser.setApplicationDescription(toolDescription());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    ToolOptions options{
        help, version,
        QCommandLineOption(
            QStringLiteral("list-ports"),
            QCoreApplication::translate("app", "Print what COM1 to COM16 stand for (device, "
                                               "description, by-id path) and exit.")),
        QCommandLineOption(QStringLiteral("language"),
                           QCoreApplication::translate(
                               "app", "The language of the window (Chinese unless the locale "
                                      "is English) and of these messages (English unless "
                                      "the locale is Chinese): en or zh."),
                           QStringLiteral("LANGUAGE")),
        QCommandLineOption(QStringLiteral("demo"),
                           QCoreApplication::translate(
                               "app", "Start the virtual sensor rx4418k-sim and open the window "
                                      "on it as COM1 (comm.set is left as it is); the sensor "
                                      "stops when the window closes."))};
    parser.addOption(options.listPorts);
    parser.addOption(options.language);
    parser.addOption(options.demo);
    return options;
}

// The usage error in the command line, as its exit status after its one line; empty when
// there is none.
std::optional<int> usageError(const QCommandLineParser &parser, const ToolOptions &options) {
    if (!parser.positionalArguments().isEmpty()) {
        print(stderr,
              QStringLiteral("rx4418k-tool: %1\n")
                  .arg(QCoreApplication::translate("app", "unexpected argument '%1' (see --help)")
                           .arg(parser.positionalArguments().first())));
        return kUsageError;
    }
    // The translations' folder is listed only for a language asked for: each start without
    // the option would list it for nothing.
    if (!parser.isSet(options.language))
        return std::nullopt;
    if (const QString refused = language::refusal(parser.value(options.language));
        !refused.isEmpty()) {
        print(stderr, QStringLiteral("rx4418k-tool: --language: %1\n").arg(refused));
        return kUsageError;
    }
    return std::nullopt;
}

// Help, the version or the port table, when asked for: printed, with status 0.
std::optional<int> answer(const QCommandLineParser &parser, const ToolOptions &options) {
    if (parser.isSet(options.help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(options.version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' +
                          QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    if (parser.isSet(options.listPorts)) {
        print(stdout, seriallink::portTable(seriallink::portEntries(seriallink::kNamedPorts)));
        return 0;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> handleCommandLine(const QStringList &arguments, bool *demo) {
    QCommandLineParser parser;
    const ToolOptions options = addToolOptions(parser);
    // Without a display the toolkit never saw its own options; they are not ours to refuse.
    if (!parser.parse(withoutToolkitOptions(arguments))) {
        print(stderr, QStringLiteral("rx4418k-tool: %1\n").arg(parser.errorText()));
        return kUsageError;
    }
    if (const auto status = usageError(parser, options))
        return status;
    if (const auto status = answer(parser, options))
        return status;
    if (demo)
        *demo = parser.isSet(options.demo);
    return std::nullopt;
}

} // namespace app
