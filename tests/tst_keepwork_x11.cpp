// The real program in a real X server never loses work: a change reaches the
// files within seconds, the signals that end it save first, versions of its
// files that other programs write are taken in and never written over
// unseen, and copies left by an earlier session or a sync tool are offered
// to be merged and kept.
#include <QtTest>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>

#include "support/KelpoX11.h"

using namespace kelpo_x11;

namespace {

const QString MainTitle = QStringLiteral("Kelpo! V1.8.1 by kelpo.example.org");
const QByteArray Sep = QByteArray(41, '-') + "\x03\r\n";
// Every item starts completed on this day, and is due again.
constexpr double BaseLast = 46000.5;
// The day another program moved the items' last completion to.
constexpr double OutsideLast = 46001.5;

QByteArray Block(const QByteArray &name, double last = BaseLast, int count = 1)
{
    return "Item: 1\r\nName: " + name + "\r\nGroup: \r\nSite: http://" + name.toLower().replace(' ', '-') +
           ".example\r\nKeys: \r\nLast1: " + QByteArray::number(last, 'f', 1) + "\r\nEnds1: 47000\r\nFreq: 2," +
           QByteArray::number(count) + "\r\n\r\n" + Sep;
}

QByteArray DataText(const QByteArrayList &blocks)
{
    return "NumGroups: 0\r\nNumber of items: " + QByteArray::number(blocks.size()) + "\r\n" + Sep + blocks.join();
}

QByteArrayList BaseNames()
{
    return {"Base 1", "Base 2", "Base 3", "Base 4", "Base 5"};
}

QByteArrayList OutsideNames()
{
    QByteArrayList names;
    for (int i = 1; i <= 300; ++i)
        names.append("Outside " + QByteArray::number(i).rightJustified(3, '0'));
    return names;
}

// The data folder's starting data: five items, all due.
QByteArray BaseData()
{
    QByteArrayList blocks;
    for (const QByteArray &name : BaseNames())
        blocks.append(Block(name));
    return DataText(blocks);
}

const QByteArray BaseVars = "{a}=1\r\n{b}=2\r\n";

// Another program's version of the data: the starting items' last
// completion moved to OutsideLast, 300 items added.
QByteArray OutsideVersion()
{
    QByteArrayList blocks;
    for (const QByteArray &name : BaseNames())
        blocks.append(Block(name, OutsideLast));
    for (const QByteArray &name : OutsideNames())
        blocks.append(Block(name));
    return DataText(blocks);
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Puts `bytes` in the place of `path` as sync tools and editors do: written
// whole under another name, then renamed over the file.
bool ReplaceFile(const QString &path, const QByteArray &bytes)
{
    const QString tmp = path + QStringLiteral(".tmp");
    return WriteAll(tmp, bytes) &&
           std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0;
}

// Polls `ok` until it holds or `ms` have passed; the event loop runs meanwhile.
bool WaitUntil(const std::function<bool()> &ok, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!ok()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// A data file as the test reads it back.
struct Item {
    double last = 0;
    int count = -1;
};
struct DataFile {
    QByteArray problem;  // empty when the file loads whole
    QMap<QByteArray, Item> items;
};

// Reads a data file and tells whether it loads whole: it ends with the
// separator line, every block is a complete item, names are unique, and
// "Number of items:" gives the number of blocks.
DataFile Parse(const QByteArray &text)
{
    DataFile d;
    if (!text.endsWith(Sep)) {
        d.problem = "the file does not end with the separator line";
        return d;
    }
    qsizetype at = text.indexOf(Sep);
    int listed = -1;
    for (const QByteArray &line : text.left(at).split('\n'))
        if (line.startsWith("Number of items: "))
            listed = line.mid(17).trimmed().toInt();
    at += Sep.size();
    int blocks = 0;
    while (at < text.size()) {
        const qsizetype end = text.indexOf(Sep, at);
        const QByteArray block = text.mid(at, end - at);
        at = end + Sep.size();
        ++blocks;
        QByteArray name;
        Item item;
        for (const QByteArray &raw : block.split('\n')) {
            const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
            if (line.startsWith("Name: "))
                name = line.mid(6);
            else if (line.startsWith("Last1: "))
                item.last = line.mid(7).replace(',', '.').toDouble();
            else if (line.startsWith("Freq: "))
                item.count = line.mid(line.indexOf(',') + 1).toInt();
        }
        if (!block.startsWith("Item: ") || name.isEmpty() || item.count < 0) {
            d.problem = "block " + QByteArray::number(blocks) + " is not a whole item";
            return d;
        }
        if (d.items.contains(name)) {
            d.problem = "item \"" + name + "\" is in the file twice";
            return d;
        }
        d.items.insert(name, item);
    }
    if (blocks != listed)
        d.problem =
            "the file says it holds " + QByteArray::number(listed) + " items; it holds " + QByteArray::number(blocks);
    return d;
}

bool Near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// The files in `dir` named "Kelpo.dat.outside-yymmdd-hhmmss".
QStringList OutsideCopies(const QString &dir)
{
    static const QRegularExpression name(QStringLiteral("^Kelpo\\.dat\\.outside-\\d{6}-\\d{6}(-\\d+)?$"));
    QStringList copies;
    for (const QString &file : QDir(dir).entryList(QDir::Files))
        if (name.match(file).hasMatch())
            copies.append(file);
    return copies;
}

}  // namespace

class TstKeepWorkX11 : public QObject {
    Q_OBJECT

    Session session_;
    double today_ = 0;       // the day number of the day the test runs
    QElapsedTimer started_;  // since the program was last started

    QString Path(const char *name) const { return session_.dataDir + QLatin1String(name); }

    // An empty data folder with the starting data and variables, and settings
    // that ask nothing at start-up (the current version, a browser), with
    // `options` added to section [Options].
    bool Fresh(const QByteArray &options = QByteArray())
    {
        QDir(session_.dataDir).removeRecursively();
        return QDir().mkpath(session_.dataDir) &&
               WriteAll(Path("Kelpo.ini"),
                        "[Version]\r\nVersion=1.8.1\r\n[Options]\r\nBrowser=/bin/true\r\n" + options) &&
               WriteAll(Path("Kelpo.dat"), BaseData()) && WriteAll(Path("Kelpo.var"), BaseVars);
    }

    // Starts the program on the data folder.
    bool Launch(QProcess &p)
    {
        p.setProcessEnvironment(session_.env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        // The program gets the signals' default handling whatever this test
        // was started with (a background job ignores SIGINT, nohup SIGHUP).
        p.setChildProcessModifier([] {
            for (int s : {SIGTERM, SIGHUP, SIGINT})
                ::signal(s, SIG_DFL);
        });
        p.start(QStringLiteral(KELPO_EXE), {});
        started_.start();
        return p.waitForStarted();
    }

    // Starts the program and answers the "Confirm" boxes that come at
    // start-up with `answers` ("y" or "n"), in order. Returns the main
    // window once it has the keyboard focus.
    QString Start(QProcess &p, const QStringList &answers = QStringList())
    {
        if (!Launch(p))
            return QString();
        for (const QString &key : answers)
            if (!Answer(QStringLiteral("Confirm"), QString(), QString(), key))
                return QString();
        const QString wid = WaitForWindow(MainTitle);
        QDeadlineTimer deadline(5000);
        while (!wid.isEmpty() && !deadline.hasExpired() && Run("xdotool", {"getwindowfocus"}) != wid) {
            Activate(wid);
            QTest::qWait(100);
        }
        QTest::qWait(300);
        return wid;
    }

    static void Type(const QString &text) { Run("xdotool", {"type", "--delay", "20", text}); }

    // From the Entries tab to the value of the first variable, {a}, all selected.
    static QStringList ToVariableValue() { return {"ctrl+Tab", "ctrl+Tab", "Tab", "Tab", "Tab", "ctrl+a"}; }

    // Changes the value of variable {a} to "mine".
    static void EditVariable(const QString &wid)
    {
        Keys(wid, ToVariableValue());
        Type(QStringLiteral("mine"));
    }

    // Sends `signal` and waits for the program to end by itself.
    static void EndBySignal(QProcess &p, int signal)
    {
        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY2(p.waitForFinished(5000), "the program did not end within 5 s of the signal");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // What is wrong with `text` as the merge of Kelpo's change (one of the
    // starting items marked done) with OutsideVersion(); empty when nothing
    // is.
    QByteArray NotMerged(const QByteArray &text) const
    {
        const DataFile d = Parse(text);
        if (!d.problem.isEmpty())
            return d.problem;
        if (d.items.size() != 305)
            return QByteArray::number(d.items.size()) + " items instead of 305";
        for (const QByteArray &name : OutsideNames())
            if (!d.items.contains(name))
                return "the outside item \"" + name + "\" is missing";
        int done = 0;
        for (const QByteArray &name : BaseNames()) {
            const Item item = d.items.value(name, Item());
            if (item.count == 2 && item.last >= today_)
                ++done;
            else if (item.count != 1 || !Near(item.last, OutsideLast))
                return "\"" + name + "\" has neither the outside version's completion nor Kelpo's: Last1 " +
                       QByteArray::number(item.last, 'f', 6) + ", count " + QByteArray::number(item.count);
        }
        return done == 1 ? QByteArray() : QByteArray::number(done) + " items marked done instead of 1";
    }

private Q_SLOTS:
    void initTestCase()
    {
        session_.Init();
        today_ = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    }

    // With AutoSave on (the default) every kind of change is in its file
    // within 5 s, and whole: a kill right after leaves nothing half done.
    void changeSavedWithinSeconds_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("typed");   // typed after the keys
        QTest::addColumn<QString>("prompt");  // a prompt answered after that, with "Mine"
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("change");  // a line the file holds only after the change

        const QString none;
        QTest::newRow("mark as done") << QStringList{"ctrl+m"} << none << none << QString("Kelpo.dat")
                                      << QByteArray("Freq: 2,2\r\n");
        QTest::newRow("mark as undone") << QStringList{"ctrl+l"} << none << none << QString("Kelpo.dat")
                                        << QByteArray("Freq: 2,0\r\n");
        QTest::newRow("web address typed") << QStringList{"Tab", "ctrl+a"} << QString("http://typed.example/") << none
                                           << QString("Kelpo.dat") << QByteArray("Site: http://typed.example/\r\n");
        // Tab goes through the three parts of the end date on the way.
        QTest::newRow("comments typed") << QStringList{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}
                                        << QString("typed comment") << none << QString("Kelpo.dat")
                                        << QByteArray("Freq: 2,1\r\ntyped comment\r\n");
        // From the item list to the group box, and its menu's first entry.
        QTest::newRow("group added") << QStringList{"shift+Tab", "shift+F10", "Down", "Return"} << none
                                     << QString("Add New Group") << QString("Kelpo.dat")
                                     << QByteArray("GroupName1=Mine\r\n");
        QTest::newRow("variable changed")
            << ToVariableValue() << QString("mine") << none << QString("Kelpo.var") << QByteArray("{a}=mine\r\n");
        // The second check box of the Options tab.
        QTest::newRow("option changed") << QStringList{"ctrl+Tab", "Tab", "Tab", "space"} << none << none
                                        << QString("Kelpo.ini") << QByteArray("AutoCheck=0\r\n");
    }
    void changeSavedWithinSeconds()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, typed);
        QFETCH(QString, prompt);
        QFETCH(QString, file);
        QFETCH(QByteArray, change);
        QVERIFY(Fresh());
        const QString path = session_.dataDir + file;
        QProcess p;
        const QString wid = Start(p);
        QVERIFY2(!wid.isEmpty(), "the main window did not open");
        QVERIFY(!ReadAll(path).contains(change));
        // Start-up ends with a save of whatever changed by then, 2 s later:
        // the change comes after it, so that only the change can be what
        // makes the next save.
        QTest::qWait(int(std::max<qint64>(0, 3000 - started_.elapsed())));

        Keys(wid, keys);
        if (!typed.isEmpty())
            Type(typed);
        if (!prompt.isEmpty())
            QVERIFY(Answer(prompt, QStringLiteral("Mine")));
        QElapsedTimer clock;
        clock.start();
        const bool saved = WaitUntil([&] { return ReadAll(path).contains(change); }, 8000);
        const qint64 ms = clock.elapsed();
        if (!saved) {
            Session::Close(p, wid);
            QFAIL(ReadAll(path).contains(change) ? "the change did not reach the file within 8 s; closing saved it"
                                                 : "the change did not reach the file, not even at closing");
        }
        p.kill();
        QVERIFY(p.waitForFinished(5000));
        QVERIFY2(ms <= 5000, qPrintable(QStringLiteral("the change reached the file after %1 ms").arg(ms)));

        QVERIFY(ReadAll(path).contains(change));
        const DataFile d = Parse(ReadAll(Path("Kelpo.dat")));
        QVERIFY2(d.problem.isEmpty(), d.problem.constData());
        QCOMPARE(d.items.size(), 5);
        // An item marked done or undone has a new last completion as well.
        for (const Item &item : d.items)
            QVERIFY(item.count == 1 || !Near(item.last, BaseLast));
    }

    // SIGTERM, SIGHUP and SIGINT save the data, the variables and the
    // settings as closing does, to their own files, and the program ends
    // with 0; also while a question waits, which stays unanswered, and when
    // another program has just replaced the data file then (its version and
    // Kelpo's change are merged, as at any save). AutoSave is off, so only
    // the signal saves.
    void signalSavesAndEnds_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("question");
        QTest::addColumn<bool>("outside");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false << false;
        QTest::newRow("SIGTERM while asking whether to delete") << int(SIGTERM) << true << false;
        QTest::newRow("SIGTERM while asking, data file just replaced") << int(SIGTERM) << true << true;
    }
    void signalSavesAndEnds()
    {
        QFETCH(int, signal);
        QFETCH(bool, question);
        QFETCH(bool, outside);
        QVERIFY(Fresh("AutoSave=0\r\n"));
        QProcess p;
        const QString wid = Start(p);
        QVERIFY2(!wid.isEmpty(), "the main window did not open");

        EditVariable(wid);
        Keys(wid, {"ctrl+m"});
        if (question) {
            Keys(wid, {"ctrl+d"});
            QVERIFY2(!WaitForWindow("Information").isEmpty(), "no question whether to delete the item");
        }
        QCOMPARE(ReadAll(Path("Kelpo.dat")), BaseData());
        if (outside)
            QVERIFY(ReplaceFile(Path("Kelpo.dat"), OutsideVersion()));
        EndBySignal(p, signal);
        if (QTest::currentTestFailed())
            return;

        const QByteArray dat = ReadAll(Path("Kelpo.dat"));
        if (outside) {
            const QByteArray why = NotMerged(dat);
            QVERIFY2(why.isEmpty(), why.constData());
        } else {
            const DataFile d = Parse(dat);
            QVERIFY2(d.problem.isEmpty(), d.problem.constData());
            QCOMPARE(d.items.size(), 5);  // the item asked about is still there
            QVERIFY2(dat.contains("Freq: 2,2\r\n"), "the item marked done was not saved");
        }
        QVERIFY2(!QFileInfo::exists(Path("Kelpo.new")), "the entries went to Kelpo.new instead of the data file");
        QCOMPARE(ReadAll(Path("Kelpo.var")), QByteArray("{a}=mine\r\n{b}=2\r\n"));
        const QByteArray ini = ReadAll(Path("Kelpo.ini"));
        QVERIFY2(ini.contains("[Window]\r\n") && ini.contains("AutoSave=0\r\n"), ini.constData());
    }

    // A signal while a question of the start-up waits (here whether to
    // merge "Kelpo.new") ends the program the same way, with 0; Kelpo.new
    // stays where it is.
    void signalDuringStartUpQuestion()
    {
        QVERIFY(Fresh());
        const QByteArray newFile = DataText({Block("Later 1")});
        QVERIFY(WriteAll(Path("Kelpo.new"), newFile));
        QProcess p;
        QVERIFY(Launch(p));
        QVERIFY2(!WaitForWindow("Confirm").isEmpty(), "no question whether to merge Kelpo.new");
        EndBySignal(p, SIGTERM);
        QCOMPARE(ReadAll(Path("Kelpo.new")), newFile);
        QCOMPARE(Parse(ReadAll(Path("Kelpo.dat"))).items.keys(), BaseNames());
    }

    // Another program puts a new version in place of the data file while
    // Kelpo has nothing unsaved: Kelpo shows that version at once, so a
    // change made then is made on it. The outside version raised every
    // entry count to 5: the item marked done has 6 (a merge of Kelpo's old
    // copy would give it 5).
    void outsideVersionLoadedAtOnce()
    {
        QVERIFY(Fresh());
        QProcess p;
        const QString wid = Start(p);
        QVERIFY2(!wid.isEmpty(), "the main window did not open");

        QByteArrayList blocks;
        for (const QByteArray &name : BaseNames())
            blocks.append(Block(name, BaseLast, 5));
        for (const QByteArray &name : OutsideNames())
            blocks.append(Block(name));
        QVERIFY(ReplaceFile(Path("Kelpo.dat"), DataText(blocks)));
        // Kelpo looks once the folder has been quiet for half a second.
        QTest::qWait(1500);
        Keys(wid, {"ctrl+m"});

        QByteArray why;
        const auto ok = [&] {
            const DataFile d = Parse(ReadAll(Path("Kelpo.dat")));
            why = d.problem;
            if (why.isEmpty() && d.items.size() != 305)
                why = QByteArray::number(d.items.size()) + " items instead of 305";
            int done = 0;
            for (const QByteArray &name : BaseNames()) {
                const Item item = d.items.value(name, Item());
                done += item.count == 6 && item.last >= today_;
                if (why.isEmpty() && item.count != 5 && item.count != 6)
                    why = "\"" + name + "\" has entry count " + QByteArray::number(item.count);
            }
            if (why.isEmpty() && done != 1)
                why = QByteArray::number(done) + " items marked done on the outside version instead of 1";
            return why.isEmpty();
        };
        const bool saved = WaitUntil(ok, 5000);
        Session::Close(p, wid);
        QVERIFY2(saved, why.constData());
        QVERIFY2(ok(), why.constData());
    }

    // Kelpo has a change not yet saved (one item marked done) when another
    // program puts its version in place of the data file (every item's last
    // completion moved, 300 items added). Kelpo's next write, whichever
    // comes first, holds both; Kelpo's later completion wins over the
    // outside one, so the outside version is kept beside the data file byte
    // for byte.
    void outsideVersionMergedWithUnsavedChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("options");
        QTest::newRow("window closed") << "close" << QByteArray("AutoSave=0\r\n");
        QTest::newRow("SIGTERM") << "signal" << QByteArray("AutoSave=0\r\n");
        QTest::newRow("Save Now") << "save now" << QByteArray("AutoSave=0\r\n");
        QTest::newRow("saved soon after the change") << "soon" << QByteArray();
    }
    void outsideVersionMergedWithUnsavedChange()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, options);
        QVERIFY(Fresh(options));
        QProcess p;
        const QString wid = Start(p);
        QVERIFY2(!wid.isEmpty(), "the main window did not open");

        Keys(wid, {"ctrl+m"});
        const QByteArray outside = OutsideVersion();
        QVERIFY(ReplaceFile(Path("Kelpo.dat"), outside));

        // At once: Kelpo's write may come before it has looked at the folder.
        QByteArray why;
        const auto merged = [&] { return (why = NotMerged(ReadAll(Path("Kelpo.dat")))).isEmpty(); };
        if (how == QLatin1String("close")) {
            Session::Close(p, wid);
        } else if (how == QLatin1String("signal")) {
            EndBySignal(p, SIGTERM);
        } else {
            if (how == QLatin1String("save now")) {
                Keys(wid, {"ctrl+s"});
                QVERIFY(Answer("Information"));
            }
            const bool saved = WaitUntil(merged, 5000);
            QVERIFY2(saved, why.constData());
            // Closing afterwards keeps it all.
            Session::Close(p, wid);
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(merged(), why.constData());
        const QStringList copies = OutsideCopies(session_.dataDir);
        QVERIFY2(copies.size() == 1, qPrintable(QDir(session_.dataDir).entryList(QDir::Files).join(' ')));
        QVERIFY2(ReadAll(session_.dataDir + copies.first()) == outside,
                 "the outside version was not kept byte for byte");
    }

    // The same for the variables: a variable Kelpo changed and not yet
    // saved, and another program's version with one variable changed and
    // one added. The merge is written at once, in Kelpo's order with the
    // new variable after, and closing keeps it.
    void outsideVariablesMerged_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("with an unsaved change") << true;
        QTest::newRow("nothing unsaved") << false;
    }
    void outsideVariablesMerged()
    {
        QFETCH(bool, unsaved);
        QVERIFY(Fresh("AutoSave=0\r\n"));
        QProcess p;
        const QString wid = Start(p);
        QVERIFY2(!wid.isEmpty(), "the main window did not open");

        if (unsaved)
            EditVariable(wid);
        QCOMPARE(ReadAll(Path("Kelpo.var")), BaseVars);
        const QByteArray outside = "{a}=1\r\n{b}=two\r\n{c}=3\r\n";
        QVERIFY(ReplaceFile(Path("Kelpo.var"), outside));
        const QByteArray merged = unsaved ? QByteArray("{a}=mine\r\n{b}=two\r\n{c}=3\r\n") : outside;
        // Closing never writes Kelpo's older copy over the outside version,
        // also when it comes at once.
        Session::Close(p, wid);
        QCOMPARE(ReadAll(Path("Kelpo.var")), merged);
    }

    // "Kelpo.new" of an earlier session is offered at start-up. Yes merges
    // it (an item changed there, items added there, an item it lacks is
    // kept) and moves it into "Merged copies" unchanged; No leaves it where
    // it is and the data as it was.
    void newFileOfEarlierSession_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::newRow("merged") << true;
        QTest::newRow("not merged") << false;
    }
    void newFileOfEarlierSession()
    {
        QFETCH(bool, merge);
        QVERIFY(Fresh());
        const QByteArray newFile = DataText({Block("Base 1", BaseLast, 3), Block("Base 2"), Block("Base 3"),
                                             Block("Base 4"), Block("Later 1"), Block("Later 2")});
        QVERIFY(WriteAll(Path("Kelpo.new"), newFile));
        QProcess p;
        const QString wid = Start(p, {merge ? "y" : "n"});
        QVERIFY2(!wid.isEmpty(), "no question whether to merge Kelpo.new, or the main window did not open");
        Session::Close(p, wid);
        if (QTest::currentTestFailed())
            return;

        const DataFile d = Parse(ReadAll(Path("Kelpo.dat")));
        QVERIFY2(d.problem.isEmpty(), d.problem.constData());
        const QString merged = session_.dataDir + "Merged copies/Kelpo.new";
        if (merge) {
            QCOMPARE(d.items.keys(),
                     QByteArrayList({"Base 1", "Base 2", "Base 3", "Base 4", "Base 5", "Later 1", "Later 2"}));
            QCOMPARE(d.items.value("Base 1").count, 3);
            QVERIFY(!QFileInfo::exists(Path("Kelpo.new")));
            QVERIFY2(ReadAll(merged) == newFile, "Kelpo.new is not kept byte for byte in \"Merged copies\"");
        } else {
            QCOMPARE(d.items.keys(), BaseNames());
            QCOMPARE(d.items.value("Base 1").count, 1);
            QCOMPARE(ReadAll(Path("Kelpo.new")), newFile);
            QVERIFY(!QFileInfo::exists(merged));
        }
    }

    // A sync tool's conflict copy that appears while Kelpo runs is offered;
    // Yes merges it into the data file at once and moves it into "Merged
    // copies" unchanged.
    void conflictCopyWhileRunning()
    {
        QVERIFY(Fresh());
        QProcess p;
        const QString wid = Start(p);
        QVERIFY2(!wid.isEmpty(), "the main window did not open");

        const QString name = QStringLiteral("Kelpo (Anna's conflicted copy 2026-12-13).dat");
        const QByteArray copy = DataText({Block("Base 1"), Block("Base 2"), Block("Base 3", BaseLast, 4),
                                          Block("Base 4"), Block("Base 5"), Block("Phone 1"), Block("Phone 2")});
        QVERIFY(WriteAll(Path("conflict.part"), copy));
        QVERIFY(QFile::rename(Path("conflict.part"), session_.dataDir + name));
        QVERIFY2(Answer("Confirm", QString(), QString(), "y"), "the conflict copy was not offered");

        QByteArray why;
        const auto merged = [&] {
            const DataFile d = Parse(ReadAll(Path("Kelpo.dat")));
            why = d.problem.isEmpty() ? QByteArray::number(d.items.size()) + " items" : d.problem;
            return d.problem.isEmpty() && d.items.size() == 7 && d.items.contains("Phone 2") &&
                   d.items.value("Base 3").count == 4;
        };
        const bool saved = WaitUntil(merged, 5000);
        Session::Close(p, wid);
        QVERIFY2(saved, why.constData());
        QVERIFY2(merged(), why.constData());
        QVERIFY(!QFileInfo::exists(session_.dataDir + name));
        QVERIFY2(ReadAll(session_.dataDir + "Merged copies/" + name) == copy,
                 "the conflict copy is not kept byte for byte in \"Merged copies\"");
    }
};

QTEST_GUILESS_MAIN(TstKeepWorkX11)
#include "tst_keepwork_x11.moc"
