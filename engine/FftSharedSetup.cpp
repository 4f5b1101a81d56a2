#include "engine/Fft.h"

#include <map>
#include <mutex>
#include <tuple>

// One setup per size, kind and set of passes for the whole process: every convolver of every
// instance transforms with the same twiddle tables. The cache holds weak references only, so a
// setup goes with the last convolver that uses it.

namespace
{
using SetupKey = std::tuple<int32_t, int32_t, FftKernels>;

struct SetupCache
{
    std::mutex lock;
    std::map<SetupKey, std::weak_ptr<const FftSetup>> setups;
};

SetupCache& setupCache()
{
    static SetupCache cache;
    return cache;
}
} // namespace

FftSharedSetup fftSharedSetup (int32_t N, int32_t kind, FftKernels kernels)
{
    auto& cache = setupCache();
    const std::lock_guard<std::mutex> held (cache.lock);

    auto& entry = cache.setups[{ N, kind, kernels }];
    if (auto existing = entry.lock())
        return existing;

    FftSharedSetup made (fftNewSetupWith (N, kind, kernels), FftSetupDeleter {});
    entry = made;
    return made;
}
