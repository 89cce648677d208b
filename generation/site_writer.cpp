#include "generation/site_writer.h"

#include <algorithm>
#include <atomic>

namespace gal {

namespace {
std::atomic<int> buildThreadCount = 4;
}

void SiteWriter::setBuildThreads(int count) { buildThreadCount = std::clamp(count, 0, maxThreads); }

int SiteWriter::buildThreads() { return buildThreadCount; }

SiteWriter::SiteWriter(int threads)
{
    const int count = std::clamp(threads, 0, maxThreads);
    for (int i = 0; i < count; ++i)
        m_lanes.push_back(std::make_unique<Lane>());
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this, lane = m_lanes[i].get()] { run(*lane); });
}

SiteWriter::~SiteWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    for (const std::unique_ptr<Lane> &lane : m_lanes)
        lane->wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void SiteWriter::write(int lane, Work work, Done done)
{
    auto task = std::make_shared<Task>();
    task->done = std::move(done);
    if (m_lanes.empty()) {
        work();
        task->finished = true;
        std::lock_guard lock(m_mutex);
        m_pending.push_back(task);
    } else {
        task->work = std::move(work);
        Lane &to = *m_lanes[size_t(std::max(lane, 0)) % m_lanes.size()];
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back(task);
            to.queue.push_back(task);
        }
        to.wake.notify_one();
    }
    collect();
    // A build far ahead of its writes waits for the oldest: what waits is held in memory.
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.size() <= maxPending)
                break;
        }
        if (!seeToOldest(true))
            break;
    }
}

void SiteWriter::collect()
{
    while (seeToOldest(false)) {
    }
}

void SiteWriter::drain()
{
    while (seeToOldest(true)) {
    }
}

bool SiteWriter::seeToOldest(bool wait)
{
    TaskPtr task;
    {
        std::unique_lock lock(m_mutex);
        // A `done` that tells of a failure drains first; the writes after it are its
        // caller's to see to, in their order.
        if (m_seeing || m_pending.empty())
            return false;
        if (!m_pending.front()->finished) {
            if (!wait)
                return false;
            m_finished.wait(lock, [&] { return m_pending.front()->finished; });
        }
        task = m_pending.front();
        m_pending.pop_front();
        m_seeing = true;
    }
    if (task->done)
        task->done();
    std::lock_guard lock(m_mutex);
    m_seeing = false;
    return true;
}

void SiteWriter::run(Lane &lane)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        lane.wake.wait(lock, [&] { return m_ending || !lane.queue.empty(); });
        if (lane.queue.empty())
            return;
        TaskPtr task = lane.queue.front();
        lane.queue.pop_front();
        lock.unlock();
        task->work();
        task->work = nullptr;
        lock.lock();
        task->finished = true;
        m_finished.notify_all();
    }
}

}  // namespace gal
