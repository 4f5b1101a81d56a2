/*
 * Reaches the host's functions through whichever hook the constructor received, a callback or a
 * reference-counted interface, and loads the process-wide function table through the first
 * instance that asks. The table's loader accepts only a plain function, so the instance being set
 * up is passed to it through a file-level pointer, which the loader mutex guards.
 */
#include "framework/ReaperExtensions.h"
#include "framework/ReaperApi.h"

#include <mutex>

namespace juce
{
const char ReaperExtensions::reaperHostApplicationId[16] = { (char) 0x79, (char) 0x65, (char) 0x5E, (char) 0x36,
                                                             (char) 0x77, (char) 0xEE, (char) 0x42, (char) 0x67,
                                                             (char) 0xA5, (char) 0x73, (char) 0xFE, (char) 0xF7,
                                                             (char) 0x49, (char) 0x12, (char) 0xC2, (char) 0x7C };

ReaperExtensions::ReaperExtensions (HostCallback hostCallback) : callback (std::move (hostCallback))
{}

ReaperExtensions::ReaperExtensions (ReaperHostApplication* app) : hostApplication (app)
{}

ReaperExtensions::~ReaperExtensions()
{
    // Gives back the one reference taken over at construction; an object built from a callback
    // holds none.
    if (hostApplication != nullptr)
        hostApplication->release();
}

void* ReaperExtensions::getFunction (const char* functionName) const
{
    if (functionName == nullptr)
        return nullptr;

    if (hostApplication != nullptr)
        return hostApplication->getReaperApi (functionName);

    // The codes lie above the int32 range, so the casts hand them over as negative numbers with
    // the same bits.
    if (callback)
        return reinterpret_cast<void*> (
            callback ((int32) vst2Opcode, (int32) vst2FunctionIndex, 0, const_cast<char*> (functionName), 0.0f));
    return nullptr;
}

void* ReaperExtensions::getParent (int kind) const
{
    if (hostApplication != nullptr)
        return hostApplication->getReaperParent ((uint32_t) kind);

    if (callback)
        return reinterpret_cast<void*> (
            callback ((int32) vst2Opcode, (int32) vst2ParentIndex, (pointer_sized_int) kind, nullptr, 0.0f));
    return nullptr;
}

namespace
{
std::mutex loaderMutex;
// Not null only while performInit holds loaderMutex and the table is loading.
const ReaperExtensions* loadingExtensions = nullptr;

// The loader asks a plain function for each name; it forwards to the object being set up.
void* forwardLookup (const char* functionName)
{
    return loadingExtensions != nullptr ? loadingExtensions->getFunction (functionName) : nullptr;
}
} // namespace

bool ReaperExtensions::Native::performInit (ReaperExtensions& ext)
{
    const std::lock_guard<std::mutex> lock (loaderMutex);

    if (! ReaperApi::reaperApiLoaded.load())
    {
        loadingExtensions = &ext;
        ReaperApi::functions().load (forwardLookup);
        loadingExtensions = nullptr;
        // Set whatever was resolved, so later instances do not search again and just test the
        // stored GetCursorPosition.
        ReaperApi::reaperApiLoaded.store (true);
    }

    return ReaperApi::functions().GetCursorPosition != nullptr;
}
} // namespace juce
