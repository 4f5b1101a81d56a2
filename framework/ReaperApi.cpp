/*
 * Fills and hands out one process-wide table of host function pointers. Loading empties the table,
 * asks the given look-up for each name and counts the answers that are not null; the flag beside
 * the table is left for the caller to set.
 */
#include "framework/ReaperApi.h"

namespace ReaperApi
{
std::atomic<bool> reaperApiLoaded { false };

FunctionTable& functions() noexcept
{
    static FunctionTable table;
    return table;
}

namespace
{
template <typename Function>
int resolve (Function& target, FunctionLookup lookup, const char* name)
{
    // Nothing checks the cast: the type declared for the entry must match the function the host
    // returns for this name.
    target = reinterpret_cast<Function> (lookup (name));
    return target != nullptr ? 1 : 0;
}
} // namespace

int FunctionTable::load (FunctionLookup lookup)
{
    clear();
    if (lookup == nullptr)
        return 0;

    int resolved = 0;
    resolved += resolve (GetCursorPosition, lookup, "GetCursorPosition");
    resolved += resolve (Audio_IsRunning, lookup, "Audio_IsRunning");
    resolved += resolve (OnPlayButton, lookup, "OnPlayButton");
    resolved += resolve (OnStopButton, lookup, "OnStopButton");
    resolved += resolve (CSurf_OnRecord, lookup, "CSurf_OnRecord");
    resolved += resolve (CSurf_OnStop, lookup, "CSurf_OnStop");
    resolved += resolve (CSurf_GoStart, lookup, "CSurf_GoStart");
    resolved += resolve (SetEditCurPos, lookup, "SetEditCurPos");
    resolved += resolve (GetTakeName, lookup, "GetTakeName");
    resolved += resolve (GetSetMediaTrackInfo_String, lookup, "GetSetMediaTrackInfo_String");
    return resolved;
}
} // namespace ReaperApi
