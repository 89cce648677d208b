#include "generation/image_cache.h"

#include "platform/native_path.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gal {

namespace {

// Changes whenever the images made would differ, so that an older entry is not taken.
constexpr char cacheVersion[] = "web images 2";

QByteArray native(const QString &path) { return nativePath(path); }

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool copyAll(int in, int out)
{
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t r = ::read(in, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return false;
            if (r == 0)
                return true;
            if (!writeAll(out, buffer, r))
                return false;
        }
    }
}

// Creates the temporary file beside `path`, lets `fill` write it and renames it into place.
template <typename Fill> bool replaceWhole(const QString &path, Fill fill)
{
    const QByteArray final = native(path);
    const qsizetype slash = final.lastIndexOf('/');
    const QByteArray temporary = final.left(slash + 1) + '.' + final.mid(slash + 1) + ".part-"
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    bool ok = fill(fd);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), final.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

}  // namespace

bool writeWhole(const QString &path, const QByteArray &data)
{
    return replaceWhole(path, [&](int fd) { return writeAll(fd, data.constData(), data.size()); });
}

bool copyWhole(const QString &source, const QString &path)
{
    // A cache file is read as the regular file it must be: never through a link, never
    // waiting on a pipe or a device.
    const int in = ::open(native(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    const bool ok =
        ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && replaceWhole(path, [&](int fd) { return copyAll(in, fd); });
    ::close(in);
    return ok;
}

bool readWhole(const QString &path, QByteArray &out, qint64 largest)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= largest;
    if (ok) {
        out.resize(qsizetype(st.st_size));
        qsizetype at = 0;
        while (ok && at < out.size()) {
            const ssize_t n = ::read(fd, out.data() + at, size_t(out.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            at += n > 0 ? n : 0;
        }
    }
    ::close(fd);
    return ok;
}

QString ImageCache::folderFor(const QString &homeFolder)
{
    const QString xdg = pathFromNative(qgetenv("XDG_CACHE_HOME"));
    // A relative $XDG_CACHE_HOME is to be ignored.
    const QString base = xdg.startsWith(u'/') ? xdg : homeFolder + QStringLiteral("/.cache");
    return base + QStringLiteral("/galventorium/immagini");
}

QString ImageCache::path(const QByteArray &key, const char *suffix) const
{
    return m_folder + u'/' + QString::fromLatin1(key) + QLatin1String(suffix);
}

QByteArray ImageCache::keyOf(const struct stat &st) const
{
    if (m_folder.isEmpty() || !S_ISREG(st.st_mode))
        return QByteArray();
    const auto time = [](const struct timespec &t) {
        return QByteArray::number(qint64(t.tv_sec)) + '.' + QByteArray::number(qint64(t.tv_nsec));
    };
    const QByteArray identity = QByteArray(cacheVersion) + ' ' + QByteArray::number(quint64(st.st_dev)) + ' '
        + QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) + ' ' + time(st.st_mtim)
        + ' ' + time(st.st_ctim);
    return QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex();
}

QByteArray ImageCache::keyOf(const QString &path) const
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return QByteArray();
    return keyOf(st);
}

bool ImageCache::sameState(const struct stat &a, const struct stat &b)
{
    const auto same = [](const struct timespec &x, const struct timespec &y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && same(a.st_mtim, b.st_mtim)
        && same(a.st_ctim, b.st_ctim);
}

namespace {

// The bytes of an entry's file, if it is a regular file of that size (a link is not
// followed, a pipe not waited for) whose header gives those dimensions.
bool readImage(const QString &path, qint64 size, const webimages::Size &dimensions, QByteArray &bytes)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size && size > 0;
    if (ok) {
        const webimages::Header header = webimages::inspect(fd);
        ok = header.loader == webimages::Loader::Jpeg && header.stored == dimensions;
    }
    if (ok) {
        bytes.resize(size);
        qint64 done = 0;
        while (ok && done < size) {
            const ssize_t n = ::pread(fd, bytes.data() + done, size_t(size - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += n > 0 ? n : 0;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

void ImageCache::remove(const QByteArray &key) const
{
    // The entry first, then its images: a lookup meanwhile finds no entry or all of it.
    for (const char *suffix : {".txt", "-a.jpg", "-s.jpg", "-m.meta"}) {
        const QByteArray name = native(path(key, suffix));
        if (::unlink(name.constData()) != 0 && errno == EISDIR)
            ::rmdir(name.constData());  // an empty folder in its place
    }
}

bool ImageCache::lookup(const QByteArray &key, Entry &entry) const
{
    if (key.isEmpty())
        return false;
    const QString meta = path(key, ".txt");
    const int fd = ::open(native(meta).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT)
            remove(key);
        return false;
    }
    struct stat st;
    char text[200];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // Three sizes, then the bytes of the preview and of the screen image (0: none).
    const QList<QByteArray> numbers = QByteArray(text, n > 0 ? n : 0).trimmed().split(' ');
    qint64 v[8];
    bool ok = numbers.size() == 8;
    for (int i = 0; ok && i < 8; ++i) {
        v[i] = numbers[i].toLongLong(&ok);
        ok = ok && v[i] >= 0 && v[i] < (qint64(1) << 31);
    }
    webimages::Sizes &sizes = entry.sizes;
    if (ok) {
        sizes = {{int(v[0]), int(v[1])}, {int(v[2]), int(v[3])}, {int(v[4]), int(v[5])}};
        ok = !sizes.preview.isEmpty() && !sizes.original.isEmpty();
    }
    entry.preview.clear();
    entry.screen.clear();
    const bool withPreview = !sizes.previewIsCopy();
    const bool withScreen = !sizes.screen.isEmpty() && !sizes.screenIsPreview();
    ok = ok && (withPreview ? readImage(path(key, "-a.jpg"), v[6], sizes.preview, entry.preview) : v[6] == 0)
        && (withScreen ? readImage(path(key, "-s.jpg"), v[7], sizes.screen, entry.screen) : v[7] == 0);
    if (!ok) {
        remove(key);
        return false;
    }
    ::utimensat(AT_FDCWD, native(meta).constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    return true;
}

void ImageCache::store(const QByteArray &key, const webimages::Made &made) const
{
    if (key.isEmpty() || made.outcome != webimages::Made::Done || !QDir().mkpath(m_folder))
        return;
    if (!made.preview.isEmpty() && !writeWhole(path(key, "-a.jpg"), made.preview))
        return;
    if (!made.screen.isEmpty() && !writeWhole(path(key, "-s.jpg"), made.screen))
        return;
    const webimages::Sizes &s = made.sizes;
    QByteArray meta;
    for (const webimages::Size &size : {s.preview, s.screen, s.original})
        meta += QByteArray::number(size.width) + ' ' + QByteArray::number(size.height) + ' ';
    meta += QByteArray::number(made.preview.size()) + ' ' + QByteArray::number(made.screen.size()) + '\n';
    writeWhole(path(key, ".txt"), meta);
}

void ImageCache::prune(qint64 maxBytes) const
{
    if (m_folder.isEmpty())
        return;
    DIR *dir = ::opendir(native(m_folder).constData());
    if (!dir)
        return;
    struct Kept {
        qint64 bytes = 0;
        qint64 used = 0;  // the entry's time of last use, in nanoseconds
    };
    QHash<QByteArray, Kept> entries;
    qint64 total = 0;
    const time_t anHourAgo = ::time(nullptr) - 3600;
    while (struct dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        struct stat st;
        if (name.startsWith('.') || ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode)) {
            // What a build that was killed while it wrote left behind.
            if (name.contains(".part-") && ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && st.st_mtim.tv_sec < anHourAgo)
                ::unlinkat(::dirfd(dir), d->d_name, 0);
            continue;
        }
        if (name.size() < 40)
            continue;
        Kept &k = entries[name.left(40)];
        k.bytes += st.st_size;
        total += st.st_size;
        if (name.endsWith(".txt"))
            k.used = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    ::closedir(dir);
    if (total <= maxBytes)
        return;
    QList<std::pair<qint64, QByteArray>> byUse;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        byUse.append({it->used, it.key()});
    std::sort(byUse.begin(), byUse.end());
    // Down to nine tenths, so that the next builds do not prune again at once.
    for (const auto &[used, key] : std::as_const(byUse)) {
        if (total <= maxBytes / 10 * 9)
            break;
        remove(key);
        total -= entries.value(key).bytes;
    }
}

}  // namespace gal
