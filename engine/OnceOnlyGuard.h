#pragma once

#include <atomic>
#include <mutex>

// Runs a job once per guard, on the thread of the first caller; callers that arrive meanwhile wait
// for it to finish, later callers return at once without locking. When the job throws, the guard
// stays open and the next call runs the job again. (libstdc++'s std::call_once can leave later
// callers hanging after a throwing first call, so it is not used.)
class OnceOnlyGuard
{
public:
    template <typename Job>
    void run (Job&& job)
    {
        if (done.load (std::memory_order_acquire))
            return;

        const std::lock_guard<std::mutex> lock (mutex);

        if (done.load (std::memory_order_relaxed))
            return;

        job();
        done.store (true, std::memory_order_release);
    }

    bool isDone() const noexcept { return done.load (std::memory_order_acquire); }

private:
    std::mutex mutex;
    std::atomic<bool> done { false };
};
