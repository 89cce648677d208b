#include "site_lock.h"

#include "native_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace gal {

SiteLock::SiteLock(const QString &folder)
{
    const QByteArray path = nativePath(folder + fileName());
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_fd < 0)
        return;
    int status;
    do
        status = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (status != 0 && errno == EINTR);
    if (status != 0) {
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

}  // namespace gal
