#pragma once

#include <atomic>
#include <functional>

// Work split into independent parts, run on threads of their own with the calling thread
// taking part.
namespace Parallel {

// The cores this process may run on.
int cores();

// One part's value on cache lines of its own, so that parts writing theirs at once do not
// slow each other down.
template <typename T>
struct alignas(64) TOwnLines {
    T value;
};

// Runs work(part, failed) for each part in [0, parts), part 0 on the calling thread, and
// returns when every part has ended. The first part to throw sets `failed`, which the
// others may watch to end early; its exception is rethrown here.
void run(int parts, const std::function<void(int part, const std::atomic<bool>& failed)>& work);

}  // namespace Parallel
