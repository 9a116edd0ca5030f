#pragma once
// One running copy per data folder: an exclusive flock() on "Kelpo.lock" in
// the data folder, held for the whole run. It also stops a copy that sees
// another runtime folder (started without XDG_RUNTIME_DIR, from another
// session) and would otherwise write over the same files. The system lets go
// of the lock when the process ends in any way, a crash or SIGKILL too.
//
// While held, the file names the running copy's command socket, so a second
// copy can ask it to show its window.
#include <QString>

namespace kelpo {

class DataFolderLock {
public:
    explicit DataFolderLock(const QString &dataDir);
    ~DataFolderLock();  // lets go of the lock
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    enum class Result {
        Held,           // this object holds the lock now
        HeldElsewhere,  // another copy holds it: see OtherCopysSocket
        Unavailable,    // no lock file here (a missing or read-only folder)
    };
    // Takes the lock, once, and writes `socketPath` into the file.
    Result Acquire(const QString &socketPath);
    // After HeldElsewhere: the socket path the holder wrote (empty when it
    // had not written it yet).
    QString OtherCopysSocket() const { return otherSocket_; }

private:
    QString path_;
    int fd_ = -1;
    QString otherSocket_;
};

}  // namespace kelpo
