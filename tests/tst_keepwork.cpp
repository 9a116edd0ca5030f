// The main window keeps the user's work: it saves soon after every change,
// saves without asking when the session ends, and never writes over a
// version of the data or variables that another program wrote: it loads it,
// or merges it with its own changes first. Sync tools' conflict copies and
// "Kelpo.new" of an earlier session are offered for merging.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>

#include "DataFile.h"
#include "VarStore.h"
#include "support/MainFixture.h"

using namespace kelpo;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a file the way sync tools do: a temporary file renamed over it.
void RenameOver(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".part");
    QFile f(temporary);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QCOMPARE(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

struct Entry {
    Entry(const char *n, const QString &s = QString(), int c = 0, const QString &l = QString())
        : name(QString::fromUtf8(n)), site(s), count(c), last(l) {}
    Entry(const QString &n) : name(n) {}
    QString name;
    QString site;
    int count = 0;
    QString last;  // the last completion; none: 09/12/2026 09:00
};

// A data file of these items (no groups), dated as the fixture's clock.
QByteArray DataFile(const QList<Entry> &entries)
{
    Model model;
    for (const Entry &e : entries) {
        Rec rec;
        rec.Name = e.name;
        rec.Site = e.site.isEmpty() ? QStringLiteral("http://") + e.name + QStringLiteral(".example") : e.site;
        rec.Last = MainFixture::Day(e.last.isEmpty() ? QStringLiteral("09/12/2026 09:00") : e.last);
        rec.Ends = MainFixture::Day(QStringLiteral("31/12/2027"));
        rec.Freq = 2;
        rec.Count = e.count;
        model.Items.Append(std::move(rec));
    }
    QByteArray bytes;
    BuildDataText(model, MainFixture::Dates(), &bytes);
    return bytes;
}

QStringList Names(const Model &model)
{
    QStringList names;
    for (int i = 0; i < model.Items.Count(); ++i)
        names.append(model.Items.At(i)->Name);
    return names;
}

}  // namespace

class TstKeepWork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A change is on disk a moment after the command that made it, a burst
    // of changes gives one save, and no box is shown for it. Without the
    // option nothing is written until closing.
    void savedSoonAfterAChange_data()
    {
        QTest::addColumn<bool>("autoSave");
        QTest::newRow("saving automatically") << true;
        QTest::newRow("option off") << false;
    }
    void savedSoonAfterAChange()
    {
        QFETCH(bool, autoSave);
        MainFixture f(autoSave ? QByteArray() : QByteArray("[Options]\r\nAutoSave=0\r\n"),
                      MainFixture::BrowserFound, {{"Kelpo.dat", DataFile({{"alpha"}, {"beta"}})}});
        const QString dat = f.dir.filePath("Kelpo.dat");
        const QByteArray before = ReadAll(dat);
        f.form->SaveSoonTimer->stop();  // the start-up itself changed nothing worth a test

        f.form->SelectOneItem(0);
        f.form->DoneButClick();
        f.form->SelectOneItem(1);
        f.form->DoneButClick();
        QCOMPARE(f.form->SaveSoonTimer->isActive(), autoSave);
        QCOMPARE(ReadAll(dat), before);
        if (!autoSave)
            return;
        QVERIFY(f.form->SaveSoonTimer->interval() <= 3000);
        QSignalSpy saves(f.form->SaveSoonTimer, &QTimer::timeout);
        QTRY_COMPARE_WITH_TIMEOUT(saves.size(), 1, 5000);
        const QByteArray saved = ReadAll(dat);
        QVERIFY(saved != before);
        QCOMPARE(saved.count("Freq: 2,1\r\n"), 2);  // both items counted one entry
        QVERIFY(f.dialogs.shown.isEmpty());
        // Nothing changed since: the next tick writes nothing.
        f.form->SaveChanges();
        QCOMPARE(ReadAll(dat), saved);
    }

    // Another program's version renamed over the data file while Kelpo has
    // nothing unsaved: it is shown at once, the current item stays, and the
    // next save writes it with Kelpo's later change.
    void outsideVersionLoaded()
    {
        MainFixture f(MainFixture::Files{{"Kelpo.dat", DataFile({{"alpha"}, {"beta"}})}});
        const QString dat = f.dir.filePath("Kelpo.dat");
        f.form->SelectOneItem(f.RowOf("beta"));
        RenameOver(dat, DataFile({{"alpha"}, {"beta", "http://moved.example"}, {"gamma"}}));
        f.form->CheckOutsideChanges();
        QCOMPARE(Names(f.form->Data), (QStringList{"alpha", "beta", "gamma"}));
        QCOMPARE(f.form->CurItem ? f.form->CurItem->Name : QString(), QString("beta"));
        QCOMPARE(f.form->Url->text(), QString("http://moved.example"));
        QVERIFY2(f.form->StatusText().contains("Another program changed Kelpo.dat"), qPrintable(f.form->StatusText()));
        QVERIFY(f.dialogs.shown.isEmpty());

        f.form->SelectOneItem(f.RowOf("gamma"));
        f.form->DoneButClick();
        f.form->SaveChanges();
        const QByteArray saved = ReadAll(dat);
        QVERIFY(saved.contains("Name: gamma") && saved.contains("http://moved.example"));
        QCOMPARE(saved.count("Freq: 2,1\r\n"), 1);
    }

    // Kelpo has a change of its own that is not saved yet when the outside
    // version comes: the next save (each of the ways a save starts) merges
    // both. The backup holds the outside version; where the merge drops any
    // of it (here its earlier completion of the same item), that version is
    // also kept beside the data file, byte for byte.
    void outsideVersionMerged_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<bool>("outsideCompletes");
        QTest::newRow("Save Now") << "now" << false;
        QTest::newRow("timer") << "timer" << false;
        QTest::newRow("closing") << "close" << false;
        QTest::newRow("end of session") << "session" << false;
        QTest::newRow("outside completed the same item") << "now" << true;
    }
    void outsideVersionMerged()
    {
        QFETCH(QString, save);
        QFETCH(bool, outsideCompletes);
        // Only the timer saves with the option on; its save soon is stopped.
        MainFixture f(save == "timer" ? QByteArray() : QByteArray("[Options]\r\nAutoSave=0\r\n"),
                      MainFixture::BrowserFound, {{"Kelpo.dat", DataFile({{"alpha"}, {"beta"}})}});
        const QString dat = f.dir.filePath("Kelpo.dat");
        f.form->SelectOneItem(f.RowOf("alpha"));
        f.form->DoneButClick();  // Kelpo's own change, not saved yet
        f.form->SaveSoonTimer->stop();

        QList<Entry> outside{{"alpha", QString(), outsideCompletes ? 5 : 0, outsideCompletes ? "10/12/2026 08:00" : ""},
                             {"beta", "http://new.example"}};
        for (int i = 0; i < 300; ++i)
            outside.append(Entry(QStringLiteral("outside %1").arg(i)));
        const QByteArray theirs = DataFile(outside);
        RenameOver(dat, theirs);

        f.dialogs.confirmAnswers.enqueue(false);  // no restoring a backup, should it be asked
        if (save == "now")
            f.form->MenuSaveDataClick();
        else if (save == "timer")
            f.form->Timer1Timer();
        else if (save == "close")
            QVERIFY(f.form->close());
        else
            f.form->SaveUnattended();

        Model saved;
        Formats formats = MainFixture::Dates();
        QVERIFY(LoadMainData(dat, saved, formats, MainFixture::Day("10/12/2026 12:00")).whole);
        QCOMPARE(QDir(f.dir.path()).entryList({"Kelpo.dat.damaged-*"}), QStringList());
        QCOMPARE(saved.Items.Count(), 302);
        QCOMPARE(saved.Items.FindExact("beta")->Site, QString("http://new.example"));
        const Rec *alpha = saved.Items.FindExact("alpha");
        QCOMPARE(alpha->Last, MainFixture::Day("10/12/2026 12:00"));  // Kelpo's later completion
        QCOMPARE(alpha->Count, outsideCompletes ? 5 : 1);              // the higher count
        if (save != "close" && save != "session")
            QCOMPARE(f.form->Data.Items.Count(), 302);
        QCOMPARE(ReadAll(f.dir.filePath("Kelpo.bak")), theirs);
        const QStringList kept = QDir(f.dir.path()).entryList({"Kelpo.dat.outside-*"});
        if (outsideCompletes) {
            QCOMPARE(kept.size(), 1);
            QCOMPARE(ReadAll(f.dir.filePath(kept.first())), theirs);
        } else {
            QVERIFY2(kept.isEmpty(), qPrintable(kept.join(", ")));
        }
        for (const auto &box : f.dialogs.shown)
            QVERIFY2(box.kind == "Information", qPrintable(box.text));  // only "All items saved"
    }

    // While a command waits for an answer it holds records, so the data
    // cannot change under it: the timer's save then leaves the outside
    // version alone, and the merge follows once the command has ended.
    void outsideVersionWaitsForOpenBox()
    {
        MainFixture f(MainFixture::Files{{"Kelpo.dat", DataFile({{"alpha"}, {"beta"}})}});
        const QString dat = f.dir.filePath("Kelpo.dat");
        f.form->SelectOneItem(f.RowOf("alpha"));
        f.form->DoneButClick();
        f.form->SaveSoonTimer->stop();
        const QByteArray theirs = DataFile({{"alpha"}, {"beta"}, {"gamma"}});
        QByteArray duringBox;
        f.dialogs.WhileOpen("Question", [&] {
            RenameOver(dat, theirs);
            f.form->Timer1Timer();
            duringBox = ReadAll(dat);
        });
        f.dialogs.confirmAnswers.enqueue(false);
        f.form->SelectOneItem(f.RowOf("beta"));
        f.form->DelButClick();  // asks before deleting
        QCOMPARE(duringBox, theirs);
        QCOMPARE(Names(f.form->Data), (QStringList{"alpha", "beta", "gamma"}));
        QVERIFY(ReadAll(dat).contains("Name: gamma"));
        QVERIFY(ReadAll(dat).contains("Freq: 2,1\r\n"));  // Kelpo's completion of alpha
    }

    // The variables file the same way: loaded when Kelpo changed none,
    // merged by name otherwise.
    void outsideVariables()
    {
        MainFixture f("[Options]\r\nAutoSave=0\r\n", MainFixture::BrowserFound,
                      {{"Kelpo.var", "email=a@example.org\r\nname=Ann\r\n"}});
        const QString var = f.dir.filePath("Kelpo.var");
        RenameOver(var, "email=b@example.org\r\nname=Ann\r\n");
        f.form->CheckOutsideChanges();
        QCOMPARE(f.form->VariableValue("email"), QString("b@example.org"));

        f.form->VarStore->Lines.append("phone=123");  // Kelpo's own, not saved yet
        RenameOver(var, "email=b@example.org\r\nname=Bob\r\n");
        QVERIFY(f.form->close());
        QCOMPARE(ReadAll(var), QByteArray("email=b@example.org\r\nname=Bob\r\nphone=123\r\n"));
    }

    // Ending on a signal while a question is open: everything is saved, no
    // further box is shown, and the question gets no answer from Kelpo.
    void sessionEndAsksNothing()
    {
        MainFixture f("[Options]\r\nAutoSave=0\r\n", MainFixture::BrowserFound,
                      {{"Kelpo.dat", DataFile({{"alpha"}, {"beta"}})}});
        const QString dat = f.dir.filePath("Kelpo.dat");
        f.form->SelectOneItem(f.RowOf("alpha"));
        f.form->DoneButClick();
        f.form->VarStore->Lines.append("phone=123");
        f.dialogs.WhileOpen("Question", [&] { f.form->SaveUnattended(); });
        f.form->SelectOneItem(f.RowOf("beta"));
        f.form->DelButClick();
        QCOMPARE(f.dialogs.shown.size(), 1);  // the question alone
        QVERIFY(ReadAll(dat).contains("Freq: 2,1\r\n"));
        QVERIFY(ReadAll(f.dir.filePath("Kelpo.var")).contains("phone=123\r\n"));
    }

    // "Kelpo.new" of an earlier session and sync tools' conflict copies are
    // named and offered at start-up; Yes merges them and moves them into
    // the folder of merged copies, No leaves them where they are.
    void copiesOfferedAtStartUp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Kelpo.new, yes") << "Kelpo.new" << true;
        QTest::newRow("Kelpo.new, no") << "Kelpo.new" << false;
        QTest::newRow("Syncthing") << "Kelpo.sync-conflict-20261213-101500-ABCDEF1.dat" << true;
        QTest::newRow("Nextcloud") << "Kelpo (conflicted copy 2026-12-13 101500).dat" << true;
        QTest::newRow("Dropbox, no") << "Kelpo (Anna's conflicted copy 2026-12-13).dat" << false;
    }
    void copiesOfferedAtStartUp()
    {
        QFETCH(QString, name);
        QFETCH(bool, yes);
        const QByteArray copy = DataFile({{"alpha", "http://copy.example"}, {"delta"}});
        MainFixture::Files files{{"Kelpo.dat", DataFile({{"alpha"}, {"beta"}})}, {name, copy}};
        MainFixture f(QByteArray(), MainFixture::BrowserFound, files, {yes});  // answered at start-up
        QCOMPARE(f.dialogs.Texts("Confirm").size(), 1);
        QVERIFY(f.dialogs.Texts("Confirm").first().contains(f.dir.filePath(name)));
        const QString moved = f.dir.filePath(TMainForm::MergedFolder + "/" + name);
        QCOMPARE(QFileInfo::exists(f.dir.filePath(name)), !yes);
        QCOMPARE(ReadAll(moved), yes ? copy : QByteArray());
        const QStringList names = yes ? QStringList{"alpha", "beta", "delta"} : QStringList{"alpha", "beta"};
        QCOMPARE(Names(f.form->Data), names);
        if (yes) {
            QCOMPARE(f.Item("alpha")->Site, QString("http://copy.example"));
            QVERIFY(ReadAll(f.dir.filePath("Kelpo.dat")).contains("Name: delta"));
        }
    }

    // A conflict copy that appears while Kelpo runs is offered once.
    void conflictCopyAppears()
    {
        MainFixture f(MainFixture::Files{{"Kelpo.var", "email=a@example.org\r\n"}});
        const QString copy = f.dir.filePath("Kelpo.sync-conflict-20261213-101500-ABCDEF1.var");
        RenameOver(copy, "email=a@example.org\r\nphone=555\r\n");
        f.dialogs.confirmAnswers.enqueue(true);
        f.form->CheckOutsideChanges();
        f.form->CheckOutsideChanges();
        QCOMPARE(f.dialogs.Texts("Confirm").size(), 1);
        QCOMPARE(f.form->VariableValue("phone"), QString("555"));
        QVERIFY(ReadAll(f.dir.filePath("Kelpo.var")).contains("phone=555\r\n"));
        QVERIFY(QFileInfo::exists(f.dir.filePath(TMainForm::MergedFolder + "/" + QFileInfo(copy).fileName())));
    }
};

QTEST_MAIN(TstKeepWork)
#include "tst_keepwork.moc"
