#pragma once

#include <atomic>
#include <cstdint>

/**
    The REAPER host functions this framework uses, resolved by name from a look-up routine that the
    host provides (see juce::ReaperExtensions). Our own small layer: only the names, arguments and
    results that the framework relies on are fixed here.

    One table per process, filled once by loadReaperApi and never resolved again; a function that
    did not resolve stays null and the operation that needs it does nothing.
*/
namespace ReaperApi
{
struct MediaTrack;
struct MediaItemTake;

/** A host look-up: the address of the named function, or null. */
using FunctionLookup = void* (*) (const char* functionName);

struct FunctionTable
{
    double (*GetCursorPosition)() = nullptr;
    int (*Audio_IsRunning)() = nullptr;
    void (*OnPlayButton)() = nullptr;
    void (*OnStopButton)() = nullptr;
    void (*CSurf_OnRecord)() = nullptr;
    void (*CSurf_OnStop)() = nullptr;
    void (*CSurf_GoStart)() = nullptr;
    void (*SetEditCurPos) (double timeSeconds, bool moveView, bool seekPlay) = nullptr;
    const char* (*GetTakeName) (MediaItemTake* take) = nullptr;
    bool (*GetSetMediaTrackInfo_String) (MediaTrack* track, const char* parameterName, char* buffer,
                                         bool setNewValue) = nullptr;

    /** Asks lookup for each function by name and stores what it returns; returns how many resolved. */
    int load (FunctionLookup lookup);

    /** Every entry back to null. */
    void clear() noexcept { *this = FunctionTable {}; }
};

/** The process-wide table. Written once (under the loader's lock), then only read. */
FunctionTable& functions() noexcept;

/** True once the process-wide table was loaded. */
extern std::atomic<bool> reaperApiLoaded;

/** Size of the text buffer handed to GetSetMediaTrackInfo_String. */
constexpr int trackNameBufferBytes = 2048;
} // namespace ReaperApi
