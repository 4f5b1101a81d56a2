#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace gravlow::test
{
/** Aborts the test process with a message when a step does not finish within its deadline: a
    hang fails clearly instead of running into the test time-out. */
class Watchdog
{
public:
    Watchdog (const char* what, int seconds)
        : thread ([this, what, seconds] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "Watchdog: %s did not finish within %d s\n", what, seconds);
                  std::abort();
              }
          })
    {}

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};
} // namespace gravlow::test
