/*
 * Takes a file's stat data as a stamp; two missing files compare equal, and a missing and a
 * present one differ.
 */
#include "FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace kelpo {

FileStamp FileStamp::Of(const QString &path)
{
    FileStamp stamp;
    struct stat st {};
    // Any stat failure, not only a missing file, gives a stamp that reads as missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return stamp;
}

bool FileStamp::operator==(const FileStamp &other) const
{
    if (!exists || !other.exists)
        return exists == other.exists;
    return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
}

}  // namespace kelpo
