/*
 * Takes a signal out of its handler and into the event loop: the handler writes a byte to a socket
 * pair, and a notifier at the other end calls the quit function as ordinary code. The sockets and
 * the previous handlers are globals, so only one object may be alive at a time.
 */
#include "app/quit_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace gal {

namespace {

int g_wakeFds[2] = {-1, -1};
struct sigaction g_previous[2];
constexpr int handled[2] = {SIGTERM, SIGINT};

void onSignal(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full socket already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(g_wakeFds[0], &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : m_quit(std::move(quit))
{
    // On failure m_notifier stays null, the signals keep their earlier handling and the destructor
    // has nothing to undo.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_wakeFds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_wakeFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::wake);
    for (int i = 0; i < 2; ++i) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(handled[i], &action, &g_previous[i]);
    }
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The old handlers return before the sockets close, so onSignal never writes to a closed
    // descriptor.
    for (int i = 0; i < 2; ++i)
        ::sigaction(handled[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_wakeFds[0]);
    ::close(g_wakeFds[1]);
    g_wakeFds[0] = g_wakeFds[1] = -1;
}

void QuitSignals::wake()
{
    char bytes[64];
    // Empties the socket, which does not block, so several signals waiting together cause one
    // quit.
    while (::read(g_wakeFds[1], bytes, sizeof bytes) > 0) {
    }
    m_quit();
}

}  // namespace gal
