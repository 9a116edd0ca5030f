#pragma once
// What tells one version of a file from another without reading it: which
// file it is (device and inode: a rename over it makes a new one), its size
// and its modification time to the nanosecond. Kelpo keeps the stamp of the
// data and variables files as it last read or wrote them; a different stamp
// later means another program has written the file since.
#include <QString>

namespace kelpo {

struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    static FileStamp Of(const QString &path);
    bool operator==(const FileStamp &other) const;
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

}  // namespace kelpo
