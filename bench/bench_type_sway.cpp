// Times the real program's Type under headless sway with XWayland (run it
// through scripts/with-sway.sh --xwayland): from the click on Type (the
// button's release, where it acts) to the last key of a form of 41 keys
// arriving in the target, against wtype typing the same keys into the same
// kind of target in the same run (with the 200 ms pause wtype needs before
// its first key). For a native Wayland target and an X11 one; each time is
// the best of N rounds (--rounds N, default 3). Exits with 1 when any text
// arrived other than exactly.
#include <QGuiApplication>
#include <QTemporaryDir>

#include "TypeBench.h"
#include "support/KelpoTypeRun.h"
#include "support/Sway.h"
#include "support/VirtualPointer.h"

using namespace kelpo;
using namespace kelpo::typebench;

namespace {

// A fresh target with the focus, of the kind `platform` (wayland or xcb).
std::unique_ptr<TypeTarget> FocusedTarget(const QString &file, const QString &platform)
{
    auto target = TargetOn(file, platform);
    if (target->Id == 0 || !sway::WaitForFocus(target->Process.processId()))
        return nullptr;
    QTest::qWait(300);  // the target's window settles
    return target;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = Rounds(app.arguments());
    if (!qEnvironmentVariableIsEmpty("KELPO_NO_WAYLAND") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        out << "skipped: run through scripts/with-sway.sh --xwayland ("
            << qEnvironmentVariable("KELPO_NO_WAYLAND") << ")\n";
        return 0;
    }

    QTemporaryDir tmp;
    QProcess kelpo;
    QByteArray dataFile;
    if (StartKelpoForTyping(tmp, kelpo, &dataFile, Script, QByteArray()).isEmpty() ||
        !sway::WaitForFocus(kelpo.processId())) {
        out << "Kelpo did not start\n";
        return 1;
    }
    VirtualPointer pointer;
    if (!pointer.Available()) {
        out << "no virtual pointer\n";
        return 1;
    }

    bool exact = true;
    int round = 0;
    for (const QString &platform : {QStringLiteral("wayland"), QStringLiteral("xcb")}) {
        Best kelpoBest, wtypeBest;
        for (int r = 0; r < rounds; ++r) {
            const QString file = tmp.filePath(QStringLiteral("typed-%1.txt").arg(++round));
            // Kelpo: the user comes from the target and clicks Type.
            std::unique_ptr<TypeTarget> target = FocusedTarget(file, platform);
            if (!target) {
                out << "the target did not get the focus\n";
                return 1;
            }
            // sway has made room for the target: the button is found anew.
            const QRect window = sway::WindowRect(kelpo.processId());
            const QImage screen = sway::Screen();
            const QPoint type = GreenKeyboard(screen.copy(window));
            if (type.isNull()) {
                out << "the Type button was not found\n";
                return 1;
            }
            QTest::qWait(300);  // Kelpo looks at the focus every 100 ms
            qint64 start = -1;
            pointer.Click(window.topLeft() + type, screen.size(), [&start] { start = Now(); });
            kelpoBest.Add(start, WhenTyped(*target));
            target.reset();
            QTest::qWait(500);  // Kelpo's window is back

            // wtype into a fresh target of the same kind.
            target = FocusedTarget(file + QStringLiteral(".wtype"), platform);
            if (!target)
                return 1;
            start = Now();
            QProcess wtype;
            wtype.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("200"), First,
                                                  QStringLiteral("-k"), QStringLiteral("Tab"), Second});
            wtypeBest.Add(start, WhenTyped(*target));
            wtype.waitForFinished(5000);
        }
        exact = exact && kelpoBest.Exact && wtypeBest.Exact;
        Report(out, platform == QLatin1String("wayland") ? QStringLiteral("native Wayland target")
                                                         : QStringLiteral("X11 target (XWayland)"),
               kelpoBest, QStringLiteral("wtype"), wtypeBest, rounds);
    }
    kelpo.kill();
    kelpo.waitForFinished(5000);
    if (!exact)
        out << "a text did not arrive exactly\n";
    return exact ? 0 : 1;
}
