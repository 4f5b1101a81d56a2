#include "editor/MorveltLabsEditor.h"

#include "framework/OutsideText.h"
#include "framework/ProductSettingsDocument.h"
#include "overlays/DynamicHelpOverlay.h"
#include "overlays/SettingsOverlay.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
juce::String glyph (juce::juce_wchar codePoint)
{
    return juce::String::charToString (codePoint);
}

/** A setting's text, empty when it is missing. */
juce::String readSetting (StateManager& sm, const juce::String& section, const juce::String& key)
{
    juce::String value;
    sm.getSetting (section, key, {}, value);
    return value;
}

/** The leading decimal integer of a text (0 when there is none), held within int. */
int leadingInteger (const juce::String& text)
{
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) std::numeric_limits<int>::min(), (long) std::numeric_limits<int>::max(), value);
}
} // namespace

MorveltLabsEditor::MorveltLabsEditor (MorveltLabsAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      updateChecker (p.stateManager),
      audioProcessor (p),
      stateManager (&p.stateManager)
{
    auto& sm = *stateManager;

    presetComboBox.setEditableText (false);
    presetComboBox.setJustificationType (juce::Justification::centredLeft);

    frameRate = 25;
    activeCallbackCount = 0;

    // Version bookkeeping: a new version (or a first run) starts with itself as the newest known.
    updateChecker.startVersionBookkeeping();
    // The settings window, when it is the dialog shown, shows how a look-up ended.
    updateChecker.onCheckFinished = [this] (const juce::String& errorText) {
        if (auto* settings = dynamic_cast<SettingsOverlay*> (dialogOverlay))
            settings->setUpdateStatus (errorText);
    };

    sliderSettingsDirty = true;
    setOpaque (true);
    baseWidth = 400;
    baseHeight = 300;

    toolbarHeight = scaled (28.0f);

    // The stored UI scale; the derived editor's setScale applies it (and the toolbar height).
    const auto scaleText = readSetting (sm, "ui_scale", "scale");
    if (scaleText.isNotEmpty())
    {
        const float stored = scaleText.replace (",", ".").getFloatValue();
        uiScale = std::isfinite (stored) ? juce::jlimit (1.0f, 1.5f, stored) : 1.0f;
    }
    else
    {
        sm.setSetting ("ui_scale", "scale", "1.0");
    }

    juce::LookAndFeel::setDefaultLookAndFeel (&overlayLookAndFeel);
    tooltipWindow.setLookAndFeel (&toolbarLookAndFeel);
    tooltipWindow.setOpaque (false);

    const auto setUpButton = [this] (juce::Button& button, juce::LookAndFeel& lookAndFeel, const juce::String& text,
                                     const juce::String& tooltip) {
        button.setLookAndFeel (&lookAndFeel);
        button.setButtonText (text);
        button.setTooltip (tooltip);
        button.addListener (this);
        addAndMakeVisible (button);
    };

    setUpButton (undoButton, toolbarSymbolLookAndFeel, glyph (0xf060), {});
    setUpButton (redoButton, toolbarSymbolLookAndFeel, glyph (0xf061), {});
    setUpButton (helpButton, toolbarSymbolLookAndFeel, glyph (0xf128), {});
    helpButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffa500));
    setUpButton (settingsButton, toolbarSymbolLookAndFeel, glyph (0xf013), {});
    setUpButton (stateAButton, toolbarABLookAndFeel, {}, "State A");
    setUpButton (stateBButton, toolbarBALookAndFeel, {}, "State B");
    setUpButton (copyAToBButton, toolbarLookAndFeel, "A > B", "Copy A to B");
    setUpButton (copyBToAButton, toolbarLookAndFeel, "A < B", "Copy B to A");

    presetComboBox.setLookAndFeel (&toolbarLookAndFeel);
    fillPresetBox();
    presetComboBox.addListener (this);
    presetComboBox.onStateMenuResult = [this] (int result) { popupMenuCallback (result, this); };
    addAndMakeVisible (presetComboBox);

    setUpButton (previousPresetButton, toolbarSymbolLookAndFeel, glyph (0xf0d8), {});
    setUpButton (nextPresetButton, toolbarSymbolLookAndFeel, glyph (0xf0d7), {});

    // Added last, so that it covers the toolbar too.
    curtain.setAlwaysOnTop (true);
    addAndMakeVisible (curtain);

    addKeyListener (this);

    // The first frames refresh every control.
    for (int i = 0; i < audioProcessor.getNumProductParameters(); ++i)
        audioProcessor.getProductParameter (i).markChanged (Parameter::editor);

    frameCount = 0;
    activeCallbackCount = 0;
    {
        auto& registry = getOpenEditorRegistry();
        const juce::ScopedLock sl (registry.lock);
        registrySerial = registry.nextSerial++;
        registry.editors[this] = registrySerial;
    }

    setOpaque (true);
    juce::Component::unfocusAllComponents();

    // The stored frame rate: "abc" reads as 0, which the clamp raises to 5 frames per second.
    juce::String fpsText;
    int fps = 25;
    if (sm.getSetting ("refreshRate", "fps", {}, fpsText))
        fps = leadingInteger (fpsText);
    else
        sm.setSetting ("refreshRate", "fps", "25");
    MorveltLabsEditor::setFrameRate (fps);
}

MorveltLabsEditor::~MorveltLabsEditor()
{
    timerThread.stopThread (5000);

    // Leave the registry once no frame callback of this editor runs elsewhere. A callback on this
    // very thread (the host closing the editor from inside a frame) is not waited for: it could
    // never end. Leaving the registry under the lock while none runs elsewhere means that no
    // callback can start afterwards, and the running one (if any) finds the editor gone.
    {
        auto& registry = getOpenEditorRegistry();
        const auto self = juce::Thread::getCurrentThreadId();
        for (;;)
        {
            {
                const juce::ScopedLock sl (registry.lock);
                const int running = activeCallbackCount.load();
                if (running == 0 || (running == 1 && callbackThread.load() == self))
                {
                    registry.editors.erase (this);
                    break;
                }
            }
            juce::Thread::sleep (10);
        }
    }

    juce::PopupMenu::dismissAllActiveMenus();

    // A look-up in progress is abandoned at once (its thread ends by itself).
    updateChecker.getFetcher().cancel();

    // The overlays go before the look-and-feels they draw with.
    deleteDialogWindow();
    endHelpMode();
    deleteInfoBanner();

    releaseDefaultLookAndFeel();
    removeKeyListener (this);
}

void MorveltLabsEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    hostKeyRelay.follow();
}

void MorveltLabsEditor::releaseDefaultLookAndFeel()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != &overlayLookAndFeel)
        return;

    // This editor has left the registry, so every editor found there is alive (they are deleted on
    // the message thread, which is this one).
    juce::LookAndFeel* heir = nullptr;
    {
        auto& registry = getOpenEditorRegistry();
        const juce::ScopedLock sl (registry.lock);
        uint64_t newest = 0;
        for (const auto& [editor, serial] : registry.editors)
            if (serial > newest)
            {
                newest = serial;
                heir = &editor->overlayLookAndFeel;
            }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (heir);
}

//==============================================================================
void MorveltLabsEditor::fillPresetBox()
{
    auto& sm = *stateManager;
    auto& pm = sm.getParamManager();

    int userSlots = 0;
    {
        const juce::ScopedLock fl (settingsFileLock);
        userSlots = pm.userSlotCount;
    }

    struct Item
    {
        juce::String name;
        bool enabled;
    };
    std::vector<Item> items;
    int factory = 0, current = 0;
    {
        const juce::ScopedLock sl (sm.mutex);
        factory = pm.factoryCount;
        current = pm.currentIndex;
        for (int j = 0; j < (int) pm.presets.size(); ++j)
            items.push_back (
                { OutsideText::shownName (sm.getPresetName (j)), j < factory || pm.presets[(size_t) j].defined });
    }

    presetComboBox.clear (juce::dontSendNotification);
    for (int j = 0; j < factory && j < (int) items.size(); ++j)
        presetComboBox.addItem (items[(size_t) j].name, j + 1);

    if (userSlots > 0)
    {
        presetComboBox.addSeparator();
        for (int j = factory; j < (int) items.size(); ++j)
        {
            presetComboBox.addItem (items[(size_t) j].name, j + 1);
            presetComboBox.setItemEnabled (j + 1, items[(size_t) j].enabled);
        }
    }

    presetComboBox.setSelectedId (current + 1, juce::dontSendNotification);
}

//==============================================================================
void MorveltLabsEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        showContextMenu (e, menu);
    }
}

void MorveltLabsEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

int MorveltLabsEditor::getControlParameterIndex (juce::Component& c)
{
    if (auto* bound = dynamic_cast<ParamManagerComponent*> (&c))
        return bound->parameterIndex;
    return -1;
}

bool MorveltLabsEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only the command key counts: Shift or Alt held with it change nothing. Letter key codes
    // come in either case.
    if (! key.getModifiers().isCommandDown())
        return false;

    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    if (code == 'C')
    {
        copyStateToClipboard();
        return true;
    }
    if (code == 'V')
    {
        pasteStateFromClipboard();
        return true;
    }
    return false;
}

//==============================================================================
int MorveltLabsEditor::scaled (float designSize) const noexcept
{
    return (int) std::floor (designSize * uiScale + 0.5f);
}

void MorveltLabsEditor::setScale (float s)
{
    uiScale = s == 1.25f ? 1.25f : (s == 1.5f ? 1.5f : 1.0f);
    toolbarHeight = uiScale == 1.25f ? 35 : (uiScale == 1.5f ? 42 : 28);

    applyScale();
    setBounds (getX(), getY(), scaled ((float) baseWidth), scaled ((float) baseHeight) + toolbarHeight);
    stateManager->setSetting ("ui_scale", "scale", juce::String (uiScale, 2));
    scaleOverlays();
    repaint();
}

void MorveltLabsEditor::scaleOverlays()
{
    if (helpOverlay != nullptr)
        helpOverlay->setScale (uiScale);
    if (infoBanner != nullptr)
        infoBanner->setScale (uiScale);
    if (dialogWindow != nullptr)
    {
        dialogWindow->setScale (uiScale);
        if (dialogOverlay != nullptr)
            dialogOverlay->setScale (uiScale);
    }
}

void MorveltLabsEditor::applyScale()
{
    for (auto* lookAndFeel : std::initializer_list<juce::ScalableLookAndFeel*> {
             &toolbarLookAndFeel, &overlayLookAndFeel, &contextMenuLookAndFeel, &toolbarSymbolLookAndFeel,
             &toolbarBALookAndFeel, &toolbarABLookAndFeel })
        lookAndFeel->scale = uiScale;

    for (auto* slider : boundSliders)
    {
        if (slider->scale == uiScale)
            continue;

        slider->scale = uiScale;
        if (slider->ruler.scale != uiScale)
        {
            slider->ruler.scale = uiScale;
            slider->ruler.resized();
        }
        slider->resized();
    }
}

void MorveltLabsEditor::reapplyScale()
{
    setScale (uiScale);
}

//==============================================================================
// Entry points a product editor fills in; the base has nothing to do.

void MorveltLabsEditor::updateControlEnablement()
{}

void MorveltLabsEditor::startUpdateCheck()
{
    updateChecker.startUpdateCheck();
}

void MorveltLabsEditor::popupMenuCallback (int result, juce::Component* component)
{
    if (result == 0)
        return;

    if (auto* editor = dynamic_cast<MorveltLabsEditor*> (component))
        editor->menuItemChosen (result, component);
}
