// What showing an outside text costs the editor's message thread, each at its cap: a help tip
// whose user entry holds a description as long as the help file's reader takes (one word, CJK
// text, combining marks, lone surrogates, line breaks, words), through the help overlay as help
// mode shows it; and the preset selector showing a preset name as long as the product's settings
// file can hold, bounded as the editor shows it.
//
// The "unbroken" and "raw" variants lay the same texts out as the editor did before they were
// bounded (the text handed to the text field and the selector as it stands), at sizes that still
// finish: the text field's layout of a long run grows with the square of its length.
//
// Runs without a window; the help overlay looks at the displays, so run it with a display (for
// example under xvfb-run).

#include "framework/OutsideFile.h"
#include "framework/OutsideText.h"
#include "framework/UserHelpFile.h"
#include "overlays/DynamicHelpOverlay.h"
#include "ui/FontStore.h"

#include <benchmark/benchmark.h>

namespace
{
enum TextShape
{
    oneWord = 0,
    cjk,
    combiningMarks,
    loneSurrogates,
    lineBreaks,
    words,
    numTextShapes
};

const char* const textShapeNames[] = { "word", "cjk", "combining", "surrogates", "lineBreaks", "words" };

/** A text of the shape with length characters. */
juce::String makeText (int shape, int length)
{
    const auto repeated = [] (const juce::String& s, int n) { return juce::String::repeatedString (s, n); };
    const auto character = [] (juce::juce_wchar c) { return juce::String::charToString (c); };
    switch (shape)
    {
        case oneWord: return repeated ("W", length);
        case cjk: return repeated (character (0x6c34), length);
        case combiningMarks: return "e" + repeated (character (0x0301), length - 1);
        case loneSurrogates: return repeated (character (0xd800), length);
        case lineBreaks: return repeated ("a\n", length / 2);
        default: return repeated ("word ", length / 5);
    }
}

/** The help overlay of an editor 764 pixels wide, with one area whose user entry has the
    description. */
struct TipRig
{
    explicit TipRig (const juce::String& description)
    {
        overlay.setSize (764, 400);
        overlay.setScale (1.0f);
        overlay.addHelpArea ({ 20, 10, 60, 24 }, "area", 0);
        overlay.currentArea = 0;
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("title", "Title");
        entry->setProperty ("description", description);
        auto help = std::make_unique<juce::DynamicObject>();
        help->setProperty ("area", entry.release());
        auto root = std::make_unique<juce::DynamicObject>();
        root->setProperty ("help", help.release());
        overlay.userHelpJson = root.release();
    }

    DynamicHelpOverlay overlay;
};

/** Help mode showing the tip for a description at the reader's bound. */
void tipShow (benchmark::State& state)
{
    const auto text = makeText ((int) state.range (0), (int) state.range (1));
    TipRig rig (text);
    for (auto _ : state)
    {
        rig.overlay.showTipForArea();
        benchmark::DoNotOptimize (rig.overlay.tip.textField.getTextHeight());
        state.PauseTiming();
        rig.overlay.tip.textField.clear();
        state.ResumeTiming();
    }
    state.counters["characters"] = (double) text.length();
    state.counters["tipHeight"] = (double) rig.overlay.tip.getHeight();
}

/** The text field of the tip laid out with the description as it stands, as before. */
void tipLayoutUnbroken (benchmark::State& state)
{
    const auto text = makeText ((int) state.range (0), (int) state.range (1));
    TipRig rig (text);
    auto& field = rig.overlay.tip.textField;
    const int width = (int) ((float) rig.overlay.tip.maxWidth - 18.0f + 0.5f);
    int height = 0;
    for (auto _ : state)
    {
        field.setText (text, false);
        field.setBounds (0, 0, width, 200);
        field.setBounds (0, 0, width, field.getTextHeight() + 2);
        height = field.getHeight();
        state.PauseTiming();
        field.clear();
        field.setBounds (0, 0, width, 10);
        state.ResumeTiming();
    }
    state.counters["characters"] = (double) text.length();
    state.counters["fieldHeight"] = (double) height;
}

/** The preset selector showing a name: its items renewed and the box drawn. */
void showInSelector (benchmark::State& state, bool bounded)
{
    const auto name = makeText ((int) state.range (0), (int) state.range (1));
    juce::ComboBox box;
    box.setBounds (0, 0, 300, 24);
    juce::Image image (juce::Image::ARGB, 300, 24, true);
    for (auto _ : state)
    {
        box.clear (juce::dontSendNotification);
        box.addItem (bounded ? OutsideText::shownName (name) : name, 1);
        box.setSelectedId (1, juce::dontSendNotification);
        juce::Graphics g (image);
        box.paintEntireComponent (g, false);
    }
    state.counters["characters"] = (double) name.length();
}

void presetSelector (benchmark::State& state)
{
    showInSelector (state, true);
}

void presetSelectorRaw (benchmark::State& state)
{
    showInSelector (state, false);
}

void eachShape (benchmark::internal::Benchmark* b, std::initializer_list<int> lengths)
{
    b->ArgNames ({ "shape", "characters" })->Unit (benchmark::kMillisecond);
    for (int shape = 0; shape < numTextShapes; ++shape)
        for (const int length : lengths)
            b->Args ({ shape, length });
}

// Beyond the reader's bound too: the tip's own line limit bounds the work for any text.
BENCHMARK (tipShow)->Apply ([] (auto* b) {
    eachShape (b, { UserHelpFile::maximumDescriptionLength, 64 * UserHelpFile::maximumDescriptionLength });
});
BENCHMARK (tipLayoutUnbroken)->Apply ([] (auto* b) {
    eachShape (b, { UserHelpFile::maximumDescriptionLength, 4 * UserHelpFile::maximumDescriptionLength });
});
BENCHMARK (presetSelector)->Apply ([] (auto* b) {
    eachShape (b, { OutsideText::maximumNameLength, (int) OutsideFile::maximumSettingsFileBytes });
});
BENCHMARK (presetSelectorRaw)->Apply ([] (auto* b) {
    eachShape (b, { (int) OutsideFile::maximumSettingsFileBytes / 16 });
});
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const FontStore::Holder fonts;
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
