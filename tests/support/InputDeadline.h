#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// A time limit on each input of a fuzz run: a watchdog thread ends the test program with a message
// naming the input when one takes longer, so that a hang fails within seconds and never stalls CI.
// Cheap enough to arm for every one of thousands of inputs.
class InputDeadline
{
public:
    explicit InputDeadline (std::chrono::milliseconds limitToKeep) :
        limit (limitToKeep), watchdog ([this]
                                       { watch(); })
    {
    }

    ~InputDeadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        changed.notify_one();
        watchdog.join();
    }

    // Starts the clock for the named input.
    void arm (std::string inputName)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            name = std::move (inputName);
            deadline = std::chrono::steady_clock::now() + limit;
            armed = true;
        }
        changed.notify_one();
    }

    void disarm()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        armed = false;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (! finished)
        {
            if (! armed)
            {
                changed.wait (lock);
                continue;
            }

            if (changed.wait_until (lock, deadline) == std::cv_status::timeout && armed && std::chrono::steady_clock::now() >= deadline)
            {
                std::fprintf (stderr, "%s took longer than %lld ms: treated as a hang\n", name.c_str(), (long long) limit.count());
                std::fflush (stderr);
                std::abort();
            }
        }
    }

    const std::chrono::milliseconds limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    std::chrono::steady_clock::time_point deadline;
    bool armed = false, finished = false;
    std::thread watchdog;
};
