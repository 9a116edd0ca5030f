// Times the real program's Type through the desktop portal under headless
// GNOME or KDE Plasma (run it through scripts/with-gnome.sh or
// scripts/with-kde.sh): from the click on Type (pressed through AT-SPI) to
// the last key of a form of 41 keys arriving in the target, against a bare
// portal script (support/portal_keys.py type: a session of its own, the
// keyboard, Start, then one NotifyKeyboardKeysym press and release per
// key) typing the same keys into the same kind of target in the same run.
// For a native Wayland target and an X11 one on the compositor's XWayland;
// each time is the best of N rounds (--rounds N, default 3). Exits with 1
// when any text arrived other than exactly.
//
// Both keep one portal session for all their rounds and are timed with
// it open: Kelpo keeps its session for the whole run of the program (a
// first Type, not timed, asks for it), and so does the script (answered
// through AT-SPI under GNOME, granted without asking under KDE); the
// script is timed from its first key. What the user waits for after
// pressing Type is then Kelpo's own part against the portal's floor.
#include <QGuiApplication>
#include <QTemporaryDir>

#include "TypeBench.h"
#include "support/KWin.h"
#include "support/KelpoTypeRun.h"

using namespace kelpo;
using namespace kelpo::typebench;

namespace {

// Pressed through AT-SPI, a Qt button is held down this long before it
// acts (an animated click), where a click with the pointer acts at once on
// the release.
constexpr qint64 AnimatedClickMs = 100;

// A helper script run with python3 (its output kept).
std::unique_ptr<QProcess> Python(const QString &script, const QStringList &arguments)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral("python3"), QStringList{script} + arguments);
    return p;
}

// Whether a helper did what it was asked.
bool Done(QProcess &p)
{
    // It may have ended while events were handled.
    return (p.state() == QProcess::NotRunning || p.waitForFinished(60000)) && p.error() == QProcess::UnknownError &&
           p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The next line a helper prints, trimmed; empty if it prints none within
// a minute.
QByteArray NextLine(QProcess &p)
{
    while (!p.canReadLine() && p.waitForReadyRead(60000)) {
    }
    return p.readLine().trimmed();
}

// The moment a helper prints on its next line; -1 if it prints none.
qint64 MomentSaid(QProcess &p)
{
    bool ok = false;
    const qint64 at = NextLine(p).toLongLong(&ok);
    return ok ? at : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = Rounds(app.arguments());
    if (!qEnvironmentVariableIsEmpty("KELPO_NO_WAYLAND")) {
        out << "skipped: " << qEnvironmentVariable("KELPO_NO_WAYLAND") << '\n';
        return 0;
    }
    const bool gnome = !qEnvironmentVariableIsEmpty("KELPO_GNOME");
    if (!gnome && qEnvironmentVariableIsEmpty("KELPO_KDE")) {
        out << "run through scripts/with-gnome.sh or scripts/with-kde.sh\n";
        return 1;
    }
    const QString atspi = QStringLiteral(ATSPI_PY);
    const QString portalKeys = QStringLiteral(PORTAL_KEYS_PY);
    // GNOME asks the user for each new portal session.
    const auto consent = [&] {
        return gnome ? Python(atspi, {QStringLiteral("consent"), QStringLiteral("60")}) : nullptr;
    };

    // Kelpo's buttons on AT-SPI.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QTemporaryDir tmp;
    QProcess kelpo;
    QByteArray dataFile;
    if (StartKelpoForTyping(tmp, kelpo, &dataFile, Script, QByteArray()).isEmpty() ||
        !Done(*Python(atspi, {QStringLiteral("shown"), QStringLiteral("Kelpo"), QStringLiteral("30")}))) {
        out << "Kelpo did not start\n";
        return 1;
    }

    // A target with the focus; with `fromKelpo`, the user then clicks into
    // Kelpo's window (KWin activates it; headless mutter offers no way to).
    const auto focusedTarget = [&](const QString &file, const QString &platform, bool fromKelpo) {
        auto target = TargetOn(file, platform);
        QElapsedTimer clock;
        clock.start();
        while (target->Id != 0 && !target->Active() && clock.elapsed() < 10000)
            QTest::qWait(20);
        QTest::qWait(400);  // Kelpo looks at the focus every 100 ms
        if (!target->Active() ||
            (fromKelpo && !gnome && !kwin::Activate(kelpo.processId(), [&target] { return !target->Active(); })))
            return std::unique_ptr<TypeTarget>();
        return target;
    };
    // Kelpo's Type pressed: the press and the form's arrival.
    const auto typeWithKelpo = [&](TypeTarget &target, Best &best) {
        auto press = Python(atspi, {QStringLiteral("press"), QStringLiteral("Kelpo"), QStringLiteral("Type"),
                                    QStringLiteral("30")});
        const qint64 arrived = WhenTyped(target, 30000);
        const qint64 pressed = MomentSaid(*press);
        best.Add(pressed < 0 ? -1 : pressed + AnimatedClickMs, arrived);
    };

    // Kelpo's first Type opens its portal session, then the script gets its
    // keyboard (while no XWayland window has the focus).
    {
        std::unique_ptr<TypeTarget> target = focusedTarget(tmp.filePath(QStringLiteral("first.txt")),
                                                           QStringLiteral("wayland"), true);
        std::unique_ptr<QProcess> permission = consent();
        Best untimed;
        if (target)
            typeWithKelpo(*target, untimed);
        if (!target || !untimed.Exact) {
            out << "Kelpo's first Type did not arrive exactly\n";
            return 1;
        }
    }
    std::unique_ptr<QProcess> permission = consent();
    std::unique_ptr<QProcess> script = Python(portalKeys, {QStringLiteral("type"), First + '\t' + Second});
    if (NextLine(*script) != "ready") {
        out << "the portal granted the script no keyboard\n";
        return 1;
    }

    QStringList kinds{QStringLiteral("wayland")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        kinds << QStringLiteral("xcb");
    bool exact = true;
    int round = 0;
    for (const QString &platform : kinds) {
        Best kelpoBest, scriptBest;
        for (int r = 0; r < rounds; ++r) {
            const QString file = tmp.filePath(QStringLiteral("typed-%1.txt").arg(++round));
            std::unique_ptr<TypeTarget> target = focusedTarget(file, platform, true);
            if (!target) {
                out << "the target or Kelpo did not get the focus\n";
                return 1;
            }
            typeWithKelpo(*target, kelpoBest);

            // The script into a fresh target of the same kind.
            target = focusedTarget(file + QStringLiteral(".script"), platform, false);
            if (!target)
                return 1;
            script->write("\n");
            const qint64 arrived = WhenTyped(*target, 30000);
            scriptBest.Add(MomentSaid(*script), arrived);
        }
        exact = exact && kelpoBest.Exact && scriptBest.Exact;
        Report(out, platform == QLatin1String("wayland") ? QStringLiteral("native Wayland target")
                                                         : QStringLiteral("X11 target (XWayland)"),
               kelpoBest, QStringLiteral("portal script"), scriptBest, rounds);
    }
    script->closeWriteChannel();
    script->waitForFinished(5000);
    kelpo.kill();
    kelpo.waitForFinished(5000);
    if (!exact)
        out << "a text did not arrive exactly\n";
    return exact ? 0 : 1;
}
