#pragma once

// What the editor's dialog tests share: the preset elements of the settings file, a fresh
// processor that reads it, a maker folder that cannot be written, and a host that closes the
// editor when it hears of a change.

#include "EditorTestSupport.h"
#include "overlays/PresetDialogs.h"
#include "support/DesktopInput.h"

#include <functional>
#include <memory>

namespace gravlow::test
{
constexpr int firstUserSlot = testFactoryCount; // "_No_" 1000
constexpr int defaultPresetNumber = 1;          // slot 0 in the settings file

inline juce::File productSettingsFile()
{
    return juce::File (getMakerFolderPath ("KZR Gravlow.conf"));
}

/** The "preset" element numbered number in the settings file as it stands on disk, or null. */
inline std::unique_ptr<juce::XmlElement> storedPresetElement (int number)
{
    auto root = juce::parseXML (productSettingsFile());
    if (root == nullptr)
        return nullptr;
    if (auto* presets = findChildIgnoringCase (*root, "presets"))
        for (auto* e = presets->getFirstChildElement(); e != nullptr; e = e->getNextElement())
            if (e->getIntAttribute ("_No_") == number)
                return std::make_unique<juce::XmlElement> (*e);
    return nullptr;
}

/** A new instance, as after a restart: it reads the user presets from the settings file, as the
    product processor does when it is built. */
inline std::unique_ptr<TestProcessor> freshProcessorReadingTheFile()
{
    ProductSettings::releaseSettingsDocument();
    auto fresh = std::make_unique<TestProcessor>();
    const juce::ScopedLock sl (fresh->stateManager.mutex);
    const juce::ScopedLock fl (settingsFileLock);
    fresh->stateManager.getParamManager().loadUserPresets (fresh->stateManager.settingsFileName);
    return fresh;
}

/** The maker folder replaced by a file, so that nothing can be written into it (a mode bit would
    not stop a test that runs as root). */
inline void blockMakerFolder()
{
    const juce::File folder (getMakerFolderPath());
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    ProductSettings::releaseSettingsDocument();
}

/** A host that runs a hook when the processor tells it of a change (updateHostDisplay): a host
    may close the editor right there. */
struct HostThatReacts : juce::AudioProcessorListener
{
    explicit HostThatReacts (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostThatReacts() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override
    {
        ++changes;
        if (onChange)
        {
            const auto hook = std::move (onChange); // once
            onChange = nullptr;
            hook();
        }
    }

    juce::AudioProcessor& processor;
    std::function<void()> onChange;
    int changes = 0;
};

/** Types text into a field key by key (the field's own key handling: allowed characters, length). */
inline void typeInto (juce::TextEditor& field, const juce::String& text)
{
    for (auto c : text)
        field.keyPressed (keyFor (c));
    EXPECT_TRUE (deliverPostedMessages());
}

/** Everything of the preset state that a failed or ignored command must leave alone. */
struct PresetStateSummary
{
    int currentIndex = 0;
    std::vector<juce::String> names;
    std::vector<bool> defined;
    std::vector<double> live;
    int undoable = 0;
    juce::String file;

    bool operator== (const PresetStateSummary& o) const
    {
        return currentIndex == o.currentIndex && names == o.names && defined == o.defined && live == o.live
               && undoable == o.undoable && file == o.file;
    }
};

inline std::ostream& operator<< (std::ostream& os, const PresetStateSummary& s)
{
    os << "{slot " << s.currentIndex << ",";
    for (size_t i = 0; i < s.names.size(); ++i)
        os << " " << s.names[i] << (s.defined[i] ? "" : "(-)");
    return os << ", " << s.undoable << " undoable}";
}

inline PresetStateSummary summarise (MorveltLabsAudioProcessor& p)
{
    auto& sm = p.stateManager;
    const juce::ScopedLock sl (sm.mutex);
    auto& pm = sm.getParamManager();
    PresetStateSummary s;
    s.currentIndex = pm.currentIndex;
    for (const auto& slot : pm.presets)
    {
        s.names.push_back (slot.name);
        s.defined.push_back (slot.defined);
    }
    for (int i = 0; i < pm.getNumParameters(); ++i)
        s.live.push_back (pm.getParameter (i).getValue());
    s.undoable = sm.history.getNumUndoable();
    const auto file = productSettingsFile();
    s.file = file.existsAsFile() ? file.loadFileAsString() : juce::String ("(no file)");
    return s;
}
} // namespace gravlow::test
