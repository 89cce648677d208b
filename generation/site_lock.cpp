/*
 * Locks a build's output folder through a hidden file and clears temporary files out of it. The
 * constructor ends with the lock held, with `m_taken` set, or with neither when the file cannot be
 * opened or locked for another reason; closing the descriptor releases the lock. removeLeftovers()
 * relies on the lock being held, since it knows files by name only and would also delete those of
 * a running build.
 */
#include "generation/site_lock.h"

#include "platform/native_path.h"

#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gal {

SiteLock::SiteLock(const QString &folder)
{
    const QByteArray path = nativePath(folder + fileName());
    // O_NONBLOCK keeps a FIFO of that name from hanging the open, and O_CLOEXEC keeps a program
    // started from here from holding the lock on.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    // flock needs no write access, so a file that can only be read still serves.
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_fd < 0)
        return;
    int status;
    do
        status = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (status != 0 && errno == EINTR);
    if (status != 0) {
        // Read before close(), which may change errno.
        m_taken = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
    }
}

SiteLock::~SiteLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

void removeIn(const QByteArray &folder, bool withAlbums)
{
    // ".index.htm.3.tmp" matches; the lock file's own name does not, so it stays.
    static const QRegularExpression leftover(QStringLiteral("^\\..+(\\.[0-9a-z]+\\.tmp|\\.part-[0-9a-f]+)$"));
    static const QRegularExpression album(QStringLiteral("^dir_[0-9]{4}$"), QRegularExpression::CaseInsensitiveOption);
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return;
    QList<QByteArray> albums;
    while (const struct dirent *d = ::readdir(dir)) {
        const QString name = pathFromNative(QByteArray(d->d_name));
        struct stat st;
        // Links are not followed: one is neither a regular file nor a folder here, so it is left
        // alone.
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode) && leftover.match(name).hasMatch())
            ::unlinkat(::dirfd(dir), d->d_name, 0);
        else if (withAlbums && S_ISDIR(st.st_mode) && album.match(name).hasMatch())
            albums.append(folder + d->d_name + '/');
    }
    ::closedir(dir);
    // `false` ends the descent one level down.
    for (const QByteArray &a : std::as_const(albums))
        removeIn(a, false);
}

}  // namespace

void removeLeftovers(const QString &folder) { removeIn(nativePath(folder), true); }

}  // namespace gal
