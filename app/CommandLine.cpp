#include "CommandLine.h"

#include "Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace {

// The context of the command line's texts in the translations.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// The options QGuiApplication, QApplication and the X11 platform take out of
// argv themselves, with Qt's rules: one or two dashes, the value as the next
// argument, or after '=' where Qt allows that form. They are passed over here
// so that every other argument can be refused before the window side starts.
struct QtOption {
    const char* name;
    bool bTakesValue;
    bool bEqualsForm;  // -name=value is accepted as well
};
const QtOption kQtOptions[] = {
    {"platform", true, false},      {"platformpluginpath", true, false},
    {"platformtheme", true, false}, {"plugin", true, false},
    {"qwindowgeometry", true, false}, {"qwindowicon", true, false},
    {"qwindowtitle", true, false},  {"session", true, false},
    {"style", true, true},          {"stylesheet", true, true},
    {"qmljsdebugger", true, true},  {"reverse", false, false},
    {"widgetcount", false, false},  {"testability", false, false},
    // X11
    {"display", true, false},       {"geometry", true, false},
    {"title", true, false},         {"icon", true, false},
    {"name", true, false},          {"visual", true, false},
    {"nograb", false, false},       {"dograb", false, false},
};

// Qt options' values are consumed; what is left goes to our own parser.
// Sets `missingValue` to a Qt option given last without its value.
QStringList WithoutQtOptions(const QStringList& arguments, QString& missingValue)
{
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString name = arg;
        if (i == 0 || !name.startsWith(u'-')) {
            rest << arg;
            continue;
        }
        name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
        const QtOption* match = nullptr;
        for (const QtOption& option : kQtOptions) {
            const QLatin1String optionName(option.name);
            if (name == optionName || (option.bEqualsForm && name.startsWith(optionName + u'='))) {
                match = &option;
                break;
            }
        }
        if (match == nullptr) {
            rest << arg;
        } else if (match->bTakesValue && !name.contains(u'=')) {
            if (++i == arguments.size()) {
                missingValue = arg;
                break;
            }
        }
    }
    return rest;
}

// The argument as typed that the parser's unknown option name came from.
QString TypedOption(const QStringList& arguments, const QString& unknownName)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments[i];
        if (!name.startsWith(u'-'))
            continue;
        name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
        if (name.section(u'=', 0, 0) == unknownName)
            return arguments[i];
    }
    return unknownName;
}

int Refuse(const QString& what)
{
    const QString line = CommandLine::tr("Torlund: %1 (see 'Torlund --help')").arg(what);
    std::fprintf(stderr, "%s\n", qPrintable(line));
    return 2;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv)
{
    if (argc <= 1)
        return std::nullopt;  // the common case needs nothing from here

    // For the program's name in the usage line only. QCoreApplication may take
    // arguments of its own out of the array, so it gets a copy; it needs no display.
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int copyCount = argc;
    QCoreApplication core(copyCount, copy.data());
    InstallTranslations(core);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QString missingValue;
    const QStringList ours = WithoutQtOptions(arguments, missingValue);
    if (!missingValue.isEmpty())
        return Refuse(CommandLine::tr("option '%1' needs a value").arg(missingValue));

    QCommandLineParser parser;
    // Single-dash words, as Qt's own options are: -help and -version work too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        CommandLine::tr("Sends a KR-730 or KN-730 panel's XML backup file back to the panel over FTP.\n"
           "Without options it opens its window; the backup is chosen there, and the panel's\n"
           "address, user name and password are set under Menu > Panel Settings."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  CommandLine::tr("Displays this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     CommandLine::tr("Displays the version and exits."));
    parser.addOption(help);
    parser.addOption(version);

    if (!parser.parse(ours)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return Refuse(CommandLine::tr("unknown option '%1'").arg(TypedOption(ours, unknown.first())));
        return Refuse(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty())
        return Refuse(CommandLine::tr("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        const QString qtOptions = CommandLine::tr("Qt's own options (-platform, -style, -display and the like) "
                                                  "are accepted too;\nsee Torlund(1).");
        std::printf("\n%s\n", qPrintable(qtOptions));
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("Torlund %s\n", TORLUND_VERSION);
        return 0;
    }
    return std::nullopt;  // only Qt's options: they are QApplication's to apply
}
