#include "editor/MorveltLabsEditor.h"

// Help mode: the help overlay's life, its help texts and the toolbar's help areas.

#include "framework/OutsideFile.h"
#include "framework/SettingsXml.h"
#include "overlays/DynamicHelpOverlay.h"
#include "ui/EmbeddedResources.h"

namespace
{
/** The user's help file is a few kilobytes; anything far larger is not one. */
constexpr juce::int64 maximumUserHelpBytes = 1024 * 1024;

/** The JSON parser descends once per nested object or array; a file nested deeper than any help
    file would be is refused before it could exhaust the stack. */
constexpr int maximumJsonNesting = 32;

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

/** How deeply objects and arrays nest in a JSON text, brackets inside strings not counted; stops
    counting once beyond limit. */
int jsonNestingDepth (const juce::String& text, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                inString = false;
        }
        else if (c == '"' || c == '\'')
        {
            inString = true;
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            deepest = juce::jmax (deepest, ++depth);
            if (deepest > limit)
                break;
        }
        else if (c == '}' || c == ']')
        {
            depth = juce::jmax (0, depth - 1);
        }
    }
    return deepest;
}

/** The user's help file as text (empty when it is missing or not a plain file), or why it cannot
    be used. */
juce::Result readUserHelpText (const juce::File& file, juce::String& text)
{
    text.clear();
    if (file.getFullPathName().isEmpty())
        return juce::Result::ok();

    // Something other than a file in its place (a folder, a pipe, a device) counts as no file.
    juce::MemoryBlock bytes;
    const auto read = OutsideFile::readBytes (file, maximumUserHelpBytes, bytes);
    if (read.isMissing() || read.isNotAFile())
        return juce::Result::ok();
    if (read.wasRefused())
        return juce::Result::fail ("The file cannot be used. " + read.reason);

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getSize();
    const auto byteAt = [&] (int i) { return (unsigned char) data[i]; };

    const bool utf16 =
        size >= 2 && ((byteAt (0) == 0xff && byteAt (1) == 0xfe) || (byteAt (0) == 0xfe && byteAt (1) == 0xff));
    if (utf16)
    {
        text = juce::String::createStringFromData (data, size);
        return juce::Result::ok();
    }

    const int start = (size >= 3 && byteAt (0) == 0xef && byteAt (1) == 0xbb && byteAt (2) == 0xbf) ? 3 : 0;
    if (! juce::CharPointer_UTF8::isValidString (data + start, size - start))
        return juce::Result::fail ("The file is not UTF-8 text.");

    text = juce::String::fromUTF8 (data + start, size - start);
    return juce::Result::ok();
}
} // namespace

//==============================================================================
juce::String MorveltLabsEditor::EditorTooltipWindow::getTipFor (juce::Component& c)
{
    return isEnabled() ? juce::TooltipWindow::getTipFor (c) : juce::String();
}

juce::File MorveltLabsEditor::getUserHelpFile()
{
    return juce::File (getMakerFolderPath (juce::String (MorveltLabsAudioProcessor::productName) + "_help.json"));
}

juce::String MorveltLabsEditor::loadHelpSources (DynamicHelpOverlay& overlay)
{
    overlay.productHelpXml = parseEmbeddedXml (EmbeddedResources::help_xml, EmbeddedResources::help_xmlSize);
    overlay.frameworkHelpXml =
        parseEmbeddedXml (EmbeddedResources::defaultHelp_xml, EmbeddedResources::defaultHelp_xmlSize);
    overlay.productHelpJson = parseEmbeddedJson ("help_json");
    overlay.frameworkHelpJson = parseEmbeddedJson ("defaultHelp_json");
    overlay.userHelpJson = juce::var();

    juce::String text;
    const auto read = readUserHelpText (getUserHelpFile(), text);
    if (read.failed())
        return read.getErrorMessage();

    if (jsonNestingDepth (text, maximumJsonNesting) > maximumJsonNesting)
        return "The file nests objects and arrays more than " + juce::String (maximumJsonNesting) + " levels deep.";

    // An empty text parses without error (and gives no entries).
    juce::var parsed;
    const auto parse = juce::JSON::parse (text, parsed);
    if (parse.failed())
        return parse.getErrorMessage();

    overlay.userHelpJson = parsed;
    return {};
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

    endHelpMode();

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
    helpOverlay = nullptr;
    removeChildComponent (overlay);
    delete overlay;

    tooltipWindow.setEnabled (true);
}

void MorveltLabsEditor::registerHelpAreas (DynamicHelpOverlay& overlay)
{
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
