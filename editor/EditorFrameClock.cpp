#include "editor/MorveltLabsEditor.h"

#include "overlays/QueuedWindowEvents.h"

// The frame clock, its messages and the registry of live editors.

namespace
{
constexpr int frameWaitSliceMs = 10;
constexpr int frameWaitSlices = 50; // 500 ms at most per frame
constexpr int clockStopTimeoutMs = 5000;
} // namespace

EditorRegistry& getOpenEditorRegistry() noexcept
{
    static EditorRegistry registry;
    return registry;
}

std::atomic<juce::uint32> lastFrameEndMs { 0 };

namespace
{
// Built by the file's static initialisation, before any editor exists.
[[maybe_unused]] const EditorRegistry& registryAtLoad = getOpenEditorRegistry();
} // namespace

//==============================================================================
MorveltLabsEditor::TimerThread::TimerThread() : juce::Thread ({})
{}

void MorveltLabsEditor::TimerThread::run()
{
    // The frame message last posted while it has not run yet (nor been dropped by a message
    // manager that is quitting).
    juce::MessageManager::MessageBase::Ptr pending;

    while (! threadShouldExit())
    {
        wait (intervalMs);
        if (threadShouldExit())
            return;

        // A frame the message thread has not come to yet is not joined by another: the frames of
        // the intervals it takes are skipped, so that a busy message thread finds one frame
        // waiting, not a queue of them to run back to back.
        if (pending != nullptr)
        {
            auto* frame = static_cast<TimerThreadMessage*> (pending.get());
            if (! frame->done.wait (0) && pending->getReferenceCount() > 1)
            {
                ++framesSkipped;
                continue;
            }
            pending = nullptr;
            lastFrameEndMs.store (juce::Time::getMillisecondCounter());
        }

        // Frames of several editors in one process are kept from running back to back.
        const auto now = juce::Time::getMillisecondCounter();
        const auto lastEnd = lastFrameEndMs.load();
        if (now == lastEnd || now == lastEnd + 1)
        {
            wait (2);
            if (threadShouldExit())
                return;
        }

        // Without a message manager, or once it is quitting, the message is not queued and goes
        // with the last reference; the wait below then costs at most 500 ms.
        juce::MessageManager::MessageBase::Ptr message = new TimerThreadMessage (editor, serial);
        auto* frame = static_cast<TimerThreadMessage*> (message.get());
        frame->post();

        bool done = false;
        for (int slice = 0; slice < frameWaitSlices && ! done; ++slice)
        {
            if (threadShouldExit())
                return;
            done = frame->done.wait (frameWaitSliceMs);
        }

        if (threadShouldExit())
            return;

        if (! done)
        {
            // Still queued or running: the next intervals look at it again.
            pending = message;
            continue;
        }

        lastFrameEndMs.store (juce::Time::getMillisecondCounter());
    }
}

//==============================================================================
MorveltLabsEditor::TimerThreadMessage::TimerThreadMessage (MorveltLabsEditor* editorToRun, uint64_t serialOfEditor)
    : editor (editorToRun),
      serial (serialOfEditor)
{}

void MorveltLabsEditor::TimerThreadMessage::messageCallback()
{
    runFrame (editor, serial);
    done.signal();
}

void MorveltLabsEditor::runFrame (MorveltLabsEditor* editor, uint64_t serial)
{
    auto& registry = getOpenEditorRegistry();
    {
        const juce::ScopedLock sl (registry.lock);
        const auto found = registry.editors.find (editor);
        if (found == registry.editors.end() || found->second != serial)
            return;

        ++editor->activeCallbackCount;
        editor->callbackThread = juce::Thread::getCurrentThreadId();
    }

    // The lock is not held here: the frame may take other locks, and the editor may be closed
    // from inside it (its destructor then leaves the registry without waiting for this frame).
    editor->timerThreadCallback();

    {
        const juce::ScopedLock sl (registry.lock);
        const auto found = registry.editors.find (editor);
        if (found != registry.editors.end() && found->second == serial)
        {
            editor->callbackThread = nullptr;
            --editor->activeCallbackCount;
        }
    }

    // The frame's queries of the window system may have read events that would otherwise wait
    // for the next one (the editor itself may be gone by now: this needs none of it).
    wakeForQueuedWindowEvents();
}

//==============================================================================
void MorveltLabsEditor::setFrameRate (int fps)
{
    fps = juce::jlimit (5, 100, fps);
    frameRate = fps;

    timerThread.stopThread (clockStopTimeoutMs);
    timerThread.editor = this;
    timerThread.serial = registrySerial;
    timerThread.intervalMs = 1000 / fps;
    timerThread.startThread();
}
