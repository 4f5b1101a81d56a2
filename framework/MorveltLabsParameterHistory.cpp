/*
 * Applies an editor change in three stages: under the state mutex the old value enters the undo
 * history and the new one the parameter, then pending changes are dispatched if the callback lock
 * is free, and last the host is told. Entries hold values from before a change, so merging a
 * repeat of the same parameter only renews the time stamp, and undo returns to the start of the
 * series.
 */
#include "framework/MorveltLabsAudioProcessor.h"

// Parameter changes from the editor, entered in the undo history.

namespace
{
// Less than 50 ms after the newest entry any parameter joins it, from 50 to 999 ms only one it
// already holds. Each merge renews the stamp, so steady changes 40 ms apart share one entry.
constexpr juce::uint32 mergeWindowMs = 50;
constexpr juce::uint32 sameParameterWindowMs = 999;
} // namespace

void MorveltLabsAudioProcessor::setParameterWithHistory (int parameterIndex, float x)
{
    const bool valid = juce::isPositiveAndBelow (parameterIndex, getNumProductParameters());

    if (valid)
    {
        const juce::ScopedLock sl (stateManager.mutex);
        auto& p = getProductParameter (parameterIndex);
        const float v = p.getNormalisedValue();

        if (! stateManager.isGestureActive (parameterIndex) && stateManager.historyEnabled
            && (p.getFlags() & Parameter::notInHistory) == 0 && x != v)
        {
            auto& history = stateManager.history;
            const auto now = juce::Time::getMillisecondCounter();
            bool merged = false;

            // Quick successive changes join the newest entry, unless an undo left a redo side that
            // this change must discard.
            if (history.canUndo() && ! history.canRedo())
            {
                auto& e = history.newest();
                // Unsigned subtraction stays right when the counter wraps: a stamp of 4294967291
                // and now = 5 give 10.
                const juce::uint32 elapsed = now - e.timeStamp;

                if (e.kind == HistoryEntry::parameterChange)
                {
                    if (elapsed < mergeWindowMs)
                    {
                        if (e.parameterIndex != parameterIndex)
                        {
                            // The first parameter's old value must move into the map before the
                            // two fields it is read from are reset.
                            e.parameterValues[e.parameterIndex] = e.normalisedValue;
                            e.parameterIndex = 0;
                            e.normalisedValue = 0.0f;
                            e.kind = HistoryEntry::multiParameterChange;
                            e.parameterValues.emplace (parameterIndex, v);
                            e.exactValues.emplace (parameterIndex, p.getValue());
                            stateManager.historyPushed = true; // its description changed
                        }
                        e.timeStamp = now;
                        merged = true;
                    }
                    else if (elapsed <= sameParameterWindowMs && e.parameterIndex == parameterIndex)
                    {
                        e.timeStamp = now;
                        merged = true;
                    }
                }
                else if (e.kind == HistoryEntry::multiParameterChange)
                {
                    if (elapsed < mergeWindowMs)
                    {
                        // emplace keeps an existing value, so a parameter changed again retains
                        // its oldest one.
                        if (e.parameterValues.emplace (parameterIndex, v).second)
                        {
                            e.exactValues.emplace (parameterIndex, p.getValue());
                            stateManager.historyPushed = true;
                        }
                        e.timeStamp = now;
                        merged = true;
                    }
                    else if (elapsed <= sameParameterWindowMs && e.parameterValues.count (parameterIndex) != 0)
                    {
                        e.timeStamp = now;
                        merged = true;
                    }
                }
            }

            if (! merged)
            {
                history.pushParameterChange (parameterIndex, v, p.getValue());
                stateManager.historyPushed = true;
            }
        }

        // Comes after v was read and recorded, and also runs for changes the history skips, as
        // during a gesture.
        p.setNormalisedValue (true, Parameter::allLowBits, x);
        stateManager.abEqual = false;
        stateManager.modified = true;
        stateManager.changeFlags |= StateManager::editorParameterSet;
    }

    // The state mutex is already released here, so the two locks are not nested by this method.
    if (getRemoteLink() == nullptr && getCallbackLock().tryEnter())
    {
        dispatchParameterChanges();
        getCallbackLock().exit();
    }

    if (valid)
    {
        const int slot = getHostSlot (parameterIndex);
        if (juce::isPositiveAndBelow (slot, (int) hostParameters.size()))
            hostParameters[(size_t) slot]->sendValueChangedMessageToListeners (x);
        // The host was told directly above, so refreshHostParameters need not send this change
        // again.
        getProductParameter (parameterIndex).checkAndClearChanged (Parameter::host);
    }
}
