/*
 * Opens files by path only when they are regular files and reads them whole up to a size limit,
 * reporting each failure in words for the user. OpenRegular opens without blocking and checks the
 * kind with fstat before anything is read. OpenRegularFile hands the descriptor to a QFile, and
 * ReadRegularFile passes it to ReadWhole. The Descriptor guard closes the descriptor on early
 * returns until ownership passes on, which is marked by setting its fd to -1.
 */
#include "FileRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelpo {

namespace {

QString SystemError(int error)
{
    // strerror's text follows the C locale, so it is decoded as local 8-bit rather than as
    // Latin-1.
    return QString::fromLocal8Bit(std::strerror(error));
}

QString NotRegularText(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("It is a folder, not a file.");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("It is a pipe, not a file.");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("It is a socket, not a file.");
    // fstat follows links, so any kind left here is a character or block device.
    return QStringLiteral("It is a device, not a file.");
}

QString TooLargeText(qint64 size, qint64 limit)
{
    return QStringLiteral("The file is too large (%1; at most %2 is read for a file of this kind).")
        .arg(SizeText(size), SizeText(limit));
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

QString SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    // Units step by 1024, so 1536 bytes gives "1.5 KB" and 1048576 bytes gives "1.0 MB".
    if (bytes < (qint64(1) << 20))
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
    if (bytes < (qint64(1) << 30))
        return QStringLiteral("%1 MB").arg(double(bytes) / (1 << 20), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / (1 << 30), 0, 'f', 1);
}

bool IsNonRegularFile(const QString &path)
{
    struct stat st;
    // A path that cannot be examined, for example a missing one, counts as not non-regular here.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode);
}

namespace {

// Opens `path` for reading if it is a regular file. Without O_NONBLOCK,
// opening a pipe waits for a writer for ever; the flag means nothing for
// the regular files that are read.
int OpenRegular(const QString &path, FileContent &out, struct stat &st)
{
    Descriptor f{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) {
        const int e = errno;
        // Only ENOENT counts as Missing; permission and other errors are Failed.
        out.outcome = e == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
        out.error = SystemError(e);
        return -1;
    }
    if (::fstat(f.fd, &st) != 0) {
        out.error = SystemError(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        out.outcome = ReadOutcome::NotRegular;
        out.error = NotRegularText(st);
        return -1;
    }
    // Clearing the guard's fd passes the open descriptor to the caller unclosed.
    const int fd = f.fd;
    f.fd = -1;
    return fd;
}

}  // namespace

bool OpenRegularFile(QFile &file, const QString &path, QString *error, bool *missing)
{
    FileContent out;
    struct stat st;
    const int fd = OpenRegular(path, out, st);
    if (missing)
        *missing = out.outcome == ReadOutcome::Missing;
    if (fd < 0) {
        if (error)
            *error = out.error;
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

FileContent ReadRegularFile(const QString &path, qint64 limit)
{
    FileContent out;
    struct stat st;
    Descriptor f{OpenRegular(path, out, st)};
    if (f.fd < 0)
        return out;
    QFile file;
    if (!file.open(f.fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        out.error = file.errorString();
        return out;
    }
    // The QFile now closes the descriptor (AutoCloseHandle), so the guard gives it up to avoid a
    // double close; on the failed open above the guard still closes it.
    f.fd = -1;
    return ReadWhole(file, limit);
}

FileContent ReadWhole(QIODevice &source, qint64 limit)
{
    FileContent out;
    // Counted from the current position, so a partly read source is measured by what remains.
    const qint64 size = source.size() - source.pos();
    if (limit >= 0 && size > limit) {
        out.outcome = ReadOutcome::TooLarge;
        out.error = TooLargeText(size, limit);
        return out;
    }
    // The size is a hint: reading past it goes through a small buffer, so a
    // whole file never costs more than its own size.
    QByteArray bytes(qsizetype(std::max<qint64>(size, 0)), Qt::Uninitialized);
    qsizetype done = 0;
    char probe[1 << 16];
    // The buffer sized from the stat is filled first, then 64 KB probe reads follow until read
    // gives 0. For example, a file that grows from 100 to 70000 bytes gets 100 bytes, then probe
    // chunks that are appended and checked against the limit.
    for (;;) {
        const bool room = done < bytes.size();
        char *into = room ? bytes.data() + done : probe;
        const qint64 want = room ? bytes.size() - done : qint64(sizeof probe);
        const qint64 n = source.read(into, want);
        if (n < 0) {
            out.error = source.errorString().isEmpty() ? QStringLiteral("The file could not be read.") : source.errorString();
            return out;
        }
        if (n == 0)
            break;
        if (!room) {
            if (limit >= 0 && done + n > limit) {
                out.outcome = ReadOutcome::TooLarge;
                out.error = TooLargeText(done + n, limit);
                return out;
            }
            bytes.append(probe, n);
        }
        done += n;
    }
    // This drops the unfilled tail when the file shrank after its size was taken.
    bytes.truncate(done);
    out.bytes = std::move(bytes);
    out.outcome = ReadOutcome::Read;
    return out;
}

}  // namespace kelpo
