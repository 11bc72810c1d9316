/*
 * Hands each part to a thread, the caller's included, and lets an exception out only once every
 * part has ended.
 */
#include "data/parallel.h"

#include <QThread>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Parallel {

int cores() { return std::max(1, QThread::idealThreadCount()); }

void run(int parts, const std::function<void(int part, const std::atomic<bool>& failed)>& work) {
    std::atomic<bool> failed = false;
    std::exception_ptr first;
    std::mutex firstLock;
    // An exception leaving a thread's function would end the process, so each is caught here;
    // those after the first are dropped.
    const auto guarded = [&](int part) {
        try {
            work(part, failed);
        } catch (...) {
            const std::lock_guard lock(firstLock);
            if (!first) first = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::jthread> threads;
    threads.reserve(parts > 1 ? parts - 1 : 0);
    for (int part = 1; part < parts; ++part) threads.emplace_back(guarded, part);
    if (parts > 0) guarded(0);
    // Must precede the read of `first`, which takes no lock.
    threads.clear();  // joins
    if (first) std::rethrow_exception(first);
}

}  // namespace Parallel
