#include "editor/MorveltLabsEditor.h"

#include "framework/OutsideXml.h"
#include "overlays/PresetDialogs.h"
#include "overlays/SharePresetOverlay.h"
#include "ui/TextClipboard.h"

// The state as text: copied to the clipboard, shared, and pasted back.
//
// A pasted text comes from anywhere (another program, an e-mail, a web page), so it is checked
// before anything of it is used: its size and form first, then its element's name, and only then
// are the attributes this product knows handed to the preset reader, whose parameter parsers
// refuse what they cannot read.

namespace
{
/** The element name of the state text: the product name without blanks. */
juce::String stateElementName()
{
    return juce::String (MorveltLabsAudioProcessor::productName).removeCharacters (" ");
}

/** The share code's preset-name attribute. */
const juce::String presetNameAttribute ("_preset_name");

/** The element of a pasted text when it is a state text of this product, else null. */
std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.length() > MorveltLabsEditor::maximumStateTextLength)
        return nullptr;

    // A state text is one element and nothing else. A declaration, comment or DOCTYPE has no place
    // in it, and a DTD would have the XML reader expand its entities (or read a file it names).
    const auto name = stateElementName();
    if (! trimmed.startsWith ("<" + name) || trimmed.contains ("<!") || trimmed.contains ("<?"))
        return nullptr;

    // One element and nothing after it, nested no deeper than the XML check allows.
    auto element = OutsideXml::parse (trimmed, nullptr, OutsideXml::Extent::singleElement);
    if (element == nullptr || element->getTagName() != name)
        return nullptr;
    return element;
}

/** A preset name that may be given to a new user preset: the characters and length of the
    create-preset dialog, not empty once trimmed. */
bool isAcceptablePresetName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return trimmed.isNotEmpty() && name.length() <= AddUserPresetOverlay::maximumNameLength
           && name.containsOnly (AddUserPresetOverlay::allowedNameCharacters);
}
} // namespace

//==============================================================================
juce::String MorveltLabsEditor::makeStateText()
{
    juce::XmlElement element (stateElementName());
    stateManager->writeCurrentStateXml (element);

    // One line, no declaration: the whole state fits on the clipboard as a single line of text.
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    juce::MemoryOutputStream stream (256);
    element.writeTo (stream, format);
    return stream.toUTF8();
}

void MorveltLabsEditor::copyStateToClipboard()
{
    TextClipboard::copyText (makeStateText());
}

void MorveltLabsEditor::pasteStateFromClipboard()
{
    applyStateText (TextClipboard::getText());
}

void MorveltLabsEditor::applyStateText (const juce::String& text)
{
    const auto pasted = parseStateText (text);
    if (pasted == nullptr)
        return;

    auto& sm = *stateManager;
    auto& pm = sm.getParamManager();
    const int count = pm.getNumParameters();

    // Only what this product knows goes on: the saved parameters (under their ids, or their
    // alternate ids) and its extra attributes. No "logical" child (whose raw numbers would bypass
    // the parameters' parsers), no bookkeeping attribute, and never the share code's preset name.
    juce::XmlElement state (pasted->getTagName());
    for (int i = 0; i < count; ++i)
    {
        const auto& p = pm.getParameter (i);
        if ((p.getFlags() & Parameter::notSaved) != 0)
            continue;
        for (const auto& key : { p.getID(), p.hasAlternateID() ? p.getAlternateID() : juce::String() })
            if (key.isNotEmpty() && pasted->hasAttribute (key))
                state.setAttribute (key, pasted->getStringAttribute (key));
    }
    for (const auto& key : pm.extraAttributeKeys)
        if (key != presetNameAttribute && pasted->hasAttribute (key))
            state.setAttribute (key, pasted->getStringAttribute (key));

    {
        const juce::ScopedLock sl (sm.mutex);

        std::vector<double> before ((size_t) count);
        for (int i = 0; i < count; ++i)
            before[(size_t) i] = pm.getParameter (i).getValue();
        const auto attributesBefore = pm.currentExtraAttributes;

        sm.applyStateXml (state);

        bool changed = pm.currentExtraAttributes != attributesBefore;
        for (int i = 0; i < count && ! changed; ++i)
            changed = pm.getParameter (i).getValue() != before[(size_t) i];

        // One undo step gives back the whole state as it was before the paste.
        if (changed && sm.historyEnabled)
        {
            const int current = pm.currentIndex;
            const auto name = pm.isValidSlot (current) ? pm.presets[(size_t) current].name : juce::String();
            sm.history.pushPresetRestore (name, before.data(), attributesBefore);
            sm.historyPushed = true;
        }

        sm.abEqual = pm.equalsInactiveABState();
        sm.modified = pm.isPresetModified();
        sm.changeFlags |= StateManager::presetRestored;
    }

    // A share code with a preset name: the state just applied becomes a new user preset of that
    // name, as the share window promises. A name that a slot already has, or that the create
    // dialog would not accept, only applies the state.
    const auto presetName = pasted->getStringAttribute (presetNameAttribute);
    if (isAcceptablePresetName (presetName) && ! sm.hasPresetNamed (presetName.trim()))
    {
        // The host is told by the command; it may close the editor while it hears of it.
        const juce::Component::SafePointer<MorveltLabsEditor> safeThis (this);
        const auto outcome = PresetCommands (audioProcessor).addUserPreset (presetName);
        if (safeThis != nullptr)
            showPresetCommandFailure (outcome);
        return;
    }

    notifyHost();
}
