/*
 * Holds one process-wide hook that check() consults.
 */
#include "faults.h"

#include <atomic>

namespace StorageFaults {

namespace {
std::atomic<Hook> installed{nullptr};
}

void setHook(Hook hook) { installed.store(hook); }

int check(Call call, const QString &path)
{
    // Loaded once, so a concurrent setHook(nullptr) cannot null it before the call.
    const Hook hook = installed.load(std::memory_order_relaxed);
    return hook ? hook(call, path) : 0;
}

} // namespace StorageFaults
