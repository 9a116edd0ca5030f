/*
 * Turns the argument list, the executable's path and the session's environment into plain values
 * before any window exists. ParseCommandLine registers Qt's window-system options as hidden ones
 * so that the parser accepts them instead of failing, and ignores their values. FindHelpPage
 * checks two candidate paths in order. Session reads three variables once, and DefaultPlatform
 * derives from them the platform list to start on.
 */
#include "Launch.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "Product.h"

namespace kelpo {

namespace {

// Options QGuiApplication takes out of the argument list itself.
const char *const QtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "display", "style", "stylesheet",
    "session", "name", "title", "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle",
};
// Qt options that take no value; without them, "-reverse" and the like would be parse errors.
const char *const QtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

}  // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kelpo: an organiser for the web sites you visit again and again on a schedule."));
    // Qt's options are written with one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : QtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : QtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine result;
    // Messages name the program by its file name only, so "/usr/bin/kelpo" gives "kelpo".
    const QString program = arguments.isEmpty() ? QStringLiteral("kelpo") : QFileInfo(arguments.first()).fileName();
    // A parse error comes first; otherwise help, then version, then stray arguments, each checked
    // only when the ones before are not set.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Error;
        result.text = program + QStringLiteral(": ") + parser.errorText() +
                      QStringLiteral("\nTry '%1 --help' for more information.\n").arg(program);
    } else if (parser.isSet(help)) {
        result.action = CommandLine::Help;
        // Qt names the program by its whole path, or not at all before the
        // application object exists.
        const QString text = parser.helpText();
        // Qt's first help line is swapped for one with the short name: the text from the first
        // line break onwards, the break included, is kept.
        result.text = QStringLiteral("Usage: %1 [options]").arg(program) + text.mid(text.indexOf(QLatin1Char('\n')));
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Version;
        result.text = QStringLiteral("Kelpo %1\n").arg(ProductVersion);
    } else if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Error;
        // Only the first stray argument is named, however many there are.
        result.text = program + QStringLiteral(": unexpected argument '%1'\nTry '%2 --help' for more information.\n")
                                    .arg(parser.positionalArguments().first(), program);
    }
    // When nothing matched, action stays Run and text stays empty.
    return result;
}

QString FindHelpPage(const QString &exePath)
{
    const QFileInfo exe(exePath);
    const QStringList candidates{
        exe.filePath() + QStringLiteral(".html"),
        QDir::cleanPath(exe.path() + QStringLiteral("/../share/doc/kelpo/kelpo.html")),
    };
    // The copy beside the executable wins: for /opt/k/bin/kelpo, /opt/k/bin/kelpo.html is tried
    // before /opt/k/share/doc/kelpo/kelpo.html.
    for (const QString &path : candidates) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return candidates.first();
}

Session Session::FromEnvironment()
{
    return {qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"),
            qEnvironmentVariable("XDG_SESSION_TYPE")};
}

bool Session::IsWayland() const
{
    // A session type of "tty" with WAYLAND_DISPLAY set counts as Wayland; "x11" never does.
    return !waylandDisplay.isEmpty() && type != QLatin1String("x11");
}

QByteArray Session::DefaultPlatform() const
{
    if (IsWayland())
        return display.isEmpty() ? "wayland" : "wayland;xcb";
    return display.isEmpty() ? QByteArray() : "xcb";
}

}  // namespace kelpo
