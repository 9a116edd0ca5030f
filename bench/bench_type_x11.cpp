// Times the real program's Type in an X11 session (run it through
// scripts/with-x11.sh): from the click on Type to the last key of a form of
// 41 keys arriving in the target, against `xdotool type` typing the same
// keys (the tab as a tab character, which it types with the Tab key) into
// the same kind of target in the same run, with its own pause between keys
// (12 ms) and without any (--delay 0). Each time is the best
// of N rounds (--rounds N, default 3). Exits with 1 when any text arrived
// other than exactly.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include "TypeBench.h"
#include "support/KelpoTypeRun.h"

// Xlib's macros (None, Bool) clash with Qt's names: after Qt.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace kelpo;
using namespace kelpo::typebench;

namespace {

quint64 ActiveWindow()
{
    return RunTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toULongLong();
}

// Brings a window to the front and waits until the window manager has.
bool Activate(quint64 window)
{
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
    QElapsedTimer clock;
    clock.start();
    while (ActiveWindow() != window) {
        if (clock.elapsed() > 5000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A fresh target in front, of the kind the tests type into.
std::unique_ptr<TypeTarget> ActiveTarget(const QString &file)
{
    auto target = std::make_unique<TypeTarget>(file);
    if (target->Id == 0 || !Activate(target->Id))
        return nullptr;
    QTest::qWait(300);  // the target's window settles
    return target;
}

// Puts the pointer on Kelpo's Type button; false if it was not found.
bool PointAtType(Display *dpy, quint64 kelpoWindow)
{
    const QPoint type =
        GreenKeyboard(QGuiApplication::primaryScreen()->grabWindow(WId(kelpoWindow)).toImage());
    int x = 0, y = 0;
    Window child = 0;
    if (type.isNull() ||
        !XTranslateCoordinates(dpy, Window(kelpoWindow), DefaultRootWindow(dpy), type.x(), type.y(), &x, &y, &child))
        return false;
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XSync(dpy, False);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = Rounds(app.arguments());
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        out << "no X server: run through scripts/with-x11.sh\n";
        return 1;
    }

    QTemporaryDir tmp;
    QProcess kelpo;
    QByteArray dataFile;
    if (StartKelpoForTyping(tmp, kelpo, &dataFile, Script, QByteArray()).isEmpty()) {
        out << "Kelpo did not start\n";
        return 1;
    }
    quint64 kelpoWindow = 0;
    for (int tries = 0; kelpoWindow == 0 && tries < 200; ++tries) {
        QTest::qWait(50);
        kelpoWindow = RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                          QStringLiteral("--name"), QStringLiteral("^Kelpo! V")})
                          .section(QLatin1Char('\n'), 0, 0)
                          .toULongLong();
    }
    if (kelpoWindow == 0) {
        out << "Kelpo's window did not appear\n";
        return 1;
    }

    Best kelpoBest, xdotoolBest, noDelayBest;
    for (int r = 0; r < rounds; ++r) {
        const QString file = tmp.filePath(QStringLiteral("typed-%1.txt").arg(r));
        // Kelpo: the user comes from the target and clicks Type.
        std::unique_ptr<TypeTarget> target = ActiveTarget(file);
        if (!target || !Activate(kelpoWindow)) {
            out << "the target or Kelpo did not come to the front\n";
            return 1;
        }
        if (!PointAtType(dpy, kelpoWindow)) {
            out << "the Type button was not found\n";
            return 1;
        }
        QTest::qWait(300);  // the button has seen the pointer come
        qint64 start = Now();
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
        kelpoBest.Add(start, WhenTyped(*target));

        // xdotool into a fresh target in front, as it comes and without pauses.
        for (Best *best : {&xdotoolBest, &noDelayBest}) {
            target = ActiveTarget(file + (best == &xdotoolBest ? QStringLiteral(".xdotool") : QStringLiteral(".nodelay")));
            if (!target) {
                out << "the target did not come to the front\n";
                return 1;
            }
            const QStringList delay = best == &noDelayBest ? QStringList{QStringLiteral("--delay"), QStringLiteral("0")}
                                                           : QStringList();
            start = Now();
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("type")} + delay +
                                                         QStringList{First + '\t' + Second});
            best->Add(start, WhenTyped(*target));
            xdotool.waitForFinished(5000);
        }
    }
    Report(out, QStringLiteral("X11 target"), kelpoBest, QStringLiteral("xdotool type"), xdotoolBest, rounds);
    Report(out, QStringLiteral("X11 target"), kelpoBest, QStringLiteral("xdotool type --delay 0"), noDelayBest, rounds);
    kelpo.kill();
    kelpo.waitForFinished(5000);
    XCloseDisplay(dpy);
    const bool exact = kelpoBest.Exact && xdotoolBest.Exact && noDelayBest.Exact;
    if (!exact)
        out << "a text did not arrive exactly\n";
    return exact ? 0 : 1;
}
