/*
 * Chooses a name no other open instance holds and decides whether the host may still supply one.
 * Host names arrive through track properties or REAPER's functions, and both paths check the
 * following flag before they call setInstanceName. The registry's lock guards the names and flags
 * of all instances.
 */
#include "framework/MorveltLabsAudioProcessor.h"

#include "framework/ProcessorRegistry.h"
#include "framework/ReaperApi.h"

// The instance's name: unique among the open instances, following the host's track or take name.

void MorveltLabsAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
    if (isNameFollowingHost() && properties.name.isNotEmpty())
        setInstanceName (properties.name, true);
}

//==============================================================================
void MorveltLabsAudioProcessor::setInstanceName (const juce::String& name, bool makeUnique)
{
    auto& registry = getOpenProcessorRegistry();
    // Held from the search to the assignment, so two instances cannot claim one name at once. The
    // lock is re-entrant, which the recursive call below needs.
    const juce::ScopedLock sl (registry.lock);

    const auto taken = [this, &registry] (const juce::String& candidate) {
        for (auto* other : registry.processors)
            if (other != this && other->instanceName == candidate)
                return true;
        return false;
    };

    if (makeUnique)
    {
        const auto base = name.isEmpty() ? juce::String (productName) : name;
        // If another instance holds "Bass (1)", this one becomes "Bass (2)". With all 999 taken,
        // name and flag stay as they were.
        for (int n = 1; n <= 999; ++n)
        {
            const auto candidate = base + " (" + juce::String (n) + ")";
            if (! taken (candidate))
            {
                instanceName = candidate;
                // Only the product-name fallback keeps following on; a given name ends it, even
                // one that came from the host.
                nameFollowsHost = name.isEmpty();
                return;
            }
        }
        return;
    }

    if (! taken (name))
    {
        instanceName = name;
        nameFollowsHost = false;
        return;
    }

    // A taken "Bass 2" is retried as "Bass" with a number in brackets; a taken name of another
    // form changes nothing.
    if (name.isNotEmpty() && juce::CharacterFunctions::isDigit (name.getLastCharacter()) && name.containsChar (' '))
        setInstanceName (name.upToLastOccurrenceOf (" ", false, false), true);
}

juce::String MorveltLabsAudioProcessor::getInstanceName() const
{
    const juce::ScopedLock sl (getOpenProcessorRegistry().lock);
    return instanceName;
}

bool MorveltLabsAudioProcessor::isNameFollowingHost() const
{
    const juce::ScopedLock sl (getOpenProcessorRegistry().lock);
    return nameFollowsHost;
}

void MorveltLabsAudioProcessor::updateInstanceNameFromHost()
{
    if (reaperExtensions == nullptr || ! isNameFollowingHost())
        return;

    const auto& api = ReaperApi::functions();
    const auto nameFrom = [] (const juce::String& hostName) {
        return juce::String (productName) + " \"" + hostName + "\"";
    };

    // A non-empty take name wins; the track name is the fallback.
    if (api.GetTakeName != nullptr)
    {
        auto* take =
            static_cast<ReaperApi::MediaItemTake*> (reaperExtensions->getParent (juce::ReaperExtensions::take));
        const char* takeName = take != nullptr ? api.GetTakeName (take) : nullptr;
        if (takeName != nullptr && *takeName != 0)
        {
            setInstanceName (nameFrom (juce::String::fromUTF8 (takeName)), true);
            return;
        }
    }

    if (api.GetSetMediaTrackInfo_String != nullptr)
    {
        auto* track = static_cast<ReaperApi::MediaTrack*> (reaperExtensions->getParent (juce::ReaperExtensions::track));
        char buffer[ReaperApi::trackNameBufferBytes] = {};
        if (track != nullptr && api.GetSetMediaTrackInfo_String (track, "P_NAME", buffer, false) && buffer[0] != 0)
        {
            // Ends the text inside the buffer even if the host filled every byte.
            buffer[sizeof (buffer) - 1] = 0;
            setInstanceName (nameFrom (juce::String::fromUTF8 (buffer)), true);
        }
    }
}
