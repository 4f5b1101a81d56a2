#include "framework/ProcessorRegistry.h"

ProcessorRegistry& getOpenProcessorRegistry() noexcept
{
    // Built on first use (at the latest by the first processor) and never destroyed, so that a
    // processor that outlives static destruction in a late-unloading host still finds a valid lock.
    static ProcessorRegistry* const registry = new ProcessorRegistry();
    return *registry;
}
