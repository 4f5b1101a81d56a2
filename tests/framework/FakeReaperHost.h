/*
 * Answers the look-ups of both plug-in formats from one shared HostState: the VST2 callback and
 * the VST3 object pass names to lookUp and parent kinds to parentOf, so both see the same
 * functions and objects. A test sets the fields of host() before the code under test asks, then
 * reads the counters and the stored cursor position. That state lives as long as the process and
 * nothing here resets it, so values carry over from one test to the next.
 */
#pragma once

// A stand-in for REAPER's side of the extension interface: ten functions resolved by name, a VST2
// host callback and a VST3 host-application object that answer the look-ups. The process-wide
// REAPER table is filled once per process, so every test in this binary uses these functions.

#include "framework/ReaperApi.h"
#include "framework/ReaperExtensions.h"

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

namespace fakereaper
{
struct HostState
{
    // The atomic fields may be touched from another thread than the test's; the strings, the offer
    // flags and lookups are plain, so access to them must not overlap.
    std::atomic<int> audioRunning { 1 };
    std::atomic<int> playCalls { 0 }, stopCalls { 0 }, recordCalls { 0 }, recordStopCalls { 0 }, rewindCalls { 0 };
    // Starts at -1.0, so that setting the cursor to 0.0 can be told from no call at all.
    std::atomic<double> cursorSeconds { -1.0 };
    std::string takeName;
    std::string trackName;
    bool offerTake = true;
    bool offerTrack = true;
    bool offerCursorFunction = true; // "GetCursorPosition" resolves
    int lookups = 0;
};

inline HostState& host()
{
    static HostState state;
    return state;
}

// Distinct addresses that stand for REAPER's track and take objects.
inline char trackObject = 't';
inline char takeObject = 'k';

// clang-format off
inline double getCursorPosition() { return 0.0; }
inline int audioIsRunning() { return host().audioRunning.load(); }
inline void onPlayButton() { ++host().playCalls; }
inline void onStopButton() { ++host().stopCalls; }
inline void onRecord() { ++host().recordCalls; }
inline void onStop() { ++host().recordStopCalls; }
inline void goStart() { ++host().rewindCalls; }
inline void setEditCurPos (double t, bool, bool) { host().cursorSeconds.store (t); }
// clang-format on
inline const char* getTakeName (ReaperApi::MediaItemTake* take)
{
    // An empty name reads as null, as a foreign take does. The pointer is valid only until
    // takeName changes.
    return (void*) take == (void*) &takeObject && ! host().takeName.empty() ? host().takeName.c_str() : nullptr;
}
inline bool getSetTrackString (ReaperApi::MediaTrack* track, const char* name, char* buffer, bool set)
{
    if ((void*) track != (void*) &trackObject || set || std::strcmp (name, "P_NAME") != 0 || host().trackName.empty())
        return false;
    // strncpy pads a short name with zeros up to the count, so the caller's buffer needs room for
    // 2047 bytes even for a name of four letters.
    std::strncpy (buffer, host().trackName.c_str(), 2047);
    return true;
}

inline void* lookUp (const char* name)
{
    ++host().lookups;
    const std::string n (name);
    // Kept out of the table below because a test can withhold it through offerCursorFunction.
    if (n == "GetCursorPosition")
        return host().offerCursorFunction ? (void*) &getCursorPosition : nullptr;
    const std::pair<const char*, void*> functions[] = {
        { "Audio_IsRunning", (void*) &audioIsRunning },
        { "OnPlayButton", (void*) &onPlayButton },
        { "OnStopButton", (void*) &onStopButton },
        { "CSurf_OnRecord", (void*) &onRecord },
        { "CSurf_OnStop", (void*) &onStop },
        { "CSurf_GoStart", (void*) &goStart },
        { "SetEditCurPos", (void*) &setEditCurPos },
        { "GetTakeName", (void*) &getTakeName },
        { "GetSetMediaTrackInfo_String", (void*) &getSetTrackString },
    };
    for (const auto& [functionName, function] : functions)
        if (n == functionName)
            return function;
    return nullptr;
}

inline void* parentOf (int kind)
{
    if (kind == 1)
        return host().offerTrack ? (void*) &trackObject : nullptr;
    if (kind == 2)
        return host().offerTake ? (void*) &takeObject : nullptr;
    return nullptr;
}

/** The VST2 host callback with REAPER's two query codes. */
inline juce::pointer_sized_int vst2Callback (juce::int32 opcode, juce::int32 index, juce::pointer_sized_int value,
                                             void* ptr, float)
{
    // Compared as unsigned because the code arrives in a signed 32-bit integer, where 0xdeadbeef
    // reads as -559038737.
    if ((juce::uint32) opcode != 0xdeadbeef)
        return 0;
    if ((juce::uint32) index == 0xdeadf00d)
        return (juce::pointer_sized_int) lookUp (static_cast<const char*> (ptr));
    if ((juce::uint32) index == 0xdeadf00e)
        return (juce::pointer_sized_int) parentOf ((int) value);
    return 0;
}

/** A VST3 host context; answers REAPER's interface when `isReaper`. Counts its references. */
class Vst3Host : public juce::ReaperExtensions::ReaperHostApplication
{
public:
    explicit Vst3Host (bool reaper) : isReaper (reaper) {}

    int32_t queryInterface (const char* iid, void** object) override
    {
        if (isReaper && std::memcmp (iid, juce::ReaperExtensions::reaperHostApplicationId, 16) == 0)
        {
            // The reference is taken for the caller, who must release it: the count goes from 1 to
            // 2 and back to 1.
            addRef();
            *object = static_cast<juce::ReaperExtensions::ReaperHostApplication*> (this);
            return 0;
        }
        *object = nullptr;
        return -1;
    }
    uint32_t addRef() override { return (uint32_t) ++references; }
    // Never deletes the object, whose lifetime stays with the test that made it; references then
    // shows whether calls were balanced.
    uint32_t release() override { return (uint32_t) --references; }
    void* getReaperApi (const char* name) override { return lookUp (name); }
    void* getReaperParent (uint32_t kind) override { return parentOf ((int) kind); }

    std::atomic<int> references { 1 };
    const bool isReaper;
};
} // namespace fakereaper
