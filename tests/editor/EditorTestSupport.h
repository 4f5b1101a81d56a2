#pragma once

// A small editor on the framework's test processor, and what the editor tests share.

#include "editor/MorveltLabsEditor.h"
#include "framework/ProductSettingsDocument.h"
#include "framework/SettingsXml.h"
#include "framework/SettingsFolderAccess.h"
#include "support/MessagePump.h"
#include "support/TestProcessor.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gravlow::test
{
/** Every frame callback of every TestEditor in the process (message thread). */
inline std::atomic<int> testEditorFramesRun { 0 };

/** The editor base with one bound knob (the test processor's gain), sized 680 x 510 design units
    below the toolbar, as a product editor would be. */
class TestEditor : public MorveltLabsEditor
{
public:
    /** @param applyStoredScale  call setScale with the stored scale, as a product editor does */
    explicit TestEditor (TestProcessor& p, bool applyStoredScale = true) : MorveltLabsEditor (p), testProcessor (p)
    {
        baseWidth = 680;
        baseHeight = 510;

        gainKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        gainKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 20);
        gainKnob.setParameter (stateManager->getParamManager().getParameter (gainIndex), gainIndex);
        gainKnob.addListener (this);
        boundSliders.add (&gainKnob);
        addAndMakeVisible (gainKnob);

        if (applyStoredScale)
            setScale (uiScale);
    }

    ~TestEditor() override
    {
        gainKnob.removeListener (this);
        boundSliders.clear();
    }

    void resized() override
    {
        MorveltLabsEditor::resized();
        gainKnob.setBounds (scaled (100.0f), toolbarHeight + scaled (100.0f), scaled (100.0f), scaled (120.0f));
    }

    void timerThreadCallback() override
    {
        ++testEditorFramesRun;
        ++framesRun;
        MorveltLabsEditor::timerThreadCallback();

        if (onFrame)
        {
            // The hook may delete this editor: nothing of it is touched afterwards.
            const auto hook = onFrame;
            hook();
        }
    }

    void menuItemChosen (int result, juce::Component* source) override
    {
        chosenMenuItems.push_back (result);
        MorveltLabsEditor::menuItemChosen (result, source);
    }

    void showContextMenu (const juce::MouseEvent& e, juce::PopupMenu& menu) override
    {
        ++contextMenuRequests;
        MorveltLabsEditor::showContextMenu (e, menu);
    }

    void copyStateToClipboard() override
    {
        ++copyRequests;
        MorveltLabsEditor::copyStateToClipboard();
    }

    void pasteStateFromClipboard() override
    {
        ++pasteRequests;
        MorveltLabsEditor::pasteStateFromClipboard();
    }

    std::unique_ptr<SettingsFolderAccess> makeSettingsFolderAccess() override
    {
        return settingsFolderAccess ? settingsFolderAccess() : MorveltLabsEditor::makeSettingsFolderAccess();
    }

    TestProcessor& testProcessor;
    BetterSlider gainKnob;
    int framesRun = 0;
    std::function<void()> onFrame; ///< run at the end of every frame
    /** When set, makes the folder check of the settings windows. */
    std::function<std::unique_ptr<SettingsFolderAccess>()> settingsFolderAccess;
    std::vector<int> chosenMenuItems;
    int contextMenuRequests = 0, copyRequests = 0, pasteRequests = 0;
};

/** Runs the editor's frame callback n times, as its timer thread would. */
inline void runFrames (MorveltLabsEditor& editor, int n = 1)
{
    for (int i = 0; i < n; ++i)
        editor.timerThreadCallback();
}

/** A mouse event on a component at a position in its own coordinates. */
inline juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                                      int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position, now, clicks,
                             false);
}

/** Presses and releases the left button in the middle of a button (nothing when it is disabled
    or hidden, as for a user). */
inline void click (juce::Button& button)
{
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    auto& component = static_cast<juce::Component&> (button); // the button's handlers are protected
    component.mouseDown (mouseEventOn (button, centre, left));
    component.mouseUp (mouseEventOn (button, centre, juce::ModifierKeys()));
}

/** Drags a knob up by pixels with the left button and lets it go: one gesture. */
inline void dragUp (juce::Slider& knob, float pixels)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    knob.mouseDown (mouseEventOn (knob, centre, left));
    for (float moved = 5.0f; moved <= pixels; moved += 5.0f)
        knob.mouseDrag (mouseEventOn (knob, centre.translated (0.0f, -moved), left));
    knob.mouseUp (mouseEventOn (knob, centre.translated (0.0f, -pixels), juce::ModifierKeys()));
}

/** A help area the help overlay should hold: its key, its area in the editor and its placement. */
struct ExpectedHelpArea
{
    juce::String key;
    juce::Rectangle<int> area;
    int placement;
};

/** The five areas the toolbar gives the help overlay, in order. */
inline std::vector<ExpectedHelpArea> toolbarHelpAreas (MorveltLabsEditor& e)
{
    return {
        { "undoRedo", e.undoButton.getBounds().getUnion (e.redoButton.getBounds()), 0 },
        { "presetManagement",
          e.presetComboBox.getBounds()
              .getUnion (e.nextPresetButton.getBounds())
              .getUnion (e.previousPresetButton.getBounds()),
          0 },
        { "abStates", e.copyAToBButton.getBounds().getUnion (e.stateAButton.getBounds()), 0 },
        { "settings", e.settingsButton.getBounds(), 0 },
        { "help", e.helpButton.getBounds(), 0 },
    };
}

/** Each test starts with no maker folder and no settings document in memory. */
class EditorFixture : public ::testing::Test
{
public:
    static void clearSettings()
    {
        juce::File (getMakerFolderPath()).deleteRecursively();
        ProductSettings::releaseSettingsDocument();
        settingsLoadedStamp = {};
    }

protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override { ProductSettings::releaseSettingsDocument(); }

    /** An attribute of the product settings file as it stands on disk ("<missing>" when absent). */
    static juce::String storedSetting (const juce::String& section, const juce::String& key)
    {
        const auto root = juce::parseXML (juce::File (getMakerFolderPath ("KZR Gravlow.conf")));
        if (root == nullptr)
            return "<no file>";
        auto* element = findChildIgnoringCase (*root, section);
        if (element == nullptr || ! element->hasAttribute (key))
            return "<missing>";
        return element->getStringAttribute (key);
    }
};
} // namespace gravlow::test
