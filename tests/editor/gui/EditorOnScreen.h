#pragma once

// The editors of the GUI tests in windows of their own: the test editor on the framework's test
// processor, and the product editor on the product processor; and the wait for an editor's help
// tip.

#include "../ProductEditorTestSupport.h"
#include "overlays/DynamicHelpOverlay.h"
#include "support/DesktopInput.h"
#include "support/WaitUntil.h"

#include <memory>
#include <optional>

namespace gravlow::test
{
/** A test editor (TestEditor or a class derived from it) on a fresh test processor, its frames
    pumped at 50 fps, the settings empty and the UI scale the given one (as stored without one).
    show() puts it on the desktop. */
template <typename EditorType = TestEditor>
struct EditorOnScreen
{
    explicit EditorOnScreen (std::optional<float> scale = {})
    {
        EditorFixture::clearSettings();
        processor = std::make_unique<TestProcessor>();
        processor->stateManager.setSetting ("refreshRate", "fps", "50");
        if (scale.has_value())
            processor->stateManager.setSetting ("ui_scale", "scale", juce::String (*scale, 2));
        editor = std::make_unique<EditorType> (*processor);
    }

    ~EditorOnScreen()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPostedMessages();
        editor.reset();
        deliverPostedMessages(); // the editor's dialog windows and message boxes go
        processor.reset();
        EditorFixture::clearSettings();
    }

    /** Puts the editor on the desktop as a window of its own, then lets framesToRun frames run. */
    void show (juce::Point<int> position = { 40, 40 }, int framesToRun = 5)
    {
        showOnDesktop (*editor, position);
        if (framesToRun > 0)
            frames (framesToRun);
    }

    /** Pumps until n more frames have run. */
    void frames (int n)
    {
        const int target = editor->framesRun + n;
        pumpMessages (generousTimeoutMs, [&] { return editor->framesRun >= target; });
        ASSERT_GE (editor->framesRun, target);
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<EditorType> editor;
};

/** The product editor (or a class derived from it) on a prepared product processor (ProductRig's
    rate and block) at a UI scale, the settings empty; the curves fade fast when asked to. */
template <typename EditorType = KzrHighmereAudioProcessorEditor>
struct ProductEditorOnScreen
{
    ProductEditorOnScreen (float scale, bool fastAnimations)
    {
        EditorFixture::clearSettings();
        processor = std::make_unique<KzrHighmereAudioProcessor>();
        processor->prepareToPlay (ProductRig::rate, ProductRig::block);
        processor->stateManager.setSetting ("ui_scale", "scale", juce::String (scale, 2));
        if (fastAnimations)
            processor->stateManager.setSetting ("animations", "fast", "1");
        editor = std::make_unique<EditorType> (*processor);
    }

    ~ProductEditorOnScreen()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPostedMessages();
        editor.reset();
        deliverPostedMessages();
        processor.reset();
        ProductSettings::releaseSettingsDocument();
    }

    std::unique_ptr<KzrHighmereAudioProcessor> processor;
    std::unique_ptr<EditorType> editor;
};

/** Waits (generously) until the editor's help tip shows or hides; true when it has. */
inline bool waitForHelpTip (MorveltLabsEditor& editor, bool shown)
{
    const auto done = [&] { return editor.helpOverlay != nullptr && editor.helpOverlay->tip.isVisible() == shown; };
    pumpMessages (generousTimeoutMs, done);
    return done();
}

/** Waits (generously) until the help overlay counts its tip as long gone (hidden for more than two
    of its ticks), after which a new area waits the whole rest before its tip shows; a tip hidden
    more recently is followed at once. True when it does. */
inline bool waitUntilHelpTipLongGone (MorveltLabsEditor& editor)
{
    const auto done = [&] {
        return editor.helpOverlay != nullptr && ! editor.helpOverlay->tip.isVisible()
               && editor.helpOverlay->currentArea == -1 && editor.helpOverlay->idleTicks > 2;
    };
    pumpMessages (generousTimeoutMs, done);
    return done();
}

/** Waits (generously) until a tick of the help overlay has found the pointer over one of its
    areas; true when it has. */
inline bool waitForHelpArea (MorveltLabsEditor& editor)
{
    const auto done = [&] { return editor.helpOverlay != nullptr && editor.helpOverlay->currentArea != -1; };
    pumpMessages (generousTimeoutMs, done);
    return done();
}
} // namespace gravlow::test
