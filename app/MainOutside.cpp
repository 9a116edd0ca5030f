// Other programs' versions of the data: sync tools and restored backups that
// replace "Kelpo.dat" or "Kelpo.var" while Kelpo runs, the conflict copies
// sync tools leave beside them, and "Kelpo.new" of an earlier session.
// Nothing another program wrote is ever written over unseen: it is loaded,
// or merged with Kelpo's own changes first.
#include "Main.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "AtomicFile.h"
#include "DataFile.h"
#include "ItemListModel.h"
#include "MainHelpers.h"
#include "PrivateFiles.h"

namespace kelpo {

namespace {

const QString DatFile = QStringLiteral("Kelpo.dat");
const QString VarFile = QStringLiteral("Kelpo.var");
const QString NewFile = QStringLiteral("Kelpo.new");

// Outside changes come in bursts (a sync tool writes a temporary file, then
// renames it): they are looked at once the folder has been quiet this long.
constexpr int OutsideSettleMs = 500;

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString Counts(const MergeReport &r)
{
    return QStringLiteral("%1 new, %2 deleted, %3 changed").arg(r.added).arg(r.deleted).arg(r.changed);
}

}  // namespace

const QString TMainForm::MergedFolder = QStringLiteral("Merged copies");

void TMainForm::StartWatching()
{
    watcher_ = new QFileSystemWatcher(this);
    outsideTimer_ = new QTimer(this);
    outsideTimer_->setSingleShot(true);
    outsideTimer_->setInterval(OutsideSettleMs);
    // A rename over a file is seen on the folder, a write into it on the
    // file itself.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, outsideTimer_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::fileChanged, outsideTimer_, qOverload<>(&QTimer::start));
    connect(outsideTimer_, &QTimer::timeout, this,
            [this] { commands_.RunOrQueue([this] { CheckOutsideChanges(); }, QStringLiteral("outside")); });
    watcher_->addPath(DataDir);
    WatchFiles();
}

// A file replaced by a rename is a new file: its watch went with the old one.
void TMainForm::WatchFiles()
{
    if (!watcher_)
        return;
    for (const QString &name : {DatFile, VarFile}) {
        const QString path = DataDir + name;
        if (!watcher_->files().contains(path) && QFileInfo(path).isFile())
            watcher_->addPath(path);
    }
}

void TMainForm::CheckOutsideChanges()
{
    const CommandGuard::Command command(commands_);
    if (!command)
        return;
    WatchFiles();
    {
        // A merge is written like any change: soon when saving
        // automatically, else at closing or "Save Now".
        const FlagScope quiet(quietSave_);
        const bool save = AutoSave->isChecked();
        if (TakeOutsideData() == OutsideData::Merged && save)
            SaveData(DataDir + DatFile, false);
        if (TakeOutsideVars() == OutsideData::Merged && save)
            SaveVariables();
    }
    OfferCopiesToMerge(false);
}

TMainForm::OutsideData TMainForm::TakeOutsideData()
{
    const QString dat = DataDir + DatFile;
    const FileStamp stamp = FileStamp::Of(dat);
    // Gone: writing Kelpo's data again loses nothing.
    if (stamp == savedDataStamp_ || !stamp.exists)
        return OutsideData::Unchanged;
    // A command holds records across its question: the data changes under
    // it only once it has ended. At the end of the session there is no
    // later: the merge is written from a copy, and the window left alone.
    const bool held = commands_.Waiting();
    if (held && !unattended_) {
        commands_.RunOrQueue([this] { CheckOutsideChanges(); }, QStringLiteral("outside"));
        return OutsideData::Blocked;
    }
    Model read;
    Formats formats = Fmt;
    LoadResult r;
    {
        const BusyCursor busy;
        r = LoadMainData(dat, read, formats, Now());
    }
    if (!r.opened) {
        ReportSaveProblem(QStringLiteral("Another program changed your data file, and Kelpo cannot read it now:\n%1\n%2\n"
                                         "Kelpo will not write over it.")
                              .arg(Native(dat), r.openError));
        return OutsideData::Blocked;
    }
    // What could not be read stays in a copy, as at start-up.
    QString keptAs;
    if (!r.whole) {
        keptAs = CopyAside(dat, QStringLiteral("damaged"), Clk.Now());
        if (keptAs.isEmpty()) {
            ReportSaveProblem(QStringLiteral("Another program changed your data file, and Kelpo could not read all of it:\n"
                                             "%1\nKelpo will not write over it.")
                                  .arg(Native(dat)));
            return OutsideData::Blocked;
        }
    }
    const DataSet outside = SnapshotOf(read);
    read.Clear();
    const bool unsaved = !SameData(savedData_, Data);
    MergeReport report;
    DataSet merged;
    if (unsaved) {
        merged = MergeData(savedData_, SnapshotOf(Data), outside, Missing::Deleted, &report);
        // Before anything is written over the outside version: it is the
        // backup, and kept beside the data file when the merge drops any of it.
        if (report.outsideDropped && keptAs.isEmpty()) {
            keptAs = CopyAside(dat, QStringLiteral("outside"), Clk.Now());
            if (keptAs.isEmpty()) {
                ReportSaveProblem(QStringLiteral("Another program changed your data file, and Kelpo could not keep a "
                                                 "copy of it before merging:\n%1\nKelpo will not write over it.")
                                      .arg(Native(dat)));
                return OutsideData::Blocked;
            }
        }
        CopyFileReplace(dat, DataDir + QStringLiteral("Kelpo.bak"));
    }
    // Noted before the window shows the new data: what runs on the way
    // (Update lets events in) finds this version taken. The file holds it
    // until the merge is written.
    savedData_ = outside;
    savedDataStamp_ = stamp;
    if (held) {
        if (!unsaved)
            return OutsideData::Loaded;
        Model copy;
        RestoreInto(merged, copy);
        QString why;
        if (SaveMainData(dat, copy, Fmt, nullptr, &why) != SaveOutcome::Saved) {
            ReportSaveProblem(QStringLiteral("There was a problem saving your data:\n") + why);
            return OutsideData::Blocked;
        }
        savedDataStamp_ = FileStamp::Of(dat);
        return OutsideData::Loaded;
    }
    ShowMergedData(unsaved ? merged : outside);
    QString text = unsaved ? QStringLiteral("Another program changed Kelpo.dat: its changes were merged with yours (%1).")
                                 .arg(Counts(report))
                           : QStringLiteral("Another program changed Kelpo.dat: Kelpo shows its version now.");
    if (!keptAs.isEmpty())
        text += QStringLiteral(" Its version as it was is kept as %1.").arg(Native(keptAs));
    SetStatusText(text);
    return unsaved ? OutsideData::Merged : OutsideData::Loaded;
}

TMainForm::OutsideData TMainForm::TakeOutsideVars()
{
    const QString path = DataDir + VarFile;
    const FileStamp stamp = FileStamp::Of(path);
    if (!VarStore || stamp == savedVarStamp_ || !stamp.exists)
        return OutsideData::Unchanged;
    kelpo::VarStore read;
    QString why;
    bool whole = true;
    if (!read.Load(path, &why, &whole)) {
        ReportSaveProblem(QStringLiteral("Another program changed your variables file, and Kelpo cannot read it now:\n"
                                         "%1\n%2\nKelpo will not write over it.")
                              .arg(Native(path), why));
        return OutsideData::Blocked;
    }
    QString keptAs;
    if (!whole && (keptAs = CopyAside(path, QStringLiteral("damaged"), Clk.Now())).isEmpty())
        return OutsideData::Blocked;
    if (VarStore->Lines == savedVars_) {
        VarStore->Lines = read.Lines;
        savedVars_ = read.Lines;
        savedVarStamp_ = stamp;
        LoadVariableList();
        SetStatusText(QStringLiteral("Another program changed Kelpo.var: Kelpo shows its variables now."));
        return OutsideData::Loaded;
    }
    bool dropped = false;
    const QStringList merged = MergeVariables(savedVars_, VarStore->Lines, read.Lines, Missing::Deleted, &dropped);
    if (dropped && keptAs.isEmpty() && (keptAs = CopyAside(path, QStringLiteral("outside"), Clk.Now())).isEmpty())
        return OutsideData::Blocked;
    VarStore->Lines = merged;
    savedVars_ = read.Lines;
    savedVarStamp_ = stamp;
    LoadVariableList();
    QString text = QStringLiteral("Another program changed Kelpo.var: its variables were merged with yours.");
    if (!keptAs.isEmpty())
        text += QStringLiteral(" Its version is kept as %1.").arg(Native(keptAs));
    SetStatusText(text);
    return OutsideData::Merged;
}

// Shows new data in place of the old: the shown group and the current item
// stay where they still exist.
void TMainForm::ShowMergedData(const DataSet &shown)
{
    const int slot = ShownSlot();
    const QString group = slot > 0 ? Data.GroupTable[size_t(slot)].GroupName : QString();
    const QString item = CurItem ? CurItem->Name : QString();
    // The rows point at the records: they go first.
    CurItem = nullptr;
    EntriesList->Clear();
    RestoreInto(shown, Data);
    FillGroupList();
    const int groupShown = slot < 0 ? slot : slot > 0 ? Data.FindGroup(group) : 0;
    if (groupShown != 0)
        ShowGroupRow(groupShown);
    FillEntries();
    MenuUpdateClick();
    int row = 0;
    if (Rec *rec = item.isEmpty() ? nullptr : Data.Items.FindExact(item)) {
        const std::vector<int> rows = RowsOf({rec});
        if (!rows.empty())
            row = rows.front();
    }
    SelectOneItem(row);
}

// Offers each conflict copy a sync tool left once a run, and at start-up
// "Kelpo.new" of an earlier session, to be merged into the data.
void TMainForm::OfferCopiesToMerge(bool atStartUp)
{
    const CommandGuard::Command command(commands_);
    if (!command)
        return;
    QStringList names = QDir(DataDir).entryList({QStringLiteral("Kelpo*")}, QDir::Files, QDir::Name);
    // "Kelpo.new" is this run's own once the run has begun; an earlier
    // session's may have been moved aside by then.
    const QString earlier = QFileInfo(earlierNewFile_).fileName();
    names.removeAll(NewFile);
    if (atStartUp && !earlier.isEmpty() && QFileInfo(earlierNewFile_).isFile())
        names.prepend(earlier);
    for (const QString &name : names) {
        const bool isEarlier = name == earlier;
        const QString of = isEarlier ? DatFile : ConflictCopyOf(name);
        if (of.isEmpty() || offeredCopies_.contains(name))
            continue;
        offeredCopies_.append(name);
        const QString path = DataDir + name;
        const QString what = of == DatFile ? QStringLiteral("data file") : QStringLiteral("variables file");
        const QString found =
            isEarlier
                ? QStringLiteral("An earlier session of Kelpo could not save to your data file and kept your entries in\n%1")
                : QStringLiteral("A sync program left a conflicting copy of your %1:\n%2").arg(what);
        if (Dlg.Confirm(found.arg(Native(path)) +
                        QStringLiteral("\n\nMerge it into your data now? The file is then moved to\n%1")
                            .arg(Native(DataDir + MergedFolder))))
            MergeCopy(path, of);
    }
}

void TMainForm::MergeCopy(const QString &path, const QString &of)
{
    if (of == VarFile) {
        kelpo::VarStore read;
        QString why;
        if (!read.Load(path, &why)) {
            Dlg.Error(QStringLiteral("Kelpo could not read\n%1\n%2").arg(Native(path), why));
            return;
        }
        if (!MoveToMergedFolder(path))
            return;
        VarStore->Lines = MergeVariables(savedVars_, VarStore->Lines, read.Lines, Missing::Kept);
        LoadVariableList();
        SaveVariables();
    } else {
        Model read;
        Formats formats = Fmt;
        const LoadResult r = LoadMainData(path, read, formats, Now());
        if (!r.opened) {
            Dlg.Error(QStringLiteral("Kelpo could not read\n%1\n%2").arg(Native(path), r.openError));
            return;
        }
        // The copy is kept whole in the folder, also where it was damaged.
        if (!MoveToMergedFolder(path))
            return;
        MergeReport report;
        ShowMergedData(MergeData(savedData_, SnapshotOf(Data), SnapshotOf(read), Missing::Kept, &report));
        SaveData(DataDir + DatFile, false);
    }
    SetStatusText(QStringLiteral("%1 was merged into your data and moved to %2.")
                      .arg(QFileInfo(path).fileName(), Native(DataDir + MergedFolder)));
}

bool TMainForm::MoveToMergedFolder(const QString &path)
{
    const QString folder = DataDir + MergedFolder + QLatin1Char('/');
    const QString name = QFileInfo(path).fileName();
    QString target = folder + name;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = folder + name + QLatin1Char('-') + QString::number(n);
    if (MakeDataFolder(folder, true) && QFile::rename(path, target))
        return true;
    Dlg.Error(QStringLiteral("Kelpo could not move\n%1\nto\n%2\nso it was not merged.").arg(Native(path), Native(folder)));
    return false;
}

}  // namespace kelpo
