#pragma once

#include <pthread.h>

namespace gal {

// A lock around a few lookups in memory that several threads take for every file: a thread
// that finds it taken tries again for a moment before it sleeps, since the holder lets go
// within that moment, and putting a thread to sleep and waking it again costs many times the
// lookups it waits for. What waits for the disk is not done while holding it, but for a rare
// write (a spinning thread sleeps after that moment all the same).
// For std::lock_guard and std::unique_lock.
class ShortLock {
public:
    ShortLock()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~ShortLock() { pthread_mutex_destroy(&m_mutex); }
    ShortLock(const ShortLock &) = delete;
    ShortLock &operator=(const ShortLock &) = delete;

    void lock()
    {
        for (int round = 0; round < spinRounds; ++round) {
            if (pthread_mutex_trylock(&m_mutex) == 0)
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        pthread_mutex_lock(&m_mutex);
    }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    static constexpr int spinRounds = 200;
    pthread_mutex_t m_mutex;
};

}  // namespace gal
