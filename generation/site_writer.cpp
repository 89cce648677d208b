#include "generation/site_writer.h"

#include <algorithm>
#include <atomic>

namespace gal {

namespace {
std::atomic<int> buildThreadCount = 2;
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
        task->lane = &to;
        Lane *wake = nullptr;
        Lane *wakeLast = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back(task);
            to.queue.push_back(task);
            if (to.waiting && to.queue.size() >= wakeBatch)
                wake = &to;
            if (m_lastLane && m_lastLane != &to && m_lastLane->waiting && !m_lastLane->queue.empty())
                wakeLast = m_lastLane;
            m_lastLane = &to;
        }
        if (wake)
            wake->wake.notify_one();
        if (wakeLast)
            wakeLast->wake.notify_one();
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
            if (Lane *lane = m_pending.front()->lane)
                lane->wake.notify_one();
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
        lane.waiting = true;
        // Woken for a few writes, by a build waiting for one, or at the end.
        lane.wake.wait(lock, [&] { return m_ending || !lane.queue.empty(); });
        lane.waiting = false;
        if (lane.queue.empty())
            return;
        TaskPtr task = lane.queue.front();
        lane.queue.pop_front();
        lock.unlock();
        task->work();
        lock.lock();
        task->finished = true;
        // What the work holds is let go on the build's thread, which made it: memory goes
        // back where it came from.
        task.reset();
        m_finished.notify_all();
    }
}

}  // namespace gal
