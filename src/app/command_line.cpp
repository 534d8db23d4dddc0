#include "app/command_line.h"

#include "link/port_names.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace app {

namespace {
constexpr int kUsageError = 2;

void print(std::FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}
} // namespace

// Qt's own options (-platform, -style, …) take one dash; every option of ours takes two, so a
// bad one is reported without a display as well.
bool answersOnTheTerminal(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0 || std::strcmp(argv[i], "-h") == 0 ||
            std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "-?") == 0)
            return true;
    }
    return false;
}

std::optional<int> handleCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Operator tool for RX4418K illuminance sensors on a Modbus RTU serial line."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption listPorts(
        QStringLiteral("list-ports"),
        QStringLiteral(
            "Print what COM1 to COM16 stand for (device, description, by-id path) and exit."));
    parser.addOption(listPorts);
    if (!parser.parse(arguments)) {
        print(stderr, QStringLiteral("rx4418k-tool: %1\n").arg(parser.errorText()));
        return kUsageError;
    }
    if (!parser.positionalArguments().isEmpty()) {
        print(stderr, QStringLiteral("rx4418k-tool: unexpected argument '%1' (see --help)\n")
                          .arg(parser.positionalArguments().first()));
        return kUsageError;
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' +
                          QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    if (parser.isSet(listPorts)) {
        print(stdout, seriallink::portTable(seriallink::portEntries(seriallink::kPortEntries)));
        return 0;
    }
    return std::nullopt;
}

} // namespace app
