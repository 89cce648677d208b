#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gal {

// The files of a build that are made whole in memory (the picture pages, the menus), written
// on threads of their own while the build goes on with the next files: a site of small files
// is mostly files to create, and the file system creates them side by side in different
// folders.
//
// Each write goes by a lane (the album folder it writes into): the writes of one lane are
// made one after the other in the order given, so that a page written again lands after
// its first version. What each write came to is seen to on the build's thread, in the
// order the writes were given, by collect() and drain(): a failure is told where the build
// would have told it, before anything the build tells later, once it has drained the writes
// before. With no threads every write is made at once, on the caller's thread.
class SiteWriter {
public:
    // `work` runs on a thread of the lane; `done` on the caller's, after it.
    using Work = std::function<void()>;
    using Done = std::function<void()>;

    explicit SiteWriter(int threads);
    // Makes the writes still to come and joins the threads; their `done` is not run.
    ~SiteWriter();
    SiteWriter(const SiteWriter &) = delete;
    SiteWriter &operator=(const SiteWriter &) = delete;

    // The threads of the builds that start from now on (2 unless set; 0: no threads).
    static void setBuildThreads(int count);
    static int buildThreads();
    static constexpr int maxThreads = 8;
    // Writes given and not yet seen to, at most: a build that is ahead waits for the oldest.
    static constexpr size_t maxPending = 256;
    // A thread that waits is woken for a few writes at once, or once the build has gone on
    // to another lane: a wake-up costs about what a small write does.
    static constexpr size_t wakeBatch = 16;

    void write(int lane, Work work, Done done);
    // Sees to the writes that have ended, up to the first that has not.
    void collect();
    // Waits for every write given so far, and sees to them all.
    void drain();

private:
    struct Lane;
    struct Task {
        Work work;
        Done done;
        Lane *lane = nullptr;
        bool finished = false;
    };
    using TaskPtr = std::shared_ptr<Task>;
    struct Lane {
        std::deque<TaskPtr> queue;
        std::condition_variable wake;
        bool waiting = false;  // its thread sleeps
    };

    void run(Lane &lane);
    // Runs the `done` of the oldest write once it has ended; false when none is there, or
    // when it has not ended and `wait` is false.
    bool seeToOldest(bool wait);

    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::vector<std::thread> m_threads;
    std::deque<TaskPtr> m_pending;  // in the order given
    Lane *m_lastLane = nullptr;  // the lane written to last
    bool m_ending = false;
    bool m_seeing = false;  // a `done` runs: a drain from it waits for nothing
};

}  // namespace gal
