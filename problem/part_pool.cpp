#include "problem/part_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace morva::file_internal {

namespace {

// Kept threads waiting for a job. A job is offered to a number of them; those that wake
// while the offer is open each run it once, and closing the offer waits for them.
class Helpers {
public:
    Helpers() = default;
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) {
            t.join();
        }
    }

    // Offers job to up to count helpers, starting more while there are fewer.
    void Offer(unsigned count, const std::function<void()>& job) {
        {
            const std::lock_guard lock(mutex_);
            try {
                while (threads_.size() < count) {
                    threads_.emplace_back([this] { Serve(); });
                }
            } catch (const std::exception&) {
                // Out of threads, or of memory for one: fewer take the job.
            }
            job_ = &job;
            slots_ = std::min(count, static_cast<unsigned>(threads_.size()));
            ++generation_;
        }
        wake_.notify_all();
    }

    // Ends the offer; returns once every helper that took the job has finished it.
    void Close() {
        std::unique_lock lock(mutex_);
        slots_ = 0;
        done_.wait(lock, [this] { return active_ == 0; });
        job_ = nullptr;
    }

    std::mutex& InUse() { return inUse_; }

private:
    void Serve() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (generation_ != seen && slots_ > 0); });
            if (stop_) {
                return;
            }
            seen = generation_;
            --slots_;
            ++active_;
            const std::function<void()>& job = *job_;
            lock.unlock();
            job();
            lock.lock();
            if (--active_ == 0) {
                done_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void()>* job_ = nullptr;
    std::uint64_t generation_ = 0;
    unsigned slots_ = 0;
    unsigned active_ = 0;
    bool stop_ = false;
    std::mutex inUse_;
};

Helpers& KeptThreads() {
    static Helpers helpers;
    return helpers;
}

} // namespace

void RunParts(unsigned threads, unsigned parts, const std::function<void(unsigned)>& work,
              const std::function<void()>& callerFirst) {
    std::atomic<unsigned> next{0};
    const std::function<void()> take = [&] {
        for (unsigned k = next.fetch_add(1); k < parts; k = next.fetch_add(1)) {
            work(k);
        }
    };
    const auto alone = [&] {
        if (callerFirst) {
            callerFirst();
        }
        take();
    };
    if (threads < 2 || parts < 2) {
        alone();
        return;
    }
    Helpers& helpers = KeptThreads();
    const std::unique_lock inUse(helpers.InUse(), std::try_to_lock);
    if (!inUse.owns_lock()) {
        alone();
        return;
    }
    helpers.Offer(std::min(threads, parts) - 1, take);
    // Closed on every way out: the helpers must be done with take before this frame goes.
    struct CloseOnExit {
        Helpers& helpers;
        ~CloseOnExit() { helpers.Close(); }
    } const closeOnExit{helpers};
    if (callerFirst) {
        callerFirst();
    }
    take();
}

} // namespace morva::file_internal
