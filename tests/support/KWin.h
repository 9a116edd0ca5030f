#pragma once
// The headless KWin of the KDE real-window tests (scripts/with-kde.sh),
// driven through its scripting interface on the session bus: gives a
// program's window the focus, as a click on it would.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>

#include <functional>

namespace kelpo::kwin {

// Calls a method of KWin's scripting interface; false unless KWin answered.
inline bool CallScripting(const QString &method, const QVariantList &arguments, QVariant *result = nullptr)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    if (result)
        *result = reply.arguments().value(0);
    return true;
}

// Runs `source` (JavaScript with KWin's `workspace`) in KWin until `done`
// holds, at most `ms`; false if KWin refused the script or `done` never
// held. KWin reads a script's file in the background after its start, so
// it stays loaded until its effect is seen.
inline bool RunScript(const QString &source, const std::function<bool()> &done, int ms = 5000)
{
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("kwin-XXXXXX.js")));
    if (!file.open() || file.write(source.toUtf8()) != source.toUtf8().size())
        return false;
    file.close();
    const QString name = QFileInfo(file.fileName()).completeBaseName();
    QVariant id;
    if (!CallScripting(QStringLiteral("loadScript"), {file.fileName(), name}, &id) || id.toInt() < 0)
        return false;
    bool held = false;
    if (CallScripting(QStringLiteral("start"), {})) {
        QElapsedTimer clock;
        clock.start();
        while (!(held = done()) && clock.elapsed() < ms)
            QTest::qWait(20);
    }
    CallScripting(QStringLiteral("unloadScript"), {name});
    return held;
}

// Activates the window of the process `pid`, as a click on it would, and
// waits until `done` holds (the window's program saying it has the focus).
inline bool Activate(qint64 pid, const std::function<bool()> &done, int ms = 5000)
{
    return RunScript(QStringLiteral("for (const c of workspace.clientList())\n"
                                    "    if (c.pid == %1)\n"
                                    "        workspace.activeClient = c;\n")
                         .arg(pid),
                     done, ms);
}

}  // namespace kelpo::kwin
