// What the program entry settles before any window: the command line (also
// through the real program, started with no display), where the help page
// is found, and the one copy per data folder.
#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "DataFolderLock.h"
#include "Launch.h"
#include "SingleInstance.h"

using namespace kelpo;

class TstLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void realProgram_data();
    void realProgram();
    void helpPageFound();
    void dataFolderLock_data();
    void dataFolderLock();
    void dataFolderLockUnavailable_data();
    void dataFolderLockUnavailable();
    void secondCopyStoppedByDataFolder();
    void platformForSession_data();
    void platformForSession();
};

namespace {

const QString TryHelp = QStringLiteral("Try 'kelpo --help' for more information.\n");

using LockResult = DataFolderLock::Result;

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

}  // namespace

void TstLaunch::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");  // exact text; help: its first line

    QTest::newRow("nothing") << QStringList{"kelpo"} << int(CommandLine::Run) << "";
    QTest::newRow("Qt's own options") << QStringList{"kelpo", "-platform", "xcb", "-display", ":1", "-session", "1a2",
                                                     "-reverse", "--style=fusion"}
                                      << int(CommandLine::Run) << "";
    QTest::newRow("--help") << QStringList{"/usr/bin/kelpo", "--help"} << int(CommandLine::Help)
                            << "Usage: kelpo [options]";
    QTest::newRow("-h") << QStringList{"kelpo", "-h"} << int(CommandLine::Help) << "Usage: kelpo [options]";
    QTest::newRow("help wins over an argument") << QStringList{"kelpo", "x", "--help"} << int(CommandLine::Help)
                                                << "Usage: kelpo [options]";
    QTest::newRow("--version") << QStringList{"kelpo", "--version"} << int(CommandLine::Version) << "Kelpo 1.8.1\n";
    QTest::newRow("-v") << QStringList{"kelpo", "-v"} << int(CommandLine::Version) << "Kelpo 1.8.1\n";
    QTest::newRow("unknown option") << QStringList{"/opt/bin/kelpo", "--bogus"} << int(CommandLine::Error)
                                    << "kelpo: Unknown option 'bogus'.\n" + TryHelp;
    QTest::newRow("value for a flag") << QStringList{"kelpo", "--version=2"} << int(CommandLine::Error)
                                      << "kelpo: Unexpected value after '--version'.\n" + TryHelp;
    QTest::newRow("Qt option without its value") << QStringList{"kelpo", "-platform"} << int(CommandLine::Error)
                                                 << "kelpo: Missing value after '-platform'.\n" + TryHelp;
    QTest::newRow("an argument") << QStringList{"kelpo", "Kelpo.dat"} << int(CommandLine::Error)
                                 << "kelpo: unexpected argument 'Kelpo.dat'\n" + TryHelp;
}

void TstLaunch::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, text);
    const CommandLine got = ParseCommandLine(arguments);
    QCOMPARE(int(got.action), action);
    if (action != CommandLine::Help) {
        QCOMPARE(got.text, text);
        return;
    }
    const QStringList lines = got.text.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), text);
    QVERIFY(got.text.contains(QStringLiteral("-v, --version")));
    QVERIFY(got.text.endsWith(QLatin1Char('\n')));
    // Qt's options pass but are not offered.
    QVERIFY(!got.text.contains(QStringLiteral("platform")));
}

void TstLaunch::realProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Kelpo 1.8.1\n" << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: kelpo [options]\n" << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "" << "kelpo: Unknown option 'bogus'.\n";
}

// With no display, a copy already running and an empty data folder: the
// answers come at once, and nothing is locked, created or shown.
void TstLaunch::realProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir tmp;
    const QString runtime = tmp.filePath("runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile(runtime).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    SingleInstance running(runtime);
    QVERIFY(running.Acquire());
    const QStringList before = QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_DATA_HOME", tmp.filePath("data"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(KELPO_EXE, arguments);
    QVERIFY(p.waitForFinished(10000));
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    if (status == 0)
        QCOMPARE(stdErr, QString());
    QCOMPARE(stdOut.left(out.size()), out);
    QCOMPARE(stdErr.left(err.size()), err);
    QCOMPARE(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(!QFileInfo::exists(tmp.filePath("data")));
}

// Beside the executable (the build tree, a copy on a USB stick) comes first,
// then the installed place under share/doc.
void TstLaunch::helpPageFound()
{
    QTemporaryDir tmp;
    const QString exe = tmp.filePath("prefix/bin/kelpo");
    const QString beside = exe + ".html";
    const QString installed = tmp.filePath("prefix/share/doc/kelpo/kelpo.html");
    QVERIFY(QDir().mkpath(tmp.filePath("prefix/bin")));
    QVERIFY(QDir().mkpath(tmp.filePath("prefix/share/doc/kelpo")));

    QCOMPARE(FindHelpPage(exe), beside);  // none there: named for the message
    for (const QString &path : {installed, beside}) {
        QFile page(path);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        QCOMPARE(FindHelpPage(exe), path);
    }
}

// The test program itself, started with --hold-data-folder, stands for
// another running copy: it takes the lock, prints the result and holds on
// until its input closes or it is killed.
int HoldDataFolderChild(const char *folder, const char *socket)
{
    DataFolderLock lock(QString::fromLocal8Bit(folder));
    std::printf("%d\n", int(lock.Acquire(QString::fromLocal8Bit(socket))));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

void TstLaunch::dataFolderLock_data()
{
    QTest::addColumn<bool>("otherProcess");
    QTest::newRow("held by another process, which is killed") << true;
    // Locks belong to the open file: a second open in one process is refused as well.
    QTest::newRow("held in this process, then let go") << false;
}

// The refused copy reads where the holder listens and leaves that as it is;
// once the holder is gone the next copy takes the lock and the file names
// its socket alone (nothing is left of a longer earlier name).
void TstLaunch::dataFolderLock()
{
    QFETCH(bool, otherProcess);
    QTemporaryDir tmp;
    const QString first = tmp.filePath("runtime-of-the-first-copy/KelpoCommand-1000");
    QProcess holderProcess;
    std::unique_ptr<DataFolderLock> holder;
    if (otherProcess) {
        holderProcess.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--hold-data-folder"), tmp.path(), first});
        QVERIFY(holderProcess.waitForReadyRead(10000));
        QCOMPARE(holderProcess.readLine().trimmed().toInt(), int(LockResult::Held));
    } else {
        holder = std::make_unique<DataFolderLock>(tmp.path());
        QCOMPARE(holder->Acquire(first), LockResult::Held);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        DataFolderLock second(tmp.path());
        QCOMPARE(second.Acquire(QStringLiteral("/run/user/1000/KelpoCommand-1000")), LockResult::HeldElsewhere);
        QCOMPARE(second.OtherCopysSocket(), first);
    }
    QCOMPARE(ReadAll(tmp.filePath("Kelpo.lock")), QFile::encodeName(first));
    // The user's alone, as every file in the data folder.
    QCOMPARE(QFile::permissions(tmp.filePath("Kelpo.lock")) &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());

    if (otherProcess) {
        holderProcess.kill();
        QVERIFY(holderProcess.waitForFinished(5000));
    } else {
        holder.reset();
    }
    const QString next = QStringLiteral("/tmp/k");
    DataFolderLock nextCopy(tmp.path());
    QCOMPARE(nextCopy.Acquire(next), LockResult::Held);
    DataFolderLock refused(tmp.path());
    QCOMPARE(refused.Acquire(QString()), LockResult::HeldElsewhere);
    QCOMPARE(refused.OtherCopysSocket(), next);
}

void TstLaunch::dataFolderLockUnavailable_data()
{
    QTest::addColumn<QString>("folder");  // in the temporary folder
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("a file in the folder's place") << "file" << false;
    QTest::newRow("read-only folder") << "readonly" << true;
}

// No lock file can be made: the program runs without this guard.
void TstLaunch::dataFolderLockUnavailable()
{
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    if (readOnly && geteuid() == 0)
        QSKIP("root writes in a read-only folder");
    QTemporaryDir tmp;
    QFile file(tmp.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir().mkpath(tmp.filePath("readonly")));
    QVERIFY(QFile::setPermissions(tmp.filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner));

    DataFolderLock lock(tmp.filePath(folder));
    QCOMPARE(lock.Acquire(QStringLiteral("/tmp/k")), LockResult::Unavailable);
    QCOMPARE(lock.OtherCopysSocket(), QString());
}

// A copy that finds another runtime folder than the running one (started
// without XDG_RUNTIME_DIR, or from another session) is stopped by the data
// folder's lock: it asks the copy the lock file names to show its window,
// then waits in its message box, without a main window (which would open
// its own command socket) and without writing in the data folder. Here the
// test stands for the running copy; then the real program, once it runs,
// names its own socket in the lock file.
void TstLaunch::secondCopyStoppedByDataFolder()
{
    QTemporaryDir tmp;
    const QString dataDir = tmp.filePath("data/Kelpo/");
    const QString runningRuntime = tmp.filePath("running-runtime");
    const QString runtime = tmp.filePath("runtime");
    for (const QString &dir : {dataDir, runningRuntime, runtime}) {
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString ownSocket = runtime + QStringLiteral("/KelpoCommand-") + QString::number(getuid());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_DATA_HOME", tmp.filePath("data"));

    {
        QLocalServer running;
        const QString runningSocket = runningRuntime + QStringLiteral("/KelpoCommand");
        QVERIFY(running.listen(runningSocket));
        DataFolderLock lock(dataDir);
        QCOMPARE(lock.Acquire(runningSocket), LockResult::Held);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(KELPO_EXE, {});
        QVERIFY(second.waitForStarted());
        QVERIFY2(running.waitForNewConnection(10000), "the second copy did not call the running one");
        QLocalSocket *call = running.nextPendingConnection();
        while (!call->canReadLine() && call->waitForReadyRead(5000)) {
        }
        QCOMPARE(call->readLine(), QByteArray("show\n"));

        QCOMPARE(second.state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(ownSocket));
        QCOMPARE(QDir(dataDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Kelpo.lock"});
        QCOMPARE(ReadAll(dataDir + "Kelpo.lock"), QFile::encodeName(runningSocket));
        second.kill();
        QVERIFY(second.waitForFinished(5000));
    }

    QProcess next;
    next.setProcessEnvironment(env);
    next.start(KELPO_EXE, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ownSocket), 10000);
    // The running program is the one started, under its own name (ps, top,
    // debuggers), with the environment it was given.
    const QString proc = QStringLiteral("/proc/%1/").arg(next.processId());
    QCOMPARE(ReadAll(proc + "comm"), QByteArray("kelpo\n"));
    QCOMPARE(QFileInfo(proc + "exe").symLinkTarget(), QFileInfo(KELPO_EXE).canonicalFilePath());
    QVERIFY(!ReadAll(proc + "environ").contains("GLIBC_TUNABLES="));
    DataFolderLock third(dataDir);
    QCOMPARE(third.Acquire(QString()), LockResult::HeldElsewhere);
    QCOMPARE(third.OtherCopysSocket(), ownSocket);
    next.kill();
    QVERIFY(next.waitForFinished(5000));
}


void TstLaunch::platformForSession_data()
{
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QByteArray>("platform");

    QTest::newRow("X11 session") << "" << ":0" << "x11" << false << QByteArray("xcb");
    QTest::newRow("Wayland session with XWayland") << "wayland-0" << ":0" << "wayland" << true
                                                   << QByteArray("wayland;xcb");
    QTest::newRow("Wayland without XWayland") << "wayland-0" << "" << "wayland" << true << QByteArray("wayland");
    QTest::newRow("compositor started from a console") << "wayland-1" << ":1" << "tty" << true
                                                       << QByteArray("wayland;xcb");
    QTest::newRow("X11 session naming a nested compositor") << "wayland-1" << ":0" << "x11" << false
                                                            << QByteArray("xcb");
    QTest::newRow("no display at all") << "" << "" << "" << false << QByteArray();
}

void TstLaunch::platformForSession()
{
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, display);
    QFETCH(QString, type);
    QFETCH(bool, wayland);
    QFETCH(QByteArray, platform);

    const Session session{waylandDisplay, display, type};
    QCOMPARE(session.IsWayland(), wayland);
    QCOMPARE(session.DefaultPlatform(), platform);
}

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--hold-data-folder") == 0)
        return HoldDataFolderChild(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TstLaunch test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_launch.moc"
