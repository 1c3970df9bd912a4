#include "CommandLine.h"

#include "LocalPath.h"
#include "Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>
#include <QUrl>
#include <cstdio>
#include <unistd.h>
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

// Said instead of Qt's abort when no window can be opened; %1 says why.
const char* const kNoDisplay =
    QT_TRANSLATE_NOOP("CommandLine", "Torlund: no display to open a window on (%1); over SSH use torlund-cli");

// Whether Qt has somewhere to open the window: a display in the
// environment, or a platform or display named on the command line.
bool DisplayNamed(int argc, char** argv)
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg = QByteArray(argv[i]);
        for (const char* option : {"-platform", "--platform", "-display", "--display"})
            if (arg == option)
                return true;
    }
    return false;
}

// Qt's messages about the platform while the guard lives, and the handler
// they would have gone to.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QtMessageHandler s_previousHandler = nullptr;
std::vector<HeldMessage>* s_pHeld = nullptr;

void PassOn(QtMsgType type, const char* category, const QString& text)
{
    const QMessageLogContext context(nullptr, 0, nullptr, category);
    if (s_previousHandler != nullptr)
        s_previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

void OnMessageWhileOpeningTheDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QByteArray category = context.category != nullptr ? QByteArray(context.category) : QByteArray();
    if (type != QtFatalMsg) {
        // Held, every one (QStandardPaths' runtime folder warning too): a
        // window that cannot open says so in one line and nothing else.
        if (s_pHeld != nullptr)
            s_pHeld->push_back({type, category, text});
        else
            PassOn(type, context.category, text);
        return;
    }
    // The platform plugin could not be loaded: what it said before is the reason.
    QString why = text.section(u'.', 0, 0);
    if (s_pHeld != nullptr) {
        for (const HeldMessage& held : *s_pHeld) {
            if (held.text.contains(QLatin1String("display"), Qt::CaseInsensitive)) {
                why = held.text;
                break;
            }
        }
    }
    // No translator is installed yet while the application is being made.
    QString line = QString::fromLatin1(kNoDisplay);
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("torlund"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        const QString translated = translator.translate("CommandLine", kNoDisplay);
        if (!translated.isEmpty())
            line = translated;
    }
    std::fprintf(stderr, "%s\n", qPrintable(line.arg(why.trimmed())));
    std::fflush(stderr);
    ::_exit(1);
}

bool IsOtherThanALocalFileUrl(const QString& argument)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!scheme.match(argument).hasMatch())
        return false;
    if (!argument.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return true;
    const QUrl url(argument);
    return !url.isLocalFile()
           || !(url.host().isEmpty() || url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0);
}

}  // namespace

std::string BackupFileArgument(const std::string& argument)
{
    // A launcher or a drag from a browser may hand over a file:// URL; its
    // escapes are the name's bytes ("%E4" for a Latin-1 name).
    std::string path = argument;
    const QByteArray bytes = QByteArray::fromStdString(argument);
    if (bytes.left(7).toLower() == "file://") {
        QByteArray rest = bytes.mid(7);
        if (rest.left(9).toLower() == "localhost")
            rest = rest.mid(9);
        if (rest.startsWith('/'))
            path = QByteArray::fromPercentEncoding(rest).toStdString();
    }
    return AbsoluteCleanPath(path);
}

CDisplayFailureGuard::CDisplayFailureGuard()
{
    s_pHeld = new std::vector<HeldMessage>;
    s_previousHandler = qInstallMessageHandler(OnMessageWhileOpeningTheDisplay);
}

CDisplayFailureGuard::~CDisplayFailureGuard()
{
    qInstallMessageHandler(s_previousHandler);
    const std::unique_ptr<std::vector<HeldMessage>> held(s_pHeld);
    s_pHeld = nullptr;
    for (const HeldMessage& message : *held)
        PassOn(message.type, message.category.constData(), message.text);
}

std::optional<int> AnswerCommandLine(int argc, char** argv, std::string& file)
{
    file.clear();
    if (argc <= 1 && DisplayNamed(argc, argv))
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
           "It opens its window, with FILE in the path box when one is given; nothing is sent\n"
           "before Upload. The panel's address, user name and password are set under\n"
           "Menu > Panel Settings."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 CommandLine::tr("The backup file to put in the path box, as Browse does."),
                                 QStringLiteral("[FILE]"));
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
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return Refuse(CommandLine::tr("one backup file at most: '%1' is one too many").arg(files.at(1)));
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
    // A file, or a file:// URL of this computer: any other URL names nothing
    // that can be opened here, and would become a mangled path.
    if (!files.isEmpty() && IsOtherThanALocalFileUrl(files.first()))
        return Refuse(CommandLine::tr("'%1' is not a file of this computer: give a file's path or a "
                                      "file:// URL").arg(files.first()));
    if (!DisplayNamed(argc, argv)) {
        const QString why = CommandLine::tr("DISPLAY and WAYLAND_DISPLAY are unset");
        std::fprintf(stderr, "%s\n", qPrintable(QCoreApplication::translate("CommandLine", kNoDisplay).arg(why)));
        return 1;
    }
    if (!files.isEmpty())
        file = BackupFileArgument(ArgumentBytes(files.first(), argc, argv));
    return std::nullopt;  // Qt's options are QApplication's to apply
}
