#include "file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gal {

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool parentExists(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return true;
    const QByteArray parent = slash == 0 ? QByteArray("/") : path.left(slash);
    struct stat st;
    return ::stat(parent.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT while creating means the folder is missing, which the window words as
// "path not found"; a write-protected existing file is a path/file access error.
FsError createError(int e, const QByteArray &path)
{
    if (e == ENOENT && !parentExists(path))
        return {err::PathNotFound, errorDescription(err::PathNotFound)};
    if (e == EACCES || e == EPERM) {
        struct stat st;
        if (::stat(path.constData(), &st) == 0)
            return {err::PathFileAccess, errorDescription(err::PathFileAccess)};
    }
    return errorFromErrno(e);
}

class FdLineReader : public LineReader {
public:
    explicit FdLineReader(int fd) : m_fd(fd) {}
    ~FdLineReader() override { ::close(m_fd); }

    bool readLine(QByteArray &line) override
    {
        line.clear();
        for (;;) {
            const qsizetype cr = m_buf.indexOf('\r', m_pos);
            if (cr >= 0) {
                if (cr + 1 >= m_buf.size() && !m_eof) {
                    // A CR at the end of the buffer may be followed by an LF in the next chunk.
                    if (!fill())
                        return false;
                    continue;
                }
                line = m_buf.mid(m_pos, cr - m_pos);
                m_pos = cr + 1;
                if (m_pos < m_buf.size() && m_buf.at(m_pos) == '\n')
                    ++m_pos;
                return true;
            }
            if (m_eof) {
                if (m_pos >= m_buf.size())
                    return false;
                line = m_buf.mid(m_pos);
                m_pos = m_buf.size();
                return true;
            }
            if (!fill())
                return false;
        }
    }

    FsError error() const override { return m_error; }

private:
    bool fill()
    {
        m_buf.remove(0, m_pos);
        m_pos = 0;
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_error = errorFromErrno(errno);
                m_eof = true;
                return false;
            }
            if (n == 0)
                m_eof = true;
            else
                m_buf.append(chunk, n);
            return true;
        }
    }

    int m_fd;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_eof = false;
    FsError m_error;
};

class FdLineWriter : public LineWriter {
public:
    // The buffer holds a page whole, or up to flushAt bytes of a longer file.
    explicit FdLineWriter(int fd) : m_fd(fd) { m_buf.reserve(flushAt + 1024); }
    ~FdLineWriter() override { close(); }

    void writeLine(const QByteArray &line) override
    {
        if (m_fd < 0)
            return;
        m_buf.append(line);
        m_buf.append("\r\n", 2);
        if (m_buf.size() >= flushAt)
            flush();
    }

    FsError close() override
    {
        if (m_fd >= 0) {
            flush();
            if (::close(m_fd) != 0 && !m_error)
                m_error = errorFromErrno(errno);
            m_fd = -1;
        }
        return m_error;
    }

    FsError error() const override { return m_error; }

private:
    void flush()
    {
        const char *p = m_buf.constData();
        qsizetype left = m_buf.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                if (!m_error)
                    m_error = errorFromErrno(errno);
                break;
            }
            p += n;
            left -= n;
        }
        m_buf.resize(0);  // keeps its room
    }

    static constexpr qsizetype flushAt = 65536;
    int m_fd;
    QByteArray m_buf;
    FsError m_error;
};

FsError copyData(int in, int out)
{
    constexpr size_t bufferSize = 1 << 17;
    // Only for file systems without the kernel's copy.
    std::unique_ptr<char[]> buf;
    for (;;) {
        ssize_t n;
        if (!buf) {
            n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                buf = std::make_unique<char[]>(bufferSize);
                continue;
            }
        } else {
            n = ::read(in, buf.get(), bufferSize);
            if (n > 0) {
                const char *p = buf.get();
                ssize_t left = n;
                while (left > 0) {
                    const ssize_t w = ::write(out, p, size_t(left));
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w < 0)
                        return errorFromErrno(errno);
                    p += w;
                    left -= w;
                }
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errorFromErrno(errno);
        if (n == 0)
            return {};
    }
}

}  // namespace

QString RealFileSystem::programFolder() const
{
    return QCoreApplication::applicationDirPath();
}

QString RealFileSystem::homeFolder() const
{
    return QDir::homePath();
}

FsError RealFileSystem::enumerate(const QString &folder, FolderListing &listing)
{
    listing.clear();
    QByteArray dirPath = native(folder);
    if (dirPath.isEmpty())
        dirPath = ".";
    DIR *dir = ::opendir(dirPath.constData());
    if (!dir)
        return errno == ENOENT ? FsError{err::PathNotFound, errorDescription(err::PathNotFound)}
                               : errorFromErrno(errno);
    const int dfd = ::dirfd(dir);
    for (;;) {
        struct dirent *d = ::readdir(dir);
        if (!d)
            break;
        if (d->d_name[0] == '.')
            continue;
        unsigned char type = d->d_type;
        struct stat st;
        if (type == DT_UNKNOWN) {
            if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        // A link counts as what it points to, except that a linked folder is not entered.
        if (type == DT_LNK)
            type = ::fstatat(dfd, d->d_name, &st, 0) == 0 && S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        if (type != DT_REG && type != DT_DIR)
            continue;
        const FolderListing::Kind kind = type == DT_REG ? FolderListing::File : FolderListing::Folder;
        // Qt takes file names on Unix as UTF-8; a plain ASCII name, the common case, is
        // the same in every reading and is widened as it is.
        const char *name = d->d_name;
        unsigned char high = 0;
        qsizetype length = 0;
        for (; name[length]; ++length)
            high |= static_cast<unsigned char>(name[length]);
        if (high < 0x80)
            listing.add(QLatin1StringView(name, length), kind);
        else
            listing.add(QString::fromUtf8(name, length), kind);
    }
    ::closedir(dir);

    // The directory's own order is a hash order on most Linux file systems, and an album
    // in that order would scatter a series of photos.
    listing.sortByName();
    return {};
}

std::unique_ptr<LineReader> RealFileSystem::openRead(const QString &path, FsError *error)
{
    const QByteArray p = native(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errorFromErrno(errno);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = {err::PathFileAccess, errorDescription(err::PathFileAccess)};
        return nullptr;
    }
    if (error)
        *error = {};
    return std::make_unique<FdLineReader>(fd);
}

std::unique_ptr<LineWriter> RealFileSystem::create(const QString &path, FsError *error)
{
    const QByteArray p = native(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = createError(errno, p);
        return nullptr;
    }
    if (error)
        *error = {};
    return std::make_unique<FdLineWriter>(fd);
}

FsError RealFileSystem::copyFile(const QString &src, const QString &dst)
{
    const QByteArray s = native(src);
    const QByteArray d = native(dst);
    const int in = ::open(s.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errorFromErrno(errno);
    struct stat sst;
    if (::fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
        ::close(in);
        return {err::PathFileAccess, errorDescription(err::PathFileAccess)};
    }

    // The destination is opened without truncating, so that a destination which turns
    // out to be the source itself is refused before a byte of it changes. A symbolic
    // link in the destination's place is not written through.
    int out = ::open(d.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0 && errno == ELOOP) {
        struct stat target;
        if (::stat(d.constData(), &target) == 0 && target.st_dev == sst.st_dev && target.st_ino == sst.st_ino) {
            ::close(in);
            return {err::FileExists, errorDescription(err::FileExists)};
        }
        if (::unlink(d.constData()) == 0)
            out = ::open(d.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (out < 0) {
        const FsError e = createError(errno, d);
        ::close(in);
        return e;
    }
    struct stat dst_st {};
    if (::fstat(out, &dst_st) == 0 && dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino) {
        ::close(in);
        ::close(out);
        return {err::FileExists, errorDescription(err::FileExists)};
    }
    FsError result;
    // Only a file that has bytes is emptied: truncating a new one makes ext4 write it out
    // at close (its guard for files replaced by truncation), which slows every copy.
    if (dst_st.st_size != 0 && ::ftruncate(out, 0) != 0)
        result = errorFromErrno(errno);
    if (!result)
        result = copyData(in, out);
    ::close(in);
    if (::close(out) != 0 && !result)
        result = errorFromErrno(errno);
    return result;
}

FsError RealFileSystem::rename(const QString &from, const QString &to)
{
    if (from == to)
        return {};
    const QByteArray f = native(from);
    const QByteArray t = native(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return {};
    int e = errno;
    struct stat fs, ts;
    if (e == EEXIST && ::stat(f.constData(), &fs) == 0 && ::stat(t.constData(), &ts) == 0
        && fs.st_dev == ts.st_dev && fs.st_ino == ts.st_ino) {
        // The same file under another case on a file system that ignores case.
        if (::rename(f.constData(), t.constData()) == 0)
            return {};
        e = errno;
    } else if (e == EINVAL || e == ENOSYS) {
        // No RENAME_NOREPLACE on this file system: a link never replaces anything.
        if (::link(f.constData(), t.constData()) == 0)
            return ::unlink(f.constData()) == 0 ? FsError{} : errorFromErrno(errno);
        e = errno;
    }
    return errorFromErrno(e);
}

FsError RealFileSystem::makeDir(const QString &path)
{
    if (::mkdir(native(path).constData(), 0755) == 0)
        return {};
    return createError(errno, native(path));
}

FsError RealFileSystem::setCurrent(const QString &path)
{
    if (::chdir(native(path).constData()) == 0)
        return {};
    if (errno == ENOENT || errno == ENOTDIR)
        return {err::PathNotFound, errorDescription(err::PathNotFound)};
    return errorFromErrno(errno);
}

PathKind RealFileSystem::kind(const QString &path, FileId *id)
{
    struct stat st;
    if (path.isEmpty() || ::stat(native(path).constData(), &st) != 0)
        return PathKind::Missing;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
        return PathKind::Other;
    if (id)
        *id = {quint64(st.st_dev), quint64(st.st_ino)};
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

}  // namespace gal
