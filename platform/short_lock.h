#pragma once

#include <mutex>

namespace gal {

// One round of a thread that waits for another without sleeping: tells the processor so.
inline void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A lock around a few lookups in memory that several threads take for every file: a thread
// that finds it taken tries again for a moment before it sleeps, since the holder lets go
// within that moment, and putting a thread to sleep and waking it again costs many times the
// lookups it waits for. What waits for the disk is not done while holding it, but for a rare
// write (a spinning thread sleeps after that moment all the same).
// For std::lock_guard and std::unique_lock.
class ShortLock {
public:
    void lock()
    {
        for (int round = 0; round < spinRounds; ++round) {
            if (m_mutex.try_lock())
                return;
            spinPause();
        }
        m_mutex.lock();
    }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    static constexpr int spinRounds = 200;
    std::mutex m_mutex;
};

}  // namespace gal
