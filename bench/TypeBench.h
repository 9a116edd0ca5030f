#pragma once
// What the benches of the real program's Type share: the form of 41 keys
// typed, the moment a target holds it, a target of a given kind, the
// number of rounds asked for and the report of Kelpo's best time against a
// reference program's.
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <memory>

#include "support/TypeTarget.h"

namespace kelpo::typebench {

const QString First = QStringLiteral("Jane Doe, 42 Main St");
const QString Second = QStringLiteral("jane.doe@example.org");
const QString Script = First + QStringLiteral("{tab}") + Second;
// What the target holds afterwards: its two fields and no Enter.
const QString Expected = First + '\n' + Second + QStringLiteral("\n0\n");

// Milliseconds on the monotonic clock, which Python's time.monotonic()
// reads as well: a helper script can say when it acted.
inline qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits until the target holds the whole form; the moment it did (Now()),
// or -1 when it did not hold it exactly within `ms`.
inline qint64 WhenTyped(const TypeTarget &target, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (target.Received() == Expected)
            return Now();
        QTest::qWait(2);
    }
    return -1;
}

// A target program on Qt's `platform` (wayland or xcb).
inline std::unique_ptr<TypeTarget> TargetOn(const QString &file, const QString &platform)
{
    const QByteArray was = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.toUtf8());
    auto target = std::make_unique<TypeTarget>(file);
    qputenv("QT_QPA_PLATFORM", was);
    return target;
}

// --rounds N; 3 unless given.
inline int Rounds(const QStringList &args)
{
    const int at = int(args.indexOf(QStringLiteral("--rounds")));
    return at > 0 && at + 1 < args.size() ? std::max(1, args.at(at + 1).toInt()) : 3;
}

// The best of a program's times (-1 while none), and whether every text
// it typed arrived exactly.
struct Best {
    qint64 Ms = -1;
    bool Exact = true;
    // Takes one round: from `start` until the text `arrived` (both Now();
    // -1: it did not arrive exactly, or the start is not known).
    void Add(qint64 start, qint64 arrived)
    {
        const bool timed = start >= 0 && arrived >= 0;
        Exact = Exact && timed;
        if (timed)
            Ms = Ms < 0 ? arrived - start : std::min(Ms, arrived - start);
    }
};

// "X11 target: Kelpo 95 ms, xdotool type 520 ms, ratio 0.18 (best of 3)"
inline void Report(QTextStream &out, const QString &kind, const Best &kelpo, const QString &reference,
                   const Best &other, int rounds)
{
    out << kind << ": Kelpo " << kelpo.Ms << " ms, " << reference << ' ' << other.Ms << " ms";
    if (kelpo.Ms > 0 && other.Ms > 0)
        out << ", ratio " << QString::number(double(kelpo.Ms) / double(other.Ms), 'f', 2);
    out << " (best of " << rounds << ")\n";
    out.flush();
}

}  // namespace kelpo::typebench
