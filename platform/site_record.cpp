#include "platform/site_record.h"

#include "platform/file_system.h"

#include "platform/native_path.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gal {

namespace {

constexpr char header[] = "galventorium sito 1";

qint64 changeTime(const struct stat &st) { return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

bool readAt(int fd, char *buffer, qint64 length, qint64 at)
{
    while (length > 0) {
        const ssize_t n = ::pread(fd, buffer, size_t(length), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        length -= n;
        at += n;
    }
    return true;
}

// Compares the file open at fd with bytes that `next` hands out piece by piece.
bool sameBytes(int fd, qint64 size, const std::function<qint64(char *, qint64, qint64)> &next)
{
    constexpr qint64 chunk = 1 << 18;
    QByteArray a(chunk, Qt::Uninitialized), b(chunk, Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        const qint64 n = std::min(chunk, size - at);
        if (!readAt(fd, a.data(), n, at) || next(b.data(), n, at) != n
            || std::memcmp(a.constData(), b.constData(), size_t(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

}  // namespace

QString keptName(const QString &path, int attempt)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype split = dot > slash + 1 ? dot : path.size();
    const QString mark =
        attempt <= 1 ? QStringLiteral(" (utente)") : QStringLiteral(" (utente ") + QString::number(attempt) + u')';
    return path.left(split) + mark + path.mid(split);
}

SiteRecord::~SiteRecord()
{
    std::lock_guard lock(m_mutex);
    closeJournal();
}

bool SiteRecord::writeLines(int fd, const QByteArray &lines)
{
    return ::write(fd, lines.constData(), size_t(lines.size())) == lines.size();
}

void SiteRecord::flushJournal(std::unique_lock<ShortLock> &lock)
{
    // The journal's lock is taken before the record's is let go: the lines that threads
    // add one after the other reach the file in that order.
    std::lock_guard journal(m_journalMutex);
    const QByteArray lines = std::exchange(m_pending, QByteArray());
    m_pendingLines = 0;
    m_flushedAt = std::chrono::steady_clock::now();
    const int fd = m_journal;
    lock.unlock();
    if (fd >= 0 && !lines.isEmpty() && !writeLines(fd, lines))
        m_journalFailed = true;
}

void SiteRecord::closeJournal()
{
    std::lock_guard journal(m_journalMutex);  // after a write under way
    if (m_journal >= 0 && !m_journalFailed && !m_pending.isEmpty())
        writeLines(m_journal, m_pending);
    m_pending.clear();
    m_pendingLines = 0;
    if (m_journal >= 0)
        ::close(m_journal);
    m_journal = -1;
    m_journalFailed = false;
}

// A name with a line break in it would read as two lines: it is left out of the record.
void SiteRecord::appendLine(QByteArray &text, const QString &key, const Entry &e)
{
    const QByteArray name = nativePath(key);
    if (name.contains('\n'))
        return;
    char number[24];
    text += e.webImage ? "w " : "f ";
    text.append(number, std::to_chars(number, number + sizeof number, e.size).ptr - number);
    text += ' ';
    text.append(number, std::to_chars(number, number + sizeof number, e.time).ptr - number);
    text += ' ';
    text += name;
    text += '\n';
}

void SiteRecord::load(const QString &folder)
{
    std::lock_guard lock(m_mutex);
    closeJournal();
    m_folder = folder;
    m_entries.clear();
    m_thisBuild.clear();
    m_folded.clear();
    m_foldedMade = false;
    const QByteArray path = nativePath(folder + fileName());
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st;
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (qint64(1) << 30)) {
        text.resize(st.st_size);
        if (!readAt(fd, text.data(), st.st_size, 0))
            text.clear();
    }
    ::close(fd);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != header)
        return;
    // A line: the kind (w: web image, f: any other file), the size, the time of the last
    // change in nanoseconds and the path below the folder, in the bytes of the file system.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype a = line.indexOf(' '), b = line.indexOf(' ', a + 1), c = line.indexOf(' ', b + 1);
        if (a != 1 || b < 0 || c < 0 || c + 1 >= line.size())
            continue;
        bool sizeOk = false, timeOk = false;
        Entry e;
        e.webImage = line.at(0) == 'w';
        e.size = line.mid(a + 1, b - a - 1).toLongLong(&sizeOk);
        e.time = line.mid(b + 1, c - b - 1).toLongLong(&timeOk);
        if (sizeOk && timeOk) {
            const QString key = pathFromNative(line.mid(c + 1));
            m_entries.insert(key, e);
        }
    }
}

QString SiteRecord::relative(const QString &path) const
{
    if (!path.startsWith(m_folder) || path.size() == m_folder.size())
        return QString();
    return path.mid(m_folder.size());
}

bool SiteRecord::heldAsItIs(const QString &key, const struct stat &st) const
{
    const auto found = m_entries.constFind(key);
    return found != m_entries.constEnd() && found->size == st.st_size && found->time == changeTime(st);
}

// On a file system without letter case the file found under a name is the one the record
// holds under that name in another case: the same size and time to the nanosecond tell it.
bool SiteRecord::heldInAnyCase(const QString &key, const struct stat &st) const
{
    if (heldAsItIs(key, st))
        return true;
    // Made at the first question, and kept up from then on.
    if (!m_foldedMade) {
        for (auto i = m_entries.constBegin(); i != m_entries.constEnd(); ++i)
            m_folded.insert(i.key().toCaseFolded(), i.key());
        m_foldedMade = true;
    }
    const QStringList keys = m_folded.values(key.toCaseFolded());
    for (const QString &other : keys)
        if (heldAsItIs(other, st))
            return true;
    return false;
}

SiteRecord::OwnBytes SiteRecord::sameAs(const QByteArray &bytes)
{
    return [bytes](int fd, qint64 size) {
        return size == bytes.size() && sameBytes(fd, size, [&](char *to, qint64 n, qint64 at) {
                   std::memcpy(to, bytes.constData() + at, size_t(n));
                   return n;
               });
    };
}

SiteRecord::OwnBytes SiteRecord::sameAsFile(const QString &path)
{
    return [path](int fd, qint64 size) {
        const int other = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (other < 0)
            return false;
        struct stat st;
        const bool same = ::fstat(other, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size
            && sameBytes(fd, size, [&](char *to, qint64 n, qint64 at) { return readAt(other, to, n, at) ? n : 0; });
        ::close(other);
        return same;
    };
}

FsError SiteRecord::makeWay(const QString &path, const OwnBytes &own)
{
    const QByteArray p = nativePath(path);
    struct stat st;
    // Only a regular file is anyone's bytes: a link gives way, a folder or a device refuses.
    if (::lstat(p.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return fsError(err::PathFileAccess);
    {
        std::lock_guard lock(m_mutex);
        if (heldInAnyCase(relative(path), st))
            return {};
    }
    if (own) {
        const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            struct stat now;
            const bool ours = ::fstat(fd, &now) == 0 && now.st_ino == st.st_ino && own(fd, now.st_size);
            ::close(fd);
            if (ours)
                return {};
        }
    }
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString aside = keptName(path, attempt);
        if (::renameat2(AT_FDCWD, p.constData(), AT_FDCWD, nativePath(aside).constData(), RENAME_NOREPLACE) == 0) {
            std::lock_guard lock(m_mutex);
            m_kept.append(aside);
            return {};
        }
        if (errno == ENOENT)
            return {};  // gone meanwhile
        if (errno != EEXIST)
            return errorFromErrno(errno);
    }
    return errorFromErrno(EEXIST);
}

void SiteRecord::wrote(const QString &path, bool webImage)
{
    struct stat st;
    if (::lstat(nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // The folder stays during a build: the name and its line are made before the lock.
    const QString key = relative(path);
    if (key.isEmpty())
        return;
    const Entry e{qint64(st.st_size), changeTime(st), webImage};
    QByteArray added;
    appendLine(added, key, e);
    std::unique_lock lock(m_mutex);
    // A file that a rebuild left as it was is recorded already: the record stays as it is.
    if (const auto held = m_entries.constFind(key);
        held != m_entries.constEnd() && held->size == e.size && held->time == e.time && held->webImage == e.webImage)
        return;
    if (m_foldedMade && !m_entries.contains(key))
        m_folded.insert(key.toCaseFolded(), key);
    m_entries.insert(key, e);
    m_thisBuild.insert(key);
    if (added.isEmpty())
        return;
    // A journal that refused lines is given up; the next line makes the record's file anew,
    // with every name written so far.
    if (m_journalFailed)
        closeJournal();
    // The first line of a build goes into a file of the record made anew, which the
    // following lines are added to.
    if (m_journal < 0 && rewrite())
        m_journal = ::open(nativePath(m_folder + fileName()).constData(),
                           O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_journal < 0)
        return;
    m_pending += added;
    // Added a few lines at a time: a killed build loses at most the last of them, whose
    // files the next build still knows as the program's where their bytes are the ones
    // it writes (makeWay).
    if (++m_pendingLines >= journalLines || std::chrono::steady_clock::now() - m_flushedAt >= journalDelay)
        flushJournal(lock);
}

void SiteRecord::forget(const QString &path)
{
    std::lock_guard lock(m_mutex);
    const QString key = relative(path);
    if (key.isEmpty() || !m_entries.remove(key))
        return;
    m_thisBuild.remove(key);
    if (m_foldedMade)
        m_folded.remove(key.toCaseFolded(), key);
}

bool SiteRecord::save()
{
    std::lock_guard lock(m_mutex);
    closeJournal();
    return rewrite();
}

// The record's file written anew, under a temporary name renamed into place: another name
// of the old file (a backup made with cp -al) keeps its bytes.
bool SiteRecord::rewrite()
{
    // In the order of the names, so that the same record is the same file; a site of many
    // small files has tens of thousands of them, sorted and written here without a copy.
    // Each row holds the first letters of its name ("dir_0001/img_001"), which settle
    // nearly every comparison without a look at the name itself, far away in memory.
    struct Row {
        std::array<quint64, 4> head{};  // code units 0-15, four to a word, the first highest
        const QString *key;
        const Entry *entry;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(m_entries.size()));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        Row row{{}, &it.key(), &it.value()};
        const qsizetype units = std::min<qsizetype>(row.key->size(), 16);
        for (qsizetype i = 0; i < units; ++i)
            row.head[size_t(i / 4)] |= quint64(row.key->at(i).unicode()) << (48 - 16 * (i % 4));
        rows.push_back(row);
    }
    // Names that differ in their first letters are in the order of those (a shorter name has
    // zeros after its end, and comes first); the others are compared whole.
    std::sort(rows.begin(), rows.end(),
              [](const Row &a, const Row &b) { return a.head != b.head ? a.head < b.head : *a.key < *b.key; });
    QByteArray text;
    text.reserve(qsizetype(sizeof header) + qsizetype(rows.size()) * 64);
    text += header;
    text += '\n';
    for (const auto &[head, key, entry] : rows) {
        // Only what is still there as the program left it; what this build wrote was
        // looked at as it was written.
        struct stat st;
        if (!m_thisBuild.contains(*key)
            && (::lstat(nativePath(m_folder + *key).constData(), &st) != 0 || !S_ISREG(st.st_mode)
                || !heldAsItIs(*key, st)))
            continue;
        appendLine(text, *key, *entry);
    }
    const QByteArray final = nativePath(m_folder + fileName());
    // A record that holds these lines already is left as it is, as the site's other files.
    if (fileHoldsBytes(m_folder + fileName(), text))
        return true;
    // A name of its own: a file found at a fixed name (another name of a backup's file)
    // would be written through.
    const QByteArray temporary = final + ".part-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), final.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

bool SiteRecord::holdsWebImage(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(relative(path));
    return found != m_entries.constEnd() && found->webImage;
}

QStringList SiteRecord::keptAside() const
{
    std::lock_guard lock(m_mutex);
    return m_kept;
}

}  // namespace gal
