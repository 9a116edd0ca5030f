// Saving the data file: the writer with its backups, the 15-minute timer,
// "Save Now" and the save at shutdown.
#include "Main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTimer>

#include "AtomicFile.h"
#include "DataFile.h"
#include "MainHelpers.h"
#include "Merge.h"

namespace kelpo {

namespace {

const QString UnsavedCloseQuestion = QStringLiteral(
    "Your entries could not be saved, so Kelpo stays open: make room on the disk or fix the data folder, then "
    "close Kelpo again.\n\nClose anyway and lose the changes since the last save?");

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

bool TMainForm::SaveData(const QString &FileName, bool MakeBackup, bool *backupMade)
{
    if (backupMade)
        *backupMade = false;
    const QString dat = DataDir + QStringLiteral("Kelpo.dat");
    const bool toDataFile = QFileInfo(FileName) == QFileInfo(dat);

    // A data file that could not be read at start-up is never replaced: the
    // entries go to "Kelpo.new" beside it.
    QString target = FileName;
    const bool redirected = DataFileGuarded && toDataFile;
    if (redirected) {
        target = DataDir + QStringLiteral("Kelpo.new");
        if (!KeepEarlierNewFile(target))
            return false;
    }
    // Another program's version of the data file is taken in first, never
    // written over unseen. Merging it replaced the backup with that version.
    bool merged = false;
    if (toDataFile && !redirected) {
        const OutsideData outside = TakeOutsideData();
        if (outside == OutsideData::Blocked)
            return false;
        if (outside == OutsideData::Loaded)
            return true;  // the file holds just what Kelpo shows
        merged = outside == OutsideData::Merged;
    }

    QString why;
    SaveOutcome saved;
    {
        const BusyCursor busy;
        saved = SaveMainData(target, Data, Fmt, nullptr, &why);
    }
    if (saved == SaveOutcome::BadItem) {
        if (quietSave_ || unattended_)
            ReportSaveProblem(QStringLiteral("There was a problem saving your entries."));
        else if (Dlg.Confirm(QStringLiteral("There was a problem saving your entries.\nWould you like to restore your backup?")))
            RestoreBackup();
        return false;
    }
    if (saved == SaveOutcome::WriteFailed) {
        // The backup is not touched: it may be the last good copy.
        ReportSaveProblem(QStringLiteral("There was a problem saving your data:\n") + why);
        return false;
    }
    UpdateSnapshot(savedData_, Data);
    if (redirected) {
        // Said once a run in a box; saves soon after changes say it below.
        const QString text = QStringLiteral("Your data file\n%1\ncould not be read when Kelpo started and has been left unchanged.\n"
                                            "Your entries were saved to\n%2")
                                 .arg(Native(dat), Native(target));
        if (quietSave_ || unattended_)
            ReportSaveProblem(text);
        else
            Dlg.Error(text);
        return true;
    }
    if (toDataFile)
        savedDataStamp_ = FileStamp::Of(dat);
    if (MakeBackup && !merged) {
        const bool copied = CopyFileReplace(dat, DataDir + QStringLiteral("Kelpo.bak"));
        if (backupMade)
            *backupMade = copied;
    } else if (backupMade) {
        *backupMade = merged;
    }
    return true;
}

// A problem of a save: in a box, but in the status bar for the saves soon
// after a change (a box after every change would bury the window) and only
// on the error output at the end of the session.
void TMainForm::ReportSaveProblem(const QString &text)
{
    if (unattended_)
        qWarning("%s", qPrintable(text));
    else if (quietSave_)
        SetStatusText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    else
        Dlg.Error(text);
}

// "Kelpo.new" left by an earlier run (whose data file could not be read
// either) holds entries of that run: the first save of this run moves it
// aside under a time-stamped name instead of overwriting it.
bool TMainForm::KeepEarlierNewFile(const QString &newFile)
{
    if (newFileKept_ || !QFileInfo::exists(newFile)) {
        newFileKept_ = true;
        return true;
    }
    const QString aside = newFile + QLatin1Char('.') + Clk.Now().toString(QStringLiteral("yyMMdd-HHmmss"));
    if (!QFileInfo::exists(aside) && QFile::rename(newFile, aside)) {
        newFileKept_ = true;
        if (earlierNewFile_ == newFile)
            earlierNewFile_ = aside;
        return true;
    }
    Dlg.Error(QStringLiteral("There was a problem saving your data:\n%1 could not be moved aside.").arg(Native(newFile)));
    return false;
}

// The user agreed to go back to the backup: the current data file is kept as
// "Kelpo.err" first. Without that copy the data file is not replaced.
void TMainForm::RestoreBackup()
{
    const QString dat = DataDir + QStringLiteral("Kelpo.dat");
    const QString err = DataDir + QStringLiteral("Kelpo.err");
    if (QFileInfo::exists(dat) && !CopyFileReplace(dat, err)) {
        Dlg.Error(QStringLiteral("The backup was not restored:\n%1\ncould not be copied to\n%2").arg(Native(dat), Native(err)));
        return;
    }
    CopyFileReplace(DataDir + QStringLiteral("Kelpo.bak"), dat);
}

// The save runs at once, also while a command waits for an answer: it only
// reads the items, and every command changes them in whole steps between its
// questions, so what is written is consistent. Update and the editors'
// reload change what a waiting command may hold: they run after it.
void TMainForm::Timer1Timer()
{
    if (AutoSave->isChecked())
        SaveData(DataDir + QStringLiteral("Kelpo.dat"), true);
    commands_.RunOrQueue(
        [this] {
            if (AutoCheck->isChecked())
                MenuUpdateClick();
            EntriesClick();
        },
        QStringLiteral("timer"));
}

// Says only what happened: a save that failed has already shown why, and a
// backup copy that could not be made is not reported as made.
void TMainForm::MenuSaveDataClick()
{
    const CommandGuard::Command command(commands_, CommandGuard::Access::Reads);
    if (!command)
        return;
    bool backupMade = false;
    if (!SaveData(DataDir + QStringLiteral("Kelpo.dat"), true, &backupMade) || DataFileGuarded)
        return;
    Dlg.Information(backupMade ? QStringLiteral("All items saved to disk.\n(Backup file created)")
                               : QStringLiteral("All items saved to disk.\n(The backup file could not be created.)"));
}

// Closing always saves, without asking: the data file, the variables, the
// settings. A failure to write the variables keeps the window open; so does a
// failure to write the entries, unless the user chooses to close all the same
// (then the variables' failure is shown but no longer holds the window).
bool TMainForm::FormCloseQuery()
{
    bool closeAnyway = false;
    if (!SaveData(DataDir + QStringLiteral("Kelpo.dat"), false)) {
        if (!Dlg.Question(UnsavedCloseQuestion))
            return false;
        closeAnyway = true;
    }
    if (!SaveVariables() && !closeAnyway)
        return false;
    WriteSettings();
    return true;
}

// Writes the variables unless their file could not be read; another
// program's version is taken in first.
bool TMainForm::SaveVariables()
{
    if (!VarStore || VarFileGuarded)
        return true;
    if (TakeOutsideVars() == OutsideData::Blocked)
        return false;
    const QString path = DataDir + QStringLiteral("Kelpo.var");
    QString why;
    if (!VarStore->Save(path, &why)) {
        ReportSaveProblem(why);
        return false;
    }
    savedVars_ = VarStore->Lines;
    savedVarStamp_ = FileStamp::Of(path);
    return true;
}

void TMainForm::SaveSoon()
{
    if (AutoSave && AutoSave->isChecked() && !SaveSoonTimer->isActive())
        SaveSoonTimer->start();
}

// Runs at once, also while a command waits for an answer, like the timer's
// save: every command changes the items in whole steps between its
// questions.
void TMainForm::SaveChanges()
{
    const FlagScope quiet(quietSave_);
    if (!SameData(savedData_, Data))
        SaveData(DataDir + QStringLiteral("Kelpo.dat"), false);
    if (VarStore && VarStore->Lines != savedVars_)
        SaveVariables();
    if (SettingsText() != savedSettings_)
        WriteSettings();
}

void TMainForm::SaveUnattended()
{
    const FlagScope unattended(unattended_);
    const QScopedValueRollback<bool> noBoxes(waitingDialogs_.Unattended, true);
    if (!SaveData(DataDir + QStringLiteral("Kelpo.dat"), false) && !DataFileGuarded) {
        // Kept where a data file that cannot be written keeps them.
        const QString newFile = DataDir + QStringLiteral("Kelpo.new");
        QString why;
        if (KeepEarlierNewFile(newFile) && SaveMainData(newFile, Data, Fmt, nullptr, &why) == SaveOutcome::Saved)
            qWarning("Your entries were saved to %s", qPrintable(Native(newFile)));
    }
    SaveVariables();
    WriteSettings();
}

void TMainForm::EndOnSignal(int signal)
{
    qInfo("Kelpo ends on signal %d: saving first.", signal);
    SaveUnattended();
    // Ends every event loop, also that of a box that is open.
    QCoreApplication::exit(0);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Closing saves and ends the program: it comes after a command that waits.
    if (commands_.Waiting()) {
        event->ignore();
        commands_.RunOrQueue([this] { close(); }, QStringLiteral("close"));
        return;
    }
    const CommandGuard::Command command(commands_);
    if (FormCloseQuery()) {
        CancelType();
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace kelpo
