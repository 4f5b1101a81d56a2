/*
 * Turns help mode on and off. setHelpMode builds a new overlay, lets loadHelpSources fill its
 * texts and registerHelpAreas tie toolbar rectangles to help keys, and only then makes it a child
 * of the editor. From that point helpOverlay owns it, ordinary tooltips are disabled, and a null
 * helpOverlay means that help mode is off. endHelpMode undoes all of this in one place.
 */
#include "editor/MorveltLabsEditor.h"

// Help mode: the help overlay's life, its help texts and the toolbar's help areas.

#include "framework/SettingsXml.h"
#include "framework/UserHelpFile.h"
#include "overlays/DynamicHelpOverlay.h"
#include "ui/EmbeddedResources.h"

namespace
{
// A missing, empty or unparsable resource gives a void var, so callers need no error path for the
// embedded texts.
juce::var parseEmbeddedJson (const char* resourceName)
{
    int size = 0;
    const char* data = EmbeddedResources::getNamedResource (resourceName, size);
    juce::var parsed;
    if (data == nullptr || size <= 0)
        return parsed;

    if (juce::JSON::parse (juce::String::fromUTF8 (data, size), parsed).failed())
        return {};
    return parsed;
}

std::unique_ptr<juce::XmlElement> parseEmbeddedXml (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (data, size));
}
} // namespace

//==============================================================================
juce::String MorveltLabsEditor::EditorTooltipWindow::getTipFor (juce::Component& c)
{
    // An empty string shows no tip, so disabling this window silences the editor's tips without
    // touching the components' own texts.
    return isEnabled() ? juce::TooltipWindow::getTipFor (c) : juce::String();
}

juce::File MorveltLabsEditor::getUserHelpFile()
{
    return juce::File (getMakerFolderPath (juce::String (MorveltLabsAudioProcessor::productName) + "_help.json"));
}

// Only the user's own file is reported on: the result is its read error, or empty on success. An
// embedded text that fails leaves its source null or void without a message.
juce::String MorveltLabsEditor::loadHelpSources (DynamicHelpOverlay& overlay)
{
    overlay.productHelpXml = parseEmbeddedXml (EmbeddedResources::help_xml, EmbeddedResources::help_xmlSize);
    overlay.frameworkHelpXml =
        parseEmbeddedXml (EmbeddedResources::defaultHelp_xml, EmbeddedResources::defaultHelp_xmlSize);
    overlay.productHelpJson = parseEmbeddedJson ("help_json");
    overlay.frameworkHelpJson = parseEmbeddedJson ("defaultHelp_json");

    const auto read = UserHelpFile::read (getUserHelpFile(), overlay.userHelpJson);
    return read.failed() ? read.getErrorMessage() : juce::String();
}

void MorveltLabsEditor::setHelpMode (bool on)
{
    if (! on)
    {
        endHelpMode();
        return;
    }

    auto overlay = std::make_unique<DynamicHelpOverlay>();

    const auto userFileProblem = loadHelpSources (*overlay);
    if (userFileProblem.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, "Help.json Error", userFileProblem,
                                                "Ok");

    // The tip is a window of its own, so that it can stand beside the editor's edges.
    overlay->tip.setAlwaysOnTop (true);
    overlay->tip.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                               | juce::ComponentPeer::windowIgnoresKeyPresses);
    overlay->startTimer (100);

    registerHelpAreas (*overlay);
    overlay->setScale (uiScale);

    // Deletes the overlay of an earlier call, if there is one, before the pointer is replaced.
    // This also enables tooltips again, so they must be disabled after it.
    endHelpMode();

    // Ownership passes to the raw member here; endHelpMode deletes it.
    helpOverlay = overlay.release();
    helpOverlay->addChangeListener (this);
    helpOverlay->addActionListener (this);
    helpOverlay->setScale (uiScale);
    helpOverlay->setBounds (0, 0, getWidth(), getHeight());
    addAndMakeVisible (helpOverlay);
    helpOverlay->toFront (false);

    tooltipWindow.setEnabled (false);
    tooltipWindow.hideTip();
}

void MorveltLabsEditor::endHelpMode()
{
    if (helpOverlay == nullptr)
        return;

    auto* overlay = helpOverlay;
    // Cleared before the removal and deletion, so that code they trigger finds no overlay to use.
    helpOverlay = nullptr;
    removeChildComponent (overlay);
    delete overlay;

    tooltipWindow.setEnabled (true);
}

void MorveltLabsEditor::registerHelpAreas (DynamicHelpOverlay& overlay)
{
    // The frame upkeep calls this again and again while help is shown; without clearing, the areas
    // would pile up.
    overlay.helpAreas.clearQuick();

    overlay.addHelpArea (undoButton.getBounds().getUnion (redoButton.getBounds()), "undoRedo", 0);
    overlay.addHelpArea (
        presetComboBox.getBounds().getUnion (nextPresetButton.getBounds()).getUnion (previousPresetButton.getBounds()),
        "presetManagement", 0);
    // The B buttons lie exactly over these two.
    overlay.addHelpArea (copyAToBButton.getBounds().getUnion (stateAButton.getBounds()), "abStates", 0);
    overlay.addHelpArea (settingsButton.getBounds(), "settings", 0);
    overlay.addHelpArea (helpButton.getBounds(), "help", 0);
}
