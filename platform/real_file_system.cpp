#include "platform/file_system.h"

#include "platform/native_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace gal {

namespace {

QByteArray native(const QString &path) { return nativePath(path); }

// Entries of a folder read between two pauses: a few milliseconds of work.
constexpr unsigned pauseEvery = 4096;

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
// "path not found". Refused with the file or its folder in sight, the place is
// write-protected for this user, like a read-only medium: a path/file access error, so
// that the page goes to the home folder as from a CD-ROM (an installed program's own
// folder is such a place). A folder on the way that cannot be entered stays "permission
// denied".
FsError createError(int e, const QByteArray &path)
{
    if (e == ENOENT && !parentExists(path))
        return fsError(err::PathNotFound);
    if (e == EACCES || e == EPERM) {
        struct stat st;
        if (::stat(path.constData(), &st) == 0 || parentExists(path))
            return fsError(err::PathFileAccess);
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

const FsError notRegular = fsError(err::PathFileAccess);

class FdLineWriter : public LineWriter {
public:
    // The buffer holds a page whole, or up to flushAt bytes of a longer file. With a
    // temporary name the file is written there and renamed to `final` at close.
    explicit FdLineWriter(int fd, QByteArray temporary = {}, QByteArray final = {},
                          std::optional<FileId> placeholder = std::nullopt)
        : m_fd(fd), m_temporary(std::move(temporary)), m_final(std::move(final)), m_placeholder(placeholder)
    {
        m_buf.reserve(flushAt + 1024);
    }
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

    void writeLines(const QByteArray &lines) override
    {
        if (m_fd < 0)
            return;
        // A whole page with nothing before it goes out as it is, without a copy.
        if (m_buf.isEmpty() && lines.size() >= flushAt / 4) {
            writeOut(lines.constData(), lines.size());
            return;
        }
        m_buf.append(lines);
        if (m_buf.size() >= flushAt)
            flush();
    }

    void abandon() override
    {
        if (!m_error)
            m_error = errorFromErrno(ECANCELED);
        close();
    }

    FsError close() override
    {
        if (m_fd >= 0) {
            flush();
            if (::close(m_fd) != 0 && !m_error)
                m_error = errorFromErrno(errno);
            m_fd = -1;
            if (!m_temporary.isEmpty()) {
                if (!m_error && ::rename(m_temporary.constData(), m_final.constData()) != 0)
                    m_error = errorFromErrno(errno);
                if (m_error) {
                    ::unlink(m_temporary.constData());
                    struct stat st;
                    if (m_placeholder && ::lstat(m_final.constData(), &st) == 0
                        && FileId{quint64(st.st_dev), quint64(st.st_ino)} == *m_placeholder)
                        ::unlink(m_final.constData());
                }
            }
        }
        return m_error;
    }

    FsError error() const override { return m_error; }

private:
    void flush()
    {
        writeOut(m_buf.constData(), m_buf.size());
        m_buf.resize(0);  // keeps its room
    }

    void writeOut(const char *p, qsizetype left)
    {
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
    }

    static constexpr qsizetype flushAt = 65536;
    int m_fd;
    QByteArray m_temporary;
    QByteArray m_final;
    std::optional<FileId> m_placeholder;  // the empty file that held the name, if ours
    QByteArray m_buf;
    FsError m_error;
};

// Whether an existing entry may give way to a new file of its name: a regular file the
// user may write, or a symbolic link (replaced, never followed). Sets the failure else. A
// file that no one may write is write-protected also for the administrator, who may
// write anything.
bool replaceable(const QByteArray &path, const struct stat &st, FsError &failure)
{
    if (S_ISLNK(st.st_mode))
        return true;
    if (!S_ISREG(st.st_mode)) {
        failure = notRegular;
        return false;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        failure = createError(EACCES, path);
        return false;
    }
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
        failure = createError(errno, path);
        return false;
    }
    return true;
}

// What a new file under path finds there, once its exclusive create met an entry: the
// caller's check, the file about to be copied (`source`: a destination that leads to it
// fails with FileExists), and whether the entry may give way. True when it was removed
// (or went meanwhile), so that the create can be tried again.
bool makeRoom(const QByteArray &path, FsError &failure, const struct stat *source, const QString *name,
              const ExistingCheck *existing)
{
    if (existing && *existing) {
        if (FsError e = (*existing)(*name)) {
            failure = e;
            return false;
        }
    }
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return true;  // gone meanwhile
    if (source) {
        struct stat target = st;
        if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &target) != 0)
            target = st;
        if (target.st_dev == source->st_dev && target.st_ino == source->st_ino) {
            failure = fsError(err::FileExists);
            return false;
        }
    }
    if (!replaceable(path, st, failure))
        return false;
    if (::unlink(path.constData()) != 0 && errno != ENOENT) {
        failure = createError(errno, path);
        return false;
    }
    return true;
}

// Opens a new file under path for writing, in place of a replaceable entry of that name
// (see makeRoom).
int openNew(const QByteArray &path, FsError &failure, const struct stat *source = nullptr,
            const QString *name = nullptr, const ExistingCheck *existing = nullptr)
{
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = ::open(path.constData(), flags, 0644);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            failure = createError(errno, path);
            return -1;
        }
        if (!makeRoom(path, failure, source, name, existing))
            return -1;
    }
    failure = errorFromErrno(EEXIST);
    return -1;
}

// A copy looks at `stop` after every chunk, which the kernel's copy moves in one call:
// small enough to take a fraction of a second on a slow disk.
constexpr size_t copyChunk = size_t(1) << 23;

// Writes all of it; the failure of a write, if any.
FsError writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errorFromErrno(errno);
        if (n == 0)
            return errorFromErrno(EIO);
        data += n;
        size -= n;
    }
    return {};
}

FsError copyData(int in, int out, const std::atomic<bool> *stop)
{
    constexpr size_t bufferSize = 1 << 17;
    // Only for file systems without the kernel's copy.
    std::unique_ptr<char[]> buf;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return fsError(err::Interrupted);
        ssize_t n;
        if (!buf) {
            n = ::copy_file_range(in, nullptr, out, nullptr, copyChunk, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                buf = std::make_unique<char[]>(bufferSize);
                continue;
            }
        } else {
            n = ::read(in, buf.get(), bufferSize);
            if (n > 0) {
                if (const FsError e = writeAll(out, buf.get(), n))
                    return e;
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

// A copy carries its source's modification time (its access time is its own), where the
// file system keeps one: a copy whose time cannot be set is still the copy, only never
// taken to be up to date by it.
void takeTime(int out, const struct stat &source)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    ::futimens(out, times);
}

// A small file's bytes read ahead into memory: naming its copy is then one new file
// written at once, which costs less than a file without a name made and linked.
class MemoryStagedCopy : public StagedCopy {
public:
    MemoryStagedCopy(QByteArray bytes, const struct stat &from) : m_bytes(std::move(bytes)), m_from(from)
    {
        source = {quint64(from.st_dev), quint64(from.st_ino)};
        head = m_bytes.left(headSize);
        headRead = true;
        quickToPlace = true;
    }
    const QByteArray &bytes() const { return m_bytes; }
    const struct stat &from() const { return m_from; }
    void spend() { m_bytes = QByteArray(); }

private:
    QByteArray m_bytes;
    struct stat m_from;
};

// Files up to this size are read ahead into memory.
constexpr qint64 smallStaged = qint64(128) << 10;

// Reads the whole of a regular file of `size` bytes; false on a read error or when the
// file turned out shorter or longer than its size.
bool readInto(int in, qint64 size, QByteArray &out, FsError &failure)
{
    out = QByteArray(qsizetype(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(in, out.data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = errorFromErrno(errno);
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done != size) {
        // Changed while read: copied afresh at its turn.
        out = QByteArray();
        return false;
    }
    return true;
}

// Bytes read ahead of their copy's name, in a file that has none yet (O_TMPFILE).
class FdStagedCopy : public StagedCopy {
public:
    FdStagedCopy(int fd, const struct stat &from) : m_fd(fd), m_from(from)
    {
        source = {quint64(from.st_dev), quint64(from.st_ino)};
    }
    ~FdStagedCopy() override { spend(); }
    int fd() const { return m_fd; }
    const struct stat &from() const { return m_from; }
    void spend()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    struct stat m_from;
};

// Opens a copy's source for reading; a pipe or a device fails at once.
int openSource(const QByteArray &path, struct stat &st, FsError &failure)
{
    const int in = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        failure = errorFromErrno(errno);
        return -1;
    }
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        failure = notRegular;
        return -1;
    }
    ::fcntl(in, F_SETFL, O_RDONLY);
    return in;
}

// The staged bytes written out under a name, where they cannot be linked there.
FsError writeStaged(FdStagedCopy &staged, const QByteArray &path, const QString &name, const ExistingCheck &existing)
{
    FsError result;
    const int out = openNew(path, result, &staged.from(), &name, &existing);
    if (out < 0)
        return result;
    if (::lseek(staged.fd(), 0, SEEK_SET) != 0)
        result = errorFromErrno(errno);
    else
        result = copyData(staged.fd(), out, nullptr);
    if (!result)
        takeTime(out, staged.from());
    if (::close(out) != 0 && !result)
        result = errorFromErrno(errno);
    if (result)
        ::unlink(path.constData());
    return result;
}

// A hidden name beside path for the file that takes its place at close.
QByteArray temporaryBeside(const QByteArray &path)
{
    static std::atomic<quint32> counter{0};
    const qsizetype slash = path.lastIndexOf('/');
    return path.left(slash + 1) + '.' + path.mid(slash + 1) + '.'
        + QByteArray::number(quint64(::getpid()) << 20 ^ counter.fetch_add(1), 36) + ".tmp";
}

// Creates the temporary file beside `path` (".name.part-" and a random number, which a
// later build removes where a killed one left it), lets `fill` write it and renames it
// into place.
template <typename Fill> FsError replaceWhole(const QString &path, Fill fill)
{
    const QByteArray final = native(path);
    const qsizetype slash = final.lastIndexOf('/');
    const QByteArray temporary = final.left(slash + 1) + '.' + final.mid(slash + 1) + ".part-"
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return createError(errno, temporary);
    FsError failure = fill(fd);
    if (::close(fd) != 0 && !failure)
        failure = errorFromErrno(errno);
    if (!failure && ::rename(temporary.constData(), final.constData()) != 0)
        failure = errorFromErrno(errno);
    if (failure)
        ::unlink(temporary.constData());
    return failure;
}

// Opens a file of the program's own for reading: never through a link, never waiting.
// -1 with errno set where it cannot be read, or is no regular file (EISDIR then).
int openOwn(const QString &path, struct stat &st)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

}  // namespace

void LineWriter::writeLines(const QByteArray &lines)
{
    for (qsizetype from = 0; from < lines.size();) {
        qsizetype end = lines.indexOf("\r\n", from);
        if (end < 0)
            end = lines.size();
        writeLine(lines.mid(from, end - from));
        from = end + 2;
    }
}

QString RealFileSystem::programFolder() const { return QCoreApplication::applicationDirPath(); }

QString RealFileSystem::homeFolder() const { return QDir::homePath(); }

QString RealFileSystem::picturesFolder() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return folder.isEmpty() ? homeFolder() : folder;
}

bool RealFileSystem::canWrite(const QString &folder) const
{
    return ::access(native(folder).constData(), W_OK | X_OK) == 0;
}

FsError RealFileSystem::enumerate(const QString &folder, FolderListing &listing, const std::function<bool()> &pause)
{
    listing.clear();
    QByteArray dirPath = native(folder);
    if (dirPath.isEmpty())
        dirPath = ".";
    DIR *dir = ::opendir(dirPath.constData());
    if (!dir)
        return errno == ENOENT ? fsError(err::PathNotFound) : errorFromErrno(errno);
    const int dfd = ::dirfd(dir);
    for (unsigned read = 1;; ++read) {
        if (read % pauseEvery == 0 && pause && !pause())
            break;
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
            type = S_ISLNK(st.st_mode) ? DT_LNK
                : S_ISDIR(st.st_mode)  ? DT_DIR
                : S_ISREG(st.st_mode)  ? DT_REG
                                       : DT_UNKNOWN;
        }
        // A link counts as what it points to, except that a linked folder is not entered.
        if (type == DT_LNK)
            type = ::fstatat(dfd, d->d_name, &st, 0) == 0 && S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        if (type != DT_REG && type != DT_DIR)
            continue;
        const FolderListing::Kind kind = type == DT_REG ? FolderListing::File : FolderListing::Folder;
        // A plain ASCII name, the common case, reads the same in every decoding and is
        // widened as it is.
        const char *name = d->d_name;
        unsigned char high = 0;
        qsizetype length = 0;
        for (; name[length]; ++length)
            high |= static_cast<unsigned char>(name[length]);
        if (high < 0x80)
            listing.add(QLatin1StringView(name, length), kind);
        else
            listing.add(pathFromNative(name, length), kind);
    }
    ::closedir(dir);

    // The directory's own order is a hash order on most Linux file systems, and an album
    // in that order would scatter a series of photos.
    listing.sortByName(pause);
    return {};
}

std::unique_ptr<LineReader> RealFileSystem::openRead(const QString &path, FsError *error)
{
    const QByteArray p = native(path);
    // Without O_NONBLOCK a pipe with no writer would hold the window for good.
    const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errorFromErrno(errno);
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = notRegular;
        return nullptr;
    }
    if (error)
        *error = {};
    return std::make_unique<FdLineReader>(fd);
}

std::unique_ptr<LineWriter> RealFileSystem::create(const QString &path, FsError *error, const ExistingCheck &existing)
{
    FsError failure;
    const int fd = openNew(native(path), failure, nullptr, &path, &existing);
    if (error)
        *error = failure;
    if (fd < 0)
        return nullptr;
    return std::make_unique<FdLineWriter>(fd);
}

std::unique_ptr<LineWriter> RealFileSystem::replace(const QString &path, FsError *error)
{
    const QByteArray p = native(path);
    FsError failure;
    // What the rename at close would meet is judged now, while the caller can still
    // take another way. A name that is free is held by an empty file meanwhile, so
    // that nothing else takes it (a listed file renamed into it, which the rename at
    // close would replace).
    std::optional<FileId> placeholder;
    struct stat st;
    if (::lstat(p.constData(), &st) == 0) {
        if (!replaceable(p, st, failure)) {
            if (error)
                *error = failure;
            return nullptr;
        }
    } else {
        const int held = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (held < 0 && errno != EEXIST) {
            if (error)
                *error = createError(errno, p);
            return nullptr;
        }
        if (held >= 0) {
            if (::fstat(held, &st) == 0)
                placeholder = FileId{quint64(st.st_dev), quint64(st.st_ino)};
            ::close(held);
        }
    }
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        temporary = temporaryBeside(p);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int e = errno;
        if (placeholder)
            ::unlink(p.constData());
        if (error)
            *error = createError(e, p);
        return nullptr;
    }
    if (error)
        *error = {};
    return std::make_unique<FdLineWriter>(fd, temporary, p, placeholder);
}

FsError RealFileSystem::copyFile(const QString &src, const QString &dst, const std::atomic<bool> *stop,
                                 const ExistingCheck &existing)
{
    const QByteArray d = native(dst);
    struct stat sst;
    FsError result;
    const int in = openSource(native(src), sst, result);
    if (in < 0)
        return result;
    const int out = openNew(d, result, &sst, &dst, &existing);
    if (out < 0) {
        ::close(in);
        return result;
    }
    result = copyData(in, out, stop);
    if (!result)
        takeTime(out, sst);
    ::close(in);
    if (::close(out) != 0 && !result)
        result = errorFromErrno(errno);
    // Half a copy under the copy's name would pass for the whole file.
    if (result)
        ::unlink(d.constData());
    return result;
}

std::unique_ptr<StagedCopy> RealFileSystem::stageCopy(const QString &src, const QString &folder, qint64 largest,
                                                      const std::atomic<bool> *stop, FsError *error)
{
    FsError failure;
    struct stat sst;
    const int in = openSource(native(src), sst, failure);
    int out = -1;
    QByteArray head;
    if (in >= 0 && sst.st_size > largest) {
        ::close(in);
    } else if (in >= 0 && sst.st_size <= smallStaged) {
        QByteArray bytes;
        const bool read = stop && stop->load(std::memory_order_relaxed) ? (failure = fsError(err::Interrupted), false)
                                                                        : readInto(in, sst.st_size, bytes, failure);
        ::close(in);
        if (error)
            *error = failure;
        if (read)
            return std::make_unique<MemoryStagedCopy>(std::move(bytes), sst);
        return nullptr;
    } else if (in >= 0) {
        QByteArray f = native(folder);
        if (f.isEmpty())
            f = ".";
        out = ::open(f.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
        failure = out < 0 ? errorFromErrno(errno) : copyData(in, out, stop);
        if (out >= 0 && !failure)
            takeTime(out, sst);
        // Its first bytes, from the page cache, tell the build whether it is a picture.
        char first[StagedCopy::headSize];
        const ssize_t n = failure ? -1 : ::pread(in, first, sizeof first, 0);
        if (n >= 0)
            head = QByteArray(first, qsizetype(n));
        ::close(in);
    }
    if (error)
        *error = failure;
    if (out >= 0 && !failure) {
        auto staged = std::make_unique<FdStagedCopy>(out, sst);
        staged->head = head;
        staged->headRead = !head.isNull();
        return staged;
    }
    if (out >= 0)
        ::close(out);
    return nullptr;
}

FsError RealFileSystem::placeCopy(StagedCopy &staged, const QString &, const QString &dst,
                                  const ExistingCheck &existing)
{
    const QByteArray d = native(dst);
    if (auto *m = dynamic_cast<MemoryStagedCopy *>(&staged)) {
        FsError result;
        const int out = openNew(d, result, &m->from(), &dst, &existing);
        if (out < 0)
            return result;
        result = writeAll(out, m->bytes().constData(), m->bytes().size());
        if (!result)
            takeTime(out, m->from());
        if (::close(out) != 0 && !result)
            result = errorFromErrno(errno);
        // Half a copy under the copy's name would pass for the whole file.
        if (result)
            ::unlink(d.constData());
        m->spend();
        return result;
    }
    auto &s = static_cast<FdStagedCopy &>(staged);
    if (s.fd() < 0)
        return errorFromErrno(EBADF);
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(s.fd());
    FsError failure = errorFromErrno(EEXIST);
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::linkat(AT_FDCWD, link.constData(), AT_FDCWD, d.constData(), AT_SYMLINK_FOLLOW) == 0) {
            failure = {};
            break;
        }
        const int e = errno;
        if (e == EEXIST) {
            if (makeRoom(d, failure, &s.from(), &dst, &existing))
                continue;
            break;
        }
        // No link to be had (another file system below the folder, none that links, no
        // /proc): the bytes are written out under the name instead.
        if (e == EXDEV || e == EPERM || e == EMLINK || e == ENOSYS || e == EOPNOTSUPP
            || (e == ENOENT && parentExists(d))) {
            failure = writeStaged(s, d, dst, existing);
            break;
        }
        failure = createError(e, d);
        break;
    }
    s.spend();
    return failure;
}

namespace {

// Whether `to` names the entry `from` only because its file system ignores letter case: the
// same folder, names that differ in case alone, and no entry of exactly the name `to`.
bool sameEntryInOtherCase(const QString &from, const QString &to)
{
    const qsizetype slash = from.lastIndexOf(u'/');
    if (slash != to.lastIndexOf(u'/') || from.left(slash + 1) != to.left(slash + 1)
        || from.toCaseFolded() != to.toCaseFolded())
        return false;
    const QByteArray folder = native(slash < 0 ? QStringLiteral(".") : from.left(slash + 1));
    const QByteArray name = native(to.mid(slash + 1));
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool listed = false;
    while (const struct dirent *d = ::readdir(dir))
        if (name == d->d_name) {
            listed = true;
            break;
        }
    ::closedir(dir);
    return !listed;
}

}  // namespace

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
    // (A file system in user space may not know RENAME_NOREPLACE, and say EINVAL; it may
    // also give one file other inode numbers under names of other case.)
    if ((e == EEXIST || e == EINVAL || e == ENOSYS) && ::stat(f.constData(), &fs) == 0
        && ::stat(t.constData(), &ts) == 0
        && ((fs.st_dev == ts.st_dev && fs.st_ino == ts.st_ino) || sameEntryInOtherCase(from, to))) {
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
    const QByteArray p = native(path);
    if (::mkdir(p.constData(), 0755) == 0)
        return {};
    struct stat st;
    if (errno == EEXIST && ::lstat(p.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(p.constData()) == 0
        && ::mkdir(p.constData(), 0755) == 0)
        return {};
    return createError(errno, p);
}

FsError RealFileSystem::removeEmptyDir(const QString &path)
{
    if (::rmdir(native(path).constData()) == 0)
        return {};
    return errorFromErrno(errno);
}

FsError RealFileSystem::setCurrent(const QString &path)
{
    if (::chdir(native(path).constData()) == 0)
        return {};
    if (errno == ENOENT || errno == ENOTDIR)
        return fsError(err::PathNotFound);
    return errorFromErrno(errno);
}

QString RealFileSystem::absolute(const QString &path) const
{
    if (path.startsWith(u'/'))
        return path;
    QStringView rest(path);
    while (rest.startsWith(u"./"))
        rest = rest.sliced(2);
    char buf[PATH_MAX];
    const QString current = ::getcwd(buf, sizeof buf) ? pathFromNative(buf, qsizetype(std::strlen(buf))) : homeFolder();
    return current + (current.endsWith(u'/') ? QString() : QStringLiteral("/")) + rest.toString();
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

namespace {

// What a stat tells of an entry.
EntryStatus statusOf(const struct stat &st)
{
    EntryStatus status;
    status.regular = S_ISREG(st.st_mode);
    status.folder = S_ISDIR(st.st_mode);
    status.writeProtected = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    status.names = quint64(st.st_nlink);
    status.size = qint64(st.st_size);
    status.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.id = {quint64(st.st_dev), quint64(st.st_ino)};
    return status;
}

}  // namespace

EntryStatus entryStatus(const QString &path, bool followLinks)
{
    struct stat st;
    const QByteArray p = native(path);
    if (path.isEmpty() || (followLinks ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0)
        return {};
    return statusOf(st);
}

bool fileHoldsBytes(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size == bytes.size();
    if (same) {
        // Read in pieces into a buffer of its own, so that a large file costs little memory.
        constexpr qsizetype piece = 1 << 16;
        std::unique_ptr<char[]> buf(new char[piece]);
        qsizetype at = 0;
        while (same && at < bytes.size()) {
            const ssize_t n = ::read(fd, buf.get(), size_t(std::min(piece, bytes.size() - at)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                same = false;
                break;
            }
            same = std::memcmp(buf.get(), bytes.constData() + at, size_t(n)) == 0;
            at += n;
        }
        char extra;
        same = same && ::read(fd, &extra, 1) == 0;
    }
    ::close(fd);
    return same;
}

EntryStatus RealFileSystem::status(const QString &path, bool followLinks) { return entryStatus(path, followLinks); }

bool RealFileSystem::mayWrite(const QString &path)
{
    return !path.isEmpty() && ::faccessat(AT_FDCWD, native(path).constData(), W_OK, AT_EACCESS) == 0;
}

bool RealFileSystem::holdsBytes(const QString &path, const QByteArray &bytes) { return fileHoldsBytes(path, bytes); }

bool RealFileSystem::readStart(const QString &path, qsizetype most, QByteArray &out)
{
    struct stat st;
    FsError failure;
    const int fd = openSource(native(path), st, failure);
    if (fd < 0)
        return false;
    out.resize(qsizetype(std::min<qint64>(most, qint64(st.st_size) + 1)));
    qsizetype at = 0;
    bool ok = true;
    while (at < out.size()) {
        const ssize_t n = ::read(fd, out.data() + at, size_t(out.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0;
        if (n <= 0)
            break;
        at += n;
    }
    ::close(fd);
    out.resize(at);
    return ok;
}

FsError RealFileSystem::writeWhole(const QString &path, const QByteArray &data)
{
    return replaceWhole(path, [&](int fd) { return writeAll(fd, data.constData(), data.size()); });
}

FsError RealFileSystem::copyWhole(const QString &source, const QString &path)
{
    struct stat st;
    const int in = openOwn(source, st);
    if (in < 0)
        return errno == ENOENT ? fsError(err::FileNotFound) : notRegular;
    const FsError failure = replaceWhole(path, [&](int fd) { return copyData(in, fd, nullptr); });
    ::close(in);
    return failure;
}

FsError RealFileSystem::readWhole(const QString &path, QByteArray &out, qint64 largest)
{
    struct stat st;
    const int fd = openOwn(path, st);
    if (fd < 0)
        return errno == ENOENT ? fsError(err::FileNotFound) : notRegular;
    FsError failure = st.st_size <= largest ? FsError{} : notRegular;
    if (!failure) {
        out.resize(qsizetype(st.st_size));
        qsizetype at = 0;
        while (!failure && at < out.size()) {
            const ssize_t n = ::read(fd, out.data() + at, size_t(out.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                failure = n < 0 ? errorFromErrno(errno) : fsError(err::PastEnd);
            at += n > 0 ? n : 0;
        }
    }
    ::close(fd);
    return failure;
}

FsError RealFileSystem::remove(const QString &path)
{
    const QByteArray p = native(path);
    if (::unlink(p.constData()) == 0)
        return {};
    if (errno == EISDIR && ::rmdir(p.constData()) == 0)
        return {};
    return errorFromErrno(errno);
}

void RealFileSystem::touch(const QString &path)
{
    ::utimensat(AT_FDCWD, native(path).constData(), nullptr, AT_SYMLINK_NOFOLLOW);
}

FsError RealFileSystem::listAll(const QString &folder,
                                const std::function<void(const QString &name, const EntryStatus &status)> &each)
{
    DIR *dir = ::opendir(native(folder).constData());
    if (!dir)
        return errno == ENOENT ? fsError(err::PathNotFound) : errorFromErrno(errno);
    while (const struct dirent *d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        struct stat st;
        EntryStatus status;
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            status = statusOf(st);
        each(pathFromNative(d->d_name, qsizetype(std::strlen(d->d_name))), status);
    }
    ::closedir(dir);
    return {};
}

}  // namespace gal
