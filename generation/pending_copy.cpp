#include "pending_copy.h"

#include "listed_files.h"

namespace gal {

namespace {

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

using Clock = std::chrono::steady_clock;

}  // namespace

PendingCopy::~PendingCopy()
{
    if (!m_thread.joinable())
        return;
    m_stop.store(true, std::memory_order_relaxed);
    waitDone(Clock::time_point::max());
    m_state.store(Ending, std::memory_order_release);
    m_state.notify_one();
    m_thread.join();
}

void PendingCopy::start(const QString &source, const QString &destination)
{
    m_source = source;
    m_destination = destination;
    m_stop.store(false, std::memory_order_relaxed);
    m_state.store(Requested, std::memory_order_release);
    if (m_thread.joinable())
        m_state.notify_one();
    else
        m_thread = std::thread([this] { run(); });
}

FsError PendingCopy::result(const std::function<bool()> &between)
{
    while (!waitDone(Clock::now() + std::chrono::milliseconds(sliceMs))) {
        if (!between()) {
            m_stop.store(true, std::memory_order_relaxed);
            waitDone(Clock::time_point::max());
            break;
        }
    }
    m_state.store(Idle, std::memory_order_relaxed);
    return m_result;
}

void PendingCopy::run()
{
    while (waitForWork() == Requested) {
        m_result = m_listed.copy(m_fs, m_source, m_destination, &m_stop);
        {
            // Under the lock, so that a waiter between its test and its sleep cannot miss it.
            std::lock_guard lock(m_mutex);
            m_state.store(Done, std::memory_order_release);
        }
        m_done.notify_one();
    }
}

bool PendingCopy::waitDone(Clock::time_point deadline)
{
    auto done = [this] { return m_state.load(std::memory_order_acquire) != Requested; };
    // A small copy is over within a millisecond: waking a sleeping thread would cost
    // about as much as writing a small page, so the waiter spins that long first.
    const Clock::time_point spinUntil = std::min(deadline, Clock::now() + std::chrono::milliseconds(1));
    for (int round = 0;; ++round) {
        if (done())
            return true;
        if (round % 64 == 63 && Clock::now() >= spinUntil)
            break;
        relax();
    }
    std::unique_lock lock(m_mutex);
    if (deadline == Clock::time_point::max()) {
        m_done.wait(lock, done);
        return true;
    }
    return m_done.wait_until(lock, deadline, done);
}

PendingCopy::State PendingCopy::waitForWork()
{
    // The next copy is asked for as soon as the current file's page is written, mostly
    // well within the millisecond the worker spins.
    const Clock::time_point spinUntil = Clock::now() + std::chrono::milliseconds(1);
    for (int round = 0;; ++round) {
        const int s = m_state.load(std::memory_order_acquire);
        if (s == Requested || s == Ending)
            return State(s);
        if (round % 64 == 63 && Clock::now() >= spinUntil)
            m_state.wait(s, std::memory_order_acquire);
        else
            relax();
    }
}

}  // namespace gal
