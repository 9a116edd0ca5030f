#include "DataFolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelpo {

DataFolderLock::DataFolderLock(const QString &dataDir)
{
    if (!dataDir.isEmpty())
        path_ = QDir(dataDir).filePath(QStringLiteral("Kelpo.lock"));
}

DataFolderLock::~DataFolderLock()
{
    if (fd_ >= 0)
        close(fd_);
}

DataFolderLock::Result DataFolderLock::Acquire(const QString &socketPath)
{
    if (fd_ >= 0)
        return Result::Held;
    if (path_.isEmpty())
        return Result::Unavailable;
    // Opened without truncating: the holder's text stays for the copy that
    // is refused. Never through a link, which could point at another file.
    const int fd = open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    int locked;
    do
        locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool elsewhere = errno == EWOULDBLOCK;
        if (elsewhere) {
            char text[PATH_MAX];
            const ssize_t got = pread(fd, text, sizeof text, 0);
            if (got > 0)
                otherSocket_ = QFile::decodeName(QByteArray(text, int(got)));
        }
        close(fd);
        // A file system without locks: run without this guard.
        return elsewhere ? Result::HeldElsewhere : Result::Unavailable;
    }
    fd_ = fd;
    // Emptied first: a copy reading meanwhile finds no name rather than the
    // end of an older, longer one.
    const QByteArray text = QFile::encodeName(socketPath);
    if (ftruncate(fd_, 0) == 0) {
        const ssize_t written = pwrite(fd_, text.constData(), size_t(text.size()), 0);
        // Without the name a second copy is still refused; it only cannot
        // ask this one to show its window.
        static_cast<void>(written);
    }
    return Result::Held;
}

}  // namespace kelpo
