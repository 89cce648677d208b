#include "pending_copy.h"

#include "listed_files.h"

#include <chrono>

namespace gal {

namespace {

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

PendingCopy::~PendingCopy()
{
    if (!m_thread.joinable())
        return;
    waitUntil([](State s) { return s != Requested; });
    m_state.store(Ending, std::memory_order_release);
    m_state.notify_one();
    m_thread.join();
}

void PendingCopy::start(const QString &source, const QString &destination)
{
    m_source = source;
    m_destination = destination;
    m_state.store(Requested, std::memory_order_release);
    if (m_thread.joinable())
        m_state.notify_one();
    else
        m_thread = std::thread([this] { run(); });
}

FsError PendingCopy::result()
{
    waitUntil([](State s) { return s == Done; });
    m_state.store(Idle, std::memory_order_relaxed);
    return m_result;
}

void PendingCopy::run()
{
    while (waitUntil([](State s) { return s == Requested || s == Ending; }) == Requested) {
        m_result = m_listed.copy(m_fs, m_source, m_destination);
        m_state.store(Done, std::memory_order_release);
        m_state.notify_one();
    }
}

PendingCopy::State PendingCopy::waitUntil(bool (*wanted)(State))
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point spinUntil = Clock::now() + std::chrono::milliseconds(1);
    for (int round = 0;; ++round) {
        const int s = m_state.load(std::memory_order_acquire);
        if (wanted(State(s)))
            return State(s);
        if (round % 64 == 63 && Clock::now() >= spinUntil) {
            m_state.wait(s, std::memory_order_acquire);
        } else {
            relax();
        }
    }
}

}  // namespace gal
