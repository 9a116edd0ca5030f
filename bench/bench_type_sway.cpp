// Times the real program's Type under headless sway with XWayland (run it
// through scripts/with-sway.sh --xwayland): from the click on Type to the
// last key of a form of 41 keys arriving in the target, against wtype typing
// the same keys into the same kind of target in the same run (with the
// 200 ms pause wtype needs before its first key). For a native Wayland
// target and an X11 one; each time is the best of N rounds (--rounds N,
// default 3). Exits with 1 when any text arrived other than exactly.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>

#include "support/KelpoTypeRun.h"
#include "support/Sway.h"
#include "support/VirtualPointer.h"

using namespace kelpo;

namespace {

const QString First = QStringLiteral("Jane Doe, 42 Main St");
const QString Second = QStringLiteral("jane.doe@example.org");
const QString Script = First + QStringLiteral("{tab}") + Second;
const QString Expected = First + '\n' + Second + QStringLiteral("\n0\n");

// Waits until the target holds the whole form; the time it took since
// `clock` started, or -1 when it did not arrive exactly within 20 s.
qint64 TimeUntilTyped(const TypeTarget &target, const QElapsedTimer &clock)
{
    while (clock.elapsed() < 20000) {
        const QString received = target.Received();
        if (received == Expected)
            return clock.elapsed();
        QTest::qWait(2);
    }
    return -1;
}

// A fresh target with the focus, of the kind `platform` (wayland or xcb).
std::unique_ptr<TypeTarget> FocusedTarget(const QString &file, const QString &platform)
{
    const QByteArray was = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.toUtf8());
    auto target = std::make_unique<TypeTarget>(file);
    qputenv("QT_QPA_PLATFORM", was);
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
    int rounds = 3;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--rounds")));
    if (at > 0 && at + 1 < args.size())
        rounds = std::max(1, args.at(at + 1).toInt());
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
        qint64 kelpoBest = -1, wtypeBest = -1;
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
            QElapsedTimer clock;
            clock.start();
            pointer.Click(window.topLeft() + type, screen.size());
            const qint64 kelpoMs = TimeUntilTyped(*target, clock);
            exact = exact && kelpoMs >= 0;
            if (kelpoMs >= 0)
                kelpoBest = kelpoBest < 0 ? kelpoMs : std::min(kelpoBest, kelpoMs);
            target.reset();
            QTest::qWait(500);  // Kelpo's window is back

            // wtype into a fresh target of the same kind.
            target = FocusedTarget(file + QStringLiteral(".wtype"), platform);
            if (!target)
                return 1;
            clock.restart();
            QProcess wtype;
            wtype.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("200"), First,
                                                  QStringLiteral("-k"), QStringLiteral("Tab"), Second});
            const qint64 wtypeMs = TimeUntilTyped(*target, clock);
            wtype.waitForFinished(5000);
            exact = exact && wtypeMs >= 0;
            if (wtypeMs >= 0)
                wtypeBest = wtypeBest < 0 ? wtypeMs : std::min(wtypeBest, wtypeMs);
        }
        const QString kind = platform == QLatin1String("wayland") ? QStringLiteral("native Wayland target")
                                                                  : QStringLiteral("X11 target (XWayland)");
        out << kind << ": Kelpo " << kelpoBest << " ms, wtype " << wtypeBest << " ms";
        if (kelpoBest > 0 && wtypeBest > 0)
            out << ", ratio " << QString::number(double(kelpoBest) / double(wtypeBest), 'f', 2);
        out << " (best of " << rounds << ")\n";
        out.flush();
    }
    kelpo.kill();
    kelpo.waitForFinished(5000);
    if (!exact)
        out << "a text did not arrive exactly\n";
    return exact ? 0 : 1;
}
