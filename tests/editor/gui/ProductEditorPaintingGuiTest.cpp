#include "EditorOnScreen.h"
#include "support/DesktopInput.h"

using namespace gravlow::test;

// The controls over the plot are painted by the plot's context into an image of their own. With
// the editor's frames running and nothing changing, nothing of that image is painted again; a
// control that changes is painted again where it is, and nothing else is.

namespace
{
/** The product editor, counting its frames. */
struct FrameCountingProductEditor : KzrHighmereAudioProcessorEditor
{
    using KzrHighmereAudioProcessorEditor::KzrHighmereAudioProcessorEditor;

    void timerThreadCallback() override
    {
        KzrHighmereAudioProcessorEditor::timerThreadCallback();
        ++framesRun;
    }

    int framesRun = 0;
};

/** A clear cover over the whole plot, on top of its controls: wherever the context paints part of
    the controls' image, it paints this too, clipped to that part. */
struct PaintedAreaProbe : juce::Component
{
    PaintedAreaProbe() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        const juce::ScopedLock sl (lock);
        painted.add (g.getClipBounds());
        ++paints;
    }

    juce::RectangleList<int> take()
    {
        const juce::ScopedLock sl (lock);
        auto areas = painted;
        painted.clear();
        return areas;
    }

    juce::CriticalSection lock; // painted on the render thread
    juce::RectangleList<int> painted;
    std::atomic<int> paints { 0 };
};

/** Runs n more frames of the editor. */
bool runFrames (FrameCountingProductEditor& editor, int n)
{
    const int target = editor.framesRun + n;
    return pumpMessagesUntil ([&] { return editor.framesRun >= target; }, generousTimeoutMs);
}
} // namespace

TEST (ProductEditorPainting, FramesWithNothingChangedPaintNoControlAndAChangedSwitchOnlyItself)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    ProductEditorOnScreen<FrameCountingProductEditor> screen (1.0f, true);
    auto& editor = *screen.editor;
    auto& plot = editor.display.plot;
    PaintedAreaProbe probe;
    plot.addAndMakeVisible (probe);
    probe.setBounds (plot.getLocalBounds());
    showOnDesktop (editor);

    // The start-up cover goes and the window settles: frames until twenty in a row paint nothing.
    bool quiet = false;
    for (int i = 0; i < 50 && ! quiet; ++i)
    {
        probe.take();
        ASSERT_TRUE (runFrames (editor, 20));
        quiet = probe.take().isEmpty();
    }
    EXPECT_TRUE (quiet) << "frames with nothing changed paint none of the controls";

    // One switch changes: it alone is painted again.
    auto& processor = *screen.processor;
    processor.setParameterWithHistory (KzrHighmereAudioProcessor::sub, 1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.subButton.getToggleState(); }, generousTimeoutMs));
    ASSERT_TRUE (runFrames (editor, 5));
    const auto painted = probe.take();
    EXPECT_FALSE (painted.isEmpty()) << "the switch is painted again";
    const auto sub = editor.subButton.getBounds();
    for (const auto& area : painted)
        EXPECT_TRUE (sub.contains (area)) << area.toString() << " is outside the switch " << sub.toString();

    saveArtefact (editor.createComponentSnapshot (editor.getLocalBounds()), "product-editor-sub-on.png");
    plot.removeChildComponent (&probe);
}
