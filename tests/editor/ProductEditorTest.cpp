/*
 * Drives the product editor against a real processor and checks layout, parameter binding,
 * dimming, help areas and the spectrum and filter displays. The fixture tests store settings or
 * parameters, open an editor, and advance it with runFrames or with a rig that also feeds audio.
 * Parameter changes reach the controls and the display through frames, so a frame has to run
 * between a change and the check of its effect. The tests without the fixture call the static
 * functions of ProductDisplay with handmade engine states and snapshots. The processor is declared
 * before its editor so that it outlives it.
 */
#include "ProductEditorTestSupport.h"

#include "editor/ProductDisplayData.h"
#include "engine/SlopeParameter.h"
#include "overlays/DynamicHelpOverlay.h"
#include "ui/ThemeColours.h"

#include <complex>

using namespace gravlow::test;

namespace
{
using ProductEditor = EditorFixture;
using Editor = KzrHighmereAudioProcessorEditor;

std::unique_ptr<Editor> openEditor (KzrHighmereAudioProcessor& processor, float scale = 1.0f)
{
    // The scale must be stored before the editor is constructed, which takes it up from the
    // settings. Two decimals are written, so 1.5 is stored as "1.50".
    processor.stateManager.setSetting ("ui_scale", "scale", juce::String (scale, 2));
    return std::make_unique<Editor> (processor);
}

/** A click after the history's merge window (50 ms), so that it makes an undo step of its own. */
void clickAlone (juce::Button& button)
{
    juce::Thread::sleep (60);
    click (button);
}

/** The undo steps one change of the parameter makes (none for those kept out of the history). */
int stepsOf (Parameter& parameter)
{
    // Tests add this to the earlier step count, so parameters in and out of the history can share
    // one expectation.
    return (parameter.getFlags() & Parameter::notInHistory) == 0 ? 1 : 0;
}

//==============================================================================
struct Placement
{
    const char* name;
    // A function rather than a pointer, because the table is used with a new editor for each
    // scale.
    std::function<juce::Component&(Editor&)> component;
    // Bounds are relative to the parent. For the display and the toolbar buttons that is the
    // editor; for the controls it is the plot, which begins below the toolbar.
    juce::Rectangle<int> atScale1, atScale15;
};

std::vector<Placement> placements()
{
    // Worked out from the layout rules at 680 x 539 (T = 29) and 1020 x 808 (T = 43).
    return {
        // clang-format off
        { "display", [] (Editor& e) -> juce::Component& { return e.display; }, { 0, 29, 680, 510 }, { 0, 43, 1020, 765 } },
        { "fullscreen", [] (Editor& e) -> juce::Component& { return e.fullscreenButton; }, { 577, 3, 24, 22 }, { 863, 5, 36, 33 } },
        { "frequency", [] (Editor& e) -> juce::Component& { return e.frequencySlider; }, { 166, 393, 110, 110 }, { 249, 589, 166, 166 } },
        { "slope", [] (Editor& e) -> juce::Component& { return e.slopeSlider; }, { 287, 393, 78, 78 }, { 432, 589, 118, 118 } },
        { "min", [] (Editor& e) -> juce::Component& { return e.minPhaseButton; }, { 292, 471, 32, 24 }, { 440, 707, 48, 36 } },
        { "mxd", [] (Editor& e) -> juce::Component& { return e.mixedPhaseButton; }, { 327, 471, 32, 24 }, { 493, 707, 48, 36 } },
        { "mix", [] (Editor& e) -> juce::Component& { return e.mixSlider; }, { 376, 411, 90, 90 }, { 567, 616, 136, 136 } },
        { "dynamic", [] (Editor& e) -> juce::Component& { return e.dynamicButton; }, { 481, 415, 71, 24 }, { 726, 622, 107, 36 } },
        { "even", [] (Editor& e) -> juce::Component& { return e.evenButton; }, { 481, 446, 34, 24 }, { 726, 669, 51, 36 } },
        { "odd", [] (Editor& e) -> juce::Component& { return e.oddButton; }, { 518, 446, 34, 24 }, { 782, 669, 51, 36 } },
        { "sub", [] (Editor& e) -> juce::Component& { return e.subButton; }, { 481, 471, 71, 24 }, { 726, 707, 107, 36 } },
        { "bypass", [] (Editor& e) -> juce::Component& { return e.bypassButton; }, { 590, 415, 71, 55 }, { 885, 622, 107, 83 } },
        { "bypassAll", [] (Editor& e) -> juce::Component& { return e.bypassAllButton; }, { 590, 471, 71, 24 }, { 885, 707, 107, 36 } },
        { "analyserIn", [] (Editor& e) -> juce::Component& { return e.analyserInButton; }, { 497, 4, 32, 23 }, { 743, 6, 48, 35 } },
        { "analyserOut", [] (Editor& e) -> juce::Component& { return e.analyserOutButton; }, { 532, 4, 32, 23 }, { 796, 6, 48, 35 } },
        { "resizeHandle", [] (Editor& e) -> juce::Component& { return e.resizeHandle; }, { 664, 494, 16, 16 }, { 996, 741, 24, 24 } },
        // clang-format on
    };
}
} // namespace

// The two columns of the table are independent expectations, since sizes are rounded at each
// scale. The height of 539 becomes 808, the toolbar's 29 becomes 43, and so the display is 539 -
// 29 = 510 high at scale 1 and 808 - 43 = 765 at scale 1.5.
TEST_F (ProductEditor, LayoutAtTheDefaultSizeFollowsTheDesignRulesAtEachScale)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        // openEditor leaves its scale in the settings, so each round starts by clearing them.
        clearSettings();
        KzrHighmereAudioProcessor processor;
        auto editor = openEditor (processor, scale);
        auto& e = *editor;
        // Stops here if the scale was not taken up, since otherwise the whole layout would be
        // compared with the wrong column.
        ASSERT_FLOAT_EQ (e.uiScale, scale);
        // The position of the window does not matter, so only its size is compared.
        EXPECT_EQ (e.getBounds().withZeroOrigin(),
                   scale == 1.0f ? juce::Rectangle<int> (680, 539) : juce::Rectangle<int> (1020, 808));
        EXPECT_EQ (e.toolbarHeight, scale == 1.0f ? 29 : 43);

        for (const auto& p : placements())
            EXPECT_EQ (p.component (e).getBounds(), scale == 1.0f ? p.atScale1 : p.atScale15)
                << p.name << " at " << scale;

        // The box is not scaled evenly: 64 becomes 96, but 24 becomes 34 and not 36.
        const int boxWidth = scale == 1.0f ? 64 : 96, boxHeight = scale == 1.0f ? 24 : 34;
        for (auto* knob : { &e.frequencySlider, &e.slopeSlider, &e.mixSlider })
        {
            EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_EQ (knob->getTextBoxWidth(), boxWidth);
            EXPECT_EQ (knob->getTextBoxHeight(), boxHeight);
        }

        // The regions end at the window's border: 650 + 30 and 670 + 10 give the width of 680, and
        // 509 + 30 and 529 + 10 give the height of 539. The corner overlaps both edges, so the
        // order in which they are tested matters to whoever uses them.
        if (scale == 1.0f)
        {
            EXPECT_EQ (e.resizeCorner, juce::Rectangle<int> (650, 509, 30, 30));
            EXPECT_EQ (e.dcArea, juce::Rectangle<int> (0, 0, 10, 539));
            EXPECT_EQ (e.resizeRightEdge, juce::Rectangle<int> (670, 0, 10, 539));
            EXPECT_EQ (e.resizeBottomEdge, juce::Rectangle<int> (0, 529, 680, 10));
        }
    }
}

TEST_F (ProductEditor, TheKnobRowMovesRightOnlyOnceTheWindowIsWideEnough)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);

    // G = (W - 363 - 94) / 3: 166 is reached at W = 955.
    for (const auto& [width, x] :
         std::vector<std::pair<int, int>> { { 660, 166 }, { 955, 166 }, { 958, 167 }, { 1200, 247 } })
    {
        // At a width of 660 the formula gives 203 / 3, about 67, so the minimum of 166 holds. At
        // 958 it is 501 / 3 = 167, and at 1200 it is 743 / 3 = 247.67, cut down to 247.
        editor->setSize (width, 539);
        EXPECT_EQ (editor->frequencySlider.getX(), x) << width;
        // The slope knob keeps its distance of 121 from the frequency knob, as in the table above,
        // where 287 - 166 = 121.
        EXPECT_EQ (editor->slopeSlider.getX(), x + 121) << width;
        // The bypass button follows the right border instead of the knob row: 680 - 90 = 590 at
        // the default width.
        EXPECT_EQ (editor->bypassButton.getX(), width - 90) << width;
    }
}

TEST_F (ProductEditor, ControlsAreBoundToTheirParametersAndSitOnThePlot)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;
    auto* plot = &e.display.plot;

    struct Knob
    {
        RotaryVUSlider2* knob;
        const char* name;
        int index;
    };
    for (const auto& k : { Knob { &e.frequencySlider, "Freq", P::freq }, Knob { &e.slopeSlider, "Slope", P::slope },
                           Knob { &e.mixSlider, "Mix", P::mix } })
    {
        auto& parameter = processor.getProductParameter (k.index);
        EXPECT_EQ (k.knob->getName(), k.name);
        EXPECT_EQ (k.knob->parameterIndex, k.index) << k.name;
        EXPECT_EQ (k.knob->parameter, &parameter) << k.name;
        EXPECT_EQ (k.knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_FLOAT_EQ (k.knob->arcThickness, 0.55f);
        // The ruler works in normalised units, while rangeDefault is in the parameter's own, hence
        // the conversion.
        EXPECT_FLOAT_EQ (k.knob->ruler.defaultValue, parameter.convertToNormalised (parameter.rangeDefault)) << k.name;
        EXPECT_EQ (&k.knob->getLookAndFeel(), &e.controlLookAndFeel);
        EXPECT_EQ (k.knob->getParentComponent(), plot) << k.name;
        EXPECT_EQ (k.knob->vuColour, ThemeColours::highlight.withAlpha ((juce::uint8) 0x7f));
    }
    // The size is asserted before the entries are read. The order is frequency, mix, slope, which
    // is not the order from left to right on screen; code that goes by index depends on it.
    ASSERT_EQ (e.boundSliders.size(), 3);
    EXPECT_EQ (e.boundSliders[0], &e.frequencySlider);
    EXPECT_EQ (e.boundSliders[1], &e.mixSlider);
    EXPECT_EQ (e.boundSliders[2], &e.slopeSlider);

    // The parent decides the coordinate system. These buttons lie on the plot, so their bounds
    // need the display's position added to become editor coordinates.
    for (juce::TextButton* b : { &e.bypassButton, &e.bypassAllButton, &e.dynamicButton, &e.subButton, &e.evenButton,
                                 &e.oddButton, &e.minPhaseButton, &e.mixedPhaseButton })
        EXPECT_EQ (b->getParentComponent(), plot) << b->getButtonText();
    // These three are direct children of the editor, so their bounds are already in editor
    // coordinates.
    for (juce::TextButton* b : { &e.analyserInButton, &e.analyserOutButton, &e.fullscreenButton })
        EXPECT_EQ (b->getParentComponent(), &e) << b->getButtonText();
    EXPECT_EQ (e.resizeHandle.getParentComponent(), plot);
    EXPECT_EQ (e.display.getParentComponent(), &e);
    EXPECT_EQ (&e.fullscreenButton.getLookAndFeel(), &e.toolbarSymbolLookAndFeel);

    for (juce::TextButton* b :
         { &e.bypassButton, &e.bypassAllButton, &e.dynamicButton, &e.subButton, &e.evenButton, &e.oddButton,
           &e.minPhaseButton, &e.mixedPhaseButton, &e.analyserInButton, &e.analyserOutButton, &e.fullscreenButton })
    {
        EXPECT_TRUE (b->getClickingTogglesState()) << b->getButtonText();
        EXPECT_FALSE (b->getWantsKeyboardFocus()) << b->getButtonText();
        EXPECT_TRUE (b->isVisible()) << b->getButtonText();
        // The fullscreen button is left out because it has the toolbar's symbol look, checked
        // above.
        if (b != &e.fullscreenButton)
            EXPECT_EQ (&b->getLookAndFeel(), &e.controlLookAndFeel) << b->getButtonText();
    }

    // The display's range and the frame clock.
    EXPECT_EQ (e.display.dBMin, -160.0f);
    EXPECT_EQ (e.display.dBMax, 10.0f);
    EXPECT_EQ (e.display.fMin, 2.0f);
    EXPECT_EQ (e.display.fMax, 250.0f);
    // 100 frames a second make an interval of 1000 / 100 = 10 ms.
    EXPECT_EQ (e.frameRate, 100);
    EXPECT_EQ (e.timerThread.intervalMs, 10);
    // A request for another rate has no effect: the rate stays at 100 and the interval at 10 ms.
    e.setFrameRate (25);
    EXPECT_EQ (e.frameRate, 100);
    EXPECT_EQ (e.timerThread.intervalMs, 10);

    // The analysers run only while an editor exists.
    EXPECT_TRUE (processor.editorOpen.load());
    // Destroys the editor while the processor lives on. The reference e and the pointer plot are
    // dangling from here, so nothing below may use them.
    editor.reset();
    EXPECT_FALSE (processor.editorOpen.load());
}

TEST_F (ProductEditor, TheFirstFramesBringEveryControlInLineWithItsParameter)
{
    KzrHighmereAudioProcessor processor;
    // The parameters are changed before the editor exists, so the controls cannot learn of them
    // from a change made while they are listening; the first frame has to bring the values over.
    processor.getProductParameter (P::dynamic).setValue (true, 1.0);
    processor.getProductParameter (P::phase).setValue (true, 1.0);
    processor.getProductParameter (P::analyserOut).setValue (true, 0.0);
    processor.getProductParameter (P::freq).setValue (true, 35.0);
    auto editor = openEditor (processor);
    runFrames (*editor, 1);

    auto& e = *editor;
    EXPECT_TRUE (e.dynamicButton.getToggleState());
    // Both phase buttons show one parameter: with the value 1 Min is off and Mxd is on.
    EXPECT_FALSE (e.minPhaseButton.getToggleState());
    EXPECT_TRUE (e.mixedPhaseButton.getToggleState());
    // The input analyser was not touched above, so this is its default state, in contrast to the
    // output analyser that was switched off.
    EXPECT_TRUE (e.analyserInButton.getToggleState());
    EXPECT_FALSE (e.analyserOutButton.getToggleState());
    EXPECT_TRUE (e.display.inputShown);
    EXPECT_FALSE (e.display.outputShown);
    // The slider carries the normalised value, not the 35 that was set.
    EXPECT_NEAR (e.frequencySlider.getValue(), processor.getProductParameter (P::freq).getNormalisedValue(), 1e-6);
}

TEST_F (ProductEditor, EachSwitchClickSetsItsParameterThroughTheHistory)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;
    runFrames (e, 1);

    // Min and Mxd are missing here because they share one parameter, which the next test covers.
    const std::vector<std::pair<juce::TextButton*, int>> switches { { &e.bypassButton, P::bypass },
                                                                    { &e.bypassAllButton, P::bypassAll },
                                                                    // clang-format off
                                                                    { &e.dynamicButton, P::dynamic },   { &e.analyserInButton, P::analyserIn },
                                                                    { &e.analyserOutButton, P::analyserOut }, { &e.subButton, P::sub },
                                                                    { &e.evenButton, P::even },         { &e.oddButton, P::odd } };
    // clang-format on
    for (const auto& [button, index] : switches)
    {
        auto& parameter = processor.getProductParameter (index);
        const bool before = parameter.getBoolValue();
        // The click toggles the button's own state, so button and parameter have to agree
        // beforehand for the result to be the opposite of the old value.
        ASSERT_EQ (button->getToggleState(), before) << button->getButtonText();
        const int steps = undoSteps (processor);

        // Comes at least 60 ms after the click that ended the previous round, so the two are not
        // merged and the step count can be compared.
        clickAlone (*button);
        EXPECT_EQ (parameter.getBoolValue(), ! before) << button->getButtonText();
        EXPECT_EQ (undoSteps (processor), steps + stepsOf (parameter)) << button->getButtonText();

        // Checks that the frame, which copies the parameter to the button, agrees with the state
        // the click left behind.
        runFrames (e, 1);
        EXPECT_EQ (button->getToggleState(), ! before) << button->getButtonText();

        click (*button); // back, so that bypass and "Bypass All" do not linger
        runFrames (e, 1);
        EXPECT_EQ (parameter.getBoolValue(), before) << button->getButtonText();
    }
}

// Either button flips the phase whatever its own state: clicking Min while it is lit selects mixed
// phase, and clicking Mxd while it is lit goes back to minimum phase.
TEST_F (ProductEditor, MinAndMxdSelectThePhaseAndExactlyOneIsLitAfterTheNextFrame)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;
    auto& phase = processor.getProductParameter (P::phase);

    struct Case
    {
        const char* what;
        juce::TextButton* button;
        // 0 is minimum phase, with Min lit, and 1 is mixed phase, with Mxd lit.
        int phaseBefore, phaseAfter;
    };
    for (const auto& c :
         { Case { "Min while on", &e.minPhaseButton, 0, 1 }, Case { "Min while off", &e.minPhaseButton, 1, 0 },
           Case { "Mxd while off", &e.mixedPhaseButton, 0, 1 }, Case { "Mxd while on", &e.mixedPhaseButton, 1, 0 } })
    {
        processor.setParameterWithHistory (P::phase, (float) c.phaseBefore);
        // The buttons must show the starting phase before the click, since a click toggles the
        // state they have.
        runFrames (e, 1);
        ASSERT_EQ (e.minPhaseButton.getToggleState(), c.phaseBefore == 0) << c.what;
        const int steps = undoSteps (processor);

        // The pause separates the click from the change made at the start of the round, which goes
        // through the history as well; merged, they would not add a step.
        clickAlone (*c.button);
        EXPECT_EQ (phase.getIntValue(), c.phaseAfter) << c.what;
        EXPECT_EQ (undoSteps (processor), steps + stepsOf (phase)) << c.what;

        runFrames (e, 1);
        // A click toggles just the button it hits, so the pair may disagree with the parameter
        // until a frame has set both from it.
        EXPECT_NE (e.minPhaseButton.getToggleState(), e.mixedPhaseButton.getToggleState()) << c.what;
        EXPECT_EQ (e.minPhaseButton.getToggleState(), c.phaseAfter == 0) << c.what;
    }
}

TEST_F (ProductEditor, BypassDimsTheControlsButNotBypassAllOrFullscreen)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;
    runFrames (e, 2);

    const std::vector<juce::Component*> dimmedByBypass { &e.frequencySlider, &e.mixSlider,        &e.slopeSlider,
                                                         &e.dynamicButton,   &e.analyserInButton, &e.analyserOutButton,
                                                         &e.evenButton,      &e.oddButton,        &e.subButton,
                                                         &e.minPhaseButton,  &e.mixedPhaseButton };
    // Sets the baseline: without it, a control that was dimmed from the start would pass the check
    // after bypassing.
    for (auto* c : dimmedByBypass)
        EXPECT_EQ (c->getAlpha(), 1.0f) << c->getName();
    EXPECT_FALSE (e.display.dimmed);

    click (e.bypassButton);
    runFrames (e, 1);
    // A component stores its opacity in steps of 1/255, about 0.004, so 0.3 cannot be kept
    // exactly. The nearest values are 76/255 = 0.298 and 77/255 = 0.302, both within the
    // tolerance.
    for (auto* c : dimmedByBypass)
        EXPECT_NEAR (c->getAlpha(), 0.3f, 0.003f) << juce::String (c->getName()) << " " << c->getComponentID();
    // The casts give the list one element type, which the compiler needs to deduce it.
    for (juce::Component* c :
         { static_cast<juce::Component*> (&e.bypassButton), static_cast<juce::Component*> (&e.bypassAllButton),
           static_cast<juce::Component*> (&e.fullscreenButton) })
        EXPECT_EQ (c->getAlpha(), 1.0f);
    EXPECT_TRUE (e.display.dimmed);
    // The ruler and the curve layer carry their own state, so the display's flag alone does not
    // prove that they were dimmed.
    EXPECT_NEAR (e.display.horizontalRuler.getAlpha(), 0.3f, 0.003f);
    EXPECT_TRUE (e.display.curveLayer->dimmed);

    click (e.bypassButton);
    runFrames (e, 1);
    for (auto* c : dimmedByBypass)
        EXPECT_EQ (c->getAlpha(), 1.0f);
    EXPECT_FALSE (e.display.dimmed);

    // A disabled control is dimmed with nothing bypassed.
    e.slopeSlider.setEnabled (false);
    runFrames (e, 1);
    EXPECT_NEAR (e.slopeSlider.getAlpha(), 0.3f, 0.003f);
    EXPECT_EQ (e.mixSlider.getAlpha(), 1.0f);
}

TEST_F (ProductEditor, BypassAllInAnotherInstanceDimsBypassToo)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;
    runFrames (e, 2);

    {
        // Lives in a scope of its own, because its destruction is the second half of the test.
        KzrHighmereAudioProcessor other;
        other.setParameterWithHistory (P::bypassAll, 1.0f);
        // The flag is static and so shared by the instances in this process; that is how a switch
        // in one reaches the editor of another.
        ASSERT_TRUE (KzrHighmereAudioProcessor::bypassAllActive.load());

        runFrames (e, 2); // one frame asks for the item, the next reads it
        EXPECT_TRUE (e.globalBypass);
        EXPECT_NEAR (e.bypassButton.getAlpha(), 0.3f, 0.003f);
        EXPECT_NEAR (e.frequencySlider.getAlpha(), 0.3f, 0.003f);
        // Only this button stays bright. The bypass button, which the instance's own bypass leaves
        // bright, is dimmed here.
        EXPECT_EQ (e.bypassAllButton.getAlpha(), 1.0f);
        EXPECT_FALSE (e.bypassAllButton.getToggleState()) << "this instance's own switch stays off";
        EXPECT_TRUE (e.display.dimmed);
    }

    // The other instance is gone and with it "Bypass All".
    runFrames (e, 2);
    // Nobody switched the parameter back: destroying the instance that had set it is enough to end
    // the shared state.
    EXPECT_FALSE (e.globalBypass);
    EXPECT_EQ (e.bypassButton.getAlpha(), 1.0f);
    EXPECT_FALSE (e.display.dimmed);
}

TEST_F (ProductEditor, HelpModeTakesTheProductAreasAfterTheToolbarsWithoutResizeAreasInFullscreen)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;

    e.setHelpMode (true);
    ASSERT_NE (e.helpOverlay, nullptr);
    runFrames (e, 2);

    // The order is part of the expectation, since the areas are compared by position.
    const juce::StringArray productKeys { "fullscreen", "resize",     "resizeH",     "resizeV", "resizeHandle",
                                          "frequency",  "slope",      "mix",         "dynamic", "bypass",
                                          "bypassall",  "analyzerIn", "analyzerOut", "dc",      "even",
                                          "odd",        "sub",        "min",         "lin",     "display" };
    const auto& areas = e.helpOverlay->helpAreas;
    // Strictly greater, so at least one area must come before those of the product. It also keeps
    // the first index from becoming negative.
    ASSERT_GT (areas.size(), productKeys.size());
    // The product's 20 areas are the last ones; with 25 areas in total they would begin at index
    // 5.
    const int first = areas.size() - productKeys.size();
    for (int i = 0; i < productKeys.size(); ++i)
        EXPECT_EQ (areas[first + i].helpKey, productKeys[i]) << i;

    // Plot children in editor coordinates; the tip sides as laid down for each control.
    const auto& frequency = areas[first + productKeys.indexOf ("frequency")];
    // The knob's bounds are relative to the plot, so the display's position is added: (166, 393)
    // becomes (166, 422) with a toolbar 29 high.
    EXPECT_EQ (frequency.area, e.frequencySlider.getBounds() + e.display.getPosition());
    EXPECT_EQ (frequency.placement, 2);
    EXPECT_EQ (areas[first + productKeys.indexOf ("analyzerIn")].area, e.analyserInButton.getBounds());
    EXPECT_EQ (areas[first + productKeys.indexOf ("even")].placement, 1);
    // The area begins 20 below the toolbar, at 49, and is 369 high. It ends at 418, just above the
    // frequency and slope knobs, which begin at 422.
    EXPECT_EQ (areas[first + productKeys.indexOf ("display")].area, juce::Rectangle<int> (0, 29 + 20, 680, 539 - 170));

    // In fullscreen there is no window edge to resize.
    e.isFullscreen = true;
    juce::StringArray fullscreenKeys;
    for (const auto& area : e.getProductHelpAreas())
        fullscreenKeys.add (area.key);
    e.isFullscreen = false;
    for (const auto* key : { "resize", "resizeH", "resizeV", "resizeHandle" })
        EXPECT_FALSE (fullscreenKeys.contains (key)) << key;
    // The four resize keys are gone and nothing else is: 20 - 4 = 16.
    EXPECT_EQ (fullscreenKeys.size(), productKeys.size() - 4);

    e.setHelpMode (false);
}

// The return value tells whether the key was used. Escape outside fullscreen and a plain "c" are
// passed on, so the host or another component can have them. With the command modifier, upper and
// lower case letters are both accepted.
TEST_F (ProductEditor, KeysEscapeOnlyInFullscreenAndCommandCopyPaste)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), editor.get()));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('C', juce::ModifierKeys::commandModifier, 0), editor.get()));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0), editor.get()));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('c'), editor.get()));
}

TEST_F (ProductEditor, StoredDisplaySettingsApplyFromTheStart)
{
    KzrHighmereAudioProcessor processor;
    processor.stateManager.setSetting ("animations", "fast", "1");
    processor.stateManager.setSetting ("highcontrast", "active", "1");
    processor.stateManager.setSetting ("filterslope", "decibel", "1");
    auto editor = openEditor (processor);
    auto& plot = editor->display.plot;
    // Fast animation gives the three line fades and the hover fade the same rate; the slow
    // setting, checked below, uses one constant for the lines and another for hovering.
    for (auto* value : { &plot.lineAlpha0, &plot.lineAlpha1, &plot.lineAlpha2, &plot.hoverAlpha })
        EXPECT_EQ (value->rate, 66.43856189774725);
    EXPECT_EQ (plot.backgroundColour, juce::Colour (0xff232527));
    // The cast is needed because the processor hands out the general parameter type, while the
    // decibel mode belongs to the slope's own class.
    auto* slope = dynamic_cast<SlopeParameter*> (&processor.getProductParameter (P::slope));
    ASSERT_NE (slope, nullptr);
    EXPECT_TRUE (slope->decibelMode);

    // Changed in another window: the next frame follows.
    processor.stateManager.setSetting ("animations", "fast", "0");
    // Text that is not a number counts as off, so the background returns to its normal shade,
    // which is the high contrast colour with 1.2 times the brightness.
    processor.stateManager.setSetting ("highcontrast", "active", "abc");
    runFrames (*editor, 1);
    EXPECT_EQ (plot.lineAlpha0.rate, MagnitudePlot::slowLineRate);
    EXPECT_EQ (plot.hoverAlpha.rate, MagnitudePlot::slowHoverRate);
    EXPECT_EQ (plot.backgroundColour, juce::Colour (0xff232527).withMultipliedBrightness (1.2f));
}

//==============================================================================
// Filter curve.

namespace
{
/** A band-pass with a peak gain of exactly 1 at f0 (constant peak gain form), stored as
    {b0, b1, b2, -a1, -a2}. */
std::array<double, 5> unitPeakBandPass (double f0, double q, double fs)
{
    // The feedback coefficients are returned with their signs turned, so a recursion adds them:
    // the usual a1 = -2 cos (w0) / a0 appears as +2 cos (w0) / a0. Code that subtracts them would
    // describe another filter.
    const double w0 = 2.0 * juce::MathConstants<double>::pi * f0 / fs;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    return { alpha / a0, 0.0, -alpha / a0, 2.0 * std::cos (w0) / a0, -(1.0 - alpha) / a0 };
}

double curveAt (const EngineStateValue& state, double hz)
{
    std::vector<double> curve;
    // Evaluates a grid of one frequency. The result vector is passed in empty, so reading its
    // first element relies on computeFilterCurve sizing it to the grid.
    ProductDisplay::computeFilterCurve (state, { hz }, curve);
    return curve[0];
}
} // namespace

// With r as frequency over cutoff and n = 2, the squared magnitude is r^4 / (1 + r^4). That is 1/2
// or -3.01 dB at the cutoff, and (1/16) / (17/16) = 1/17 or -12.30 dB an octave below. A floor of
// 0.01 raises the cutoff to 0.01 + 0.99 x 0.7071 = 0.7100, or -2.974 dB.
TEST (ProductFilterCurve, EngineStatesGiveTheHighPassLiftedByFloorAndDynamicBump)
{
    struct Case
    {
        const char* what;
        double floorGain;
        bool dynamicOn;
        double dynamicGain;
        double hz, decibels;
    };
    const Case cases[] = {
        { "20 Hz, n = 2, no floor, at the cutoff", 0.0, false, 0.0, 20.0, -3.0103 },
        { "an octave below", 0.0, false, 0.0, 10.0, -12.3045 },
        { "50 % mix (floor -40 dB) at the cutoff", 0.01, false, 0.0, 20.0, -2.9743 },
        { "the dynamic stage on lifts the cutoff by 6.02 dB", 0.0, true, 1.0, 20.0, -3.0103 + 6.0206 },
        { "the dynamic stage off adds nothing", 0.0, false, 1.0, 20.0, -3.0103 },
        { "the stage on with no gain adds nothing", 0.0, true, 0.0, 20.0, -3.0103 },
    };

    for (const auto& c : cases)
    {
        EngineStateValue state;
        state.cutoffHz = 20.0;
        state.order = 2.0;
        state.floorGain = c.floorGain;
        state.sampleRate = 48000.0;
        state.dynamicOn = c.dynamicOn;
        state.dynamicGain = c.dynamicGain;
        // The band-pass is filled in for each case, also where the stage is off or its gain is 0,
        // to show that it is then ignored. With a gain of 1 its peak adds 1 to the factor, and 2
        // is 6.02 dB.
        state.bandPass = unitPeakBandPass (20.0, 0.7, 48000.0);
        EXPECT_NEAR (curveAt (state, c.hz), c.decibels, 0.001) << c.what;
    }
}

TEST (ProductFilterCurve, DeepStopBandReadsTheFloorAndAVanishingDenominatorStaysFinite)
{
    EngineStateValue state;
    state.cutoffHz = 50.0;
    state.order = 8.0;
    state.sampleRate = 48000.0;
    // At 2 Hz the ratio is 0.04, and 0.04^8 is about 6.6e-12. This is below the limit of 1e-10,
    // which is -200 dB, so the limit is what must be read.
    EXPECT_NEAR (curveAt (state, 2.0), -200.0, 1e-9) << "magnitudes below 1e-10 read -200 dB";

    // Poles on the unit circle at 20 Hz: the plain quotient would divide by zero there.
    const double w0 = 2.0 * juce::MathConstants<double>::pi * 20.0 / 48000.0;
    state.cutoffHz = 20.0;
    state.order = 2.0;
    state.dynamicOn = true;
    state.dynamicGain = 1.0;
    // The last two values stand for the denominator 1 - 2 cos (w0) z^-1 + z^-2, which is zero at
    // exactly 20 Hz. The grid below has a point there.
    state.bandPass = { 0.01, 0.0, -0.01, 2.0 * std::cos (w0), -1.0 };
    std::vector<double> grid, curve;
    for (int f = 2; f <= 250; ++f)
        grid.push_back (f);
    ProductDisplay::computeFilterCurve (state, grid, curve);
    for (size_t i = 0; i < curve.size(); ++i)
        EXPECT_TRUE (std::isfinite (curve[i])) << grid[i] << " Hz";
}

// Without bypass the offset is 20 log10 (1 - mix): 0.5 gives -6.02 dB and 0 gives 0 dB. At full
// mix the logarithm has no finite value, so -1000 is used. Bypass gives -1000 whatever the mix.
TEST (ProductFilterCurve, OutputDcOffsetFollowsMixAndBypass)
{
    EXPECT_EQ (ProductDisplay::outputDcOffsetDecibels (true, 0.0), -1000.0);
    EXPECT_EQ (ProductDisplay::outputDcOffsetDecibels (false, 1.0), -1000.0);
    EXPECT_NEAR (ProductDisplay::outputDcOffsetDecibels (false, 0.5), -6.0206, 1e-4);
    EXPECT_EQ (ProductDisplay::outputDcOffsetDecibels (false, 0.0), 0.0);
}

TEST_F (ProductEditor, AReopenedEditorShowsTheFilterCurveFromItsFirstFrames)
{
    KzrHighmereAudioProcessor processor;
    processor.prepareToPlay (48000.0, 480);

    // The first editor takes the engine's state; the second gets one only because it asks.
    for (int round = 0; round < 2; ++round)
    {
        // Created inside the loop, so it is destroyed at the end of the round while the processor,
        // with its engine state already delivered once, stays.
        auto editor = openEditor (processor);
        runFrames (*editor, 3);
        // The grid runs from 2 to 250 Hz in steps of 1 Hz, which makes 249 points.
        ASSERT_EQ (editor->filterCurve.size(), 249u) << round;
        // The default preset: 20 Hz, 12 dB/oct (n = 2), mix at 100 % (full cut), dynamic stage off.
        EXPECT_NEAR (editor->filterCurve[gridIndex (*editor, 20.0)], -3.0103, 0.01) << round;
        // 5 Hz is a quarter of the cutoff: (1/4)^4 = 1/256, and (1/256) / (257/256) = 1/257, about
        // -24.1 dB.
        EXPECT_NEAR (editor->filterCurve[gridIndex (*editor, 5.0)], 10.0 * std::log10 (1.0 / 257.0), 0.05) << round;
        EXPECT_NEAR (editor->filterCurve[gridIndex (*editor, 200.0)], 0.0, 0.01) << round;
    }
}

//==============================================================================
// Snapshot to frame.

namespace
{
constexpr double snapshotRate = 48000.0;

/** A snapshot with a DC record (when dcLeft is given) and bins at 1 ... 251 Hz whose resonator
    states follow a fixed pattern. */
AnalyzerSnapshot makeSnapshot (bool withDc, double dcLeft = 0.1, double dcRight = -0.05)
{
    // Each record is seven doubles: two resonator states for channel 0 and 1 at places 0 and 1,
    // the older two at 2 and 3, then cosine, sine and frequency of the bin.
    AnalyzerSnapshot s;
    auto* v = s.values.data();
    int r = 0;
    if (withDc)
    {
        // In the DC record the first two places hold the mean of each channel; its frequency, the
        // last place, is 0.
        const double dc[7] = { dcLeft, dcRight, 0, 0, 0, 0, 0 };
        std::copy (dc, dc + 7, v);
        r = 1;
    }
    // One bin more at either end than the 2 ... 250 Hz grid, because each grid point needs both
    // neighbours.
    for (int bin = 1; bin <= 251; ++bin, ++r)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * bin / snapshotRate;
        double* record = v + 7 * r;
        record[0] = std::sin (0.1 * bin);
        record[1] = std::cos (0.07 * bin);
        record[2] = 0.5 * std::cos (0.3 * bin);
        record[3] = 0.25 * std::sin (0.2 * bin);
        record[4] = std::cos (w);
        record[5] = std::sin (w);
        record[6] = bin;
    }
    // The size counts values, not records: 7 x 252 = 1764 with the DC record and 7 x 251 = 1757
    // without.
    s.size = 7 * r;
    return s;
}

/** Bin value of one channel, straight from its record. */
std::complex<double> binValue (const AnalyzerSnapshot& s, int dc, int record, int channel)
{
    // The dc argument is 1 or 0 and skips the DC record, so record 0 is the 1 Hz bin in both
    // layouts.
    const double* v = s.values.data() + 7 * (record + dc);
    return { v[4] * v[channel] - v[2 + channel], v[5] * v[channel] };
}
} // namespace

TEST (ProductSnapshotFrame, StereoFrameHasTheGridFrequenciesAndTheHannCombination)
{
    for (const bool withDc : { true, false })
    {
        const auto s = makeSnapshot (withDc);
        const int dc = withDc ? 1 : 0;
        std::vector<double> frame, scratch;
        ASSERT_TRUE (ProductDisplay::buildSpectrumFrame (s, true, frame, scratch));

        // A frame is n frequencies followed by four values a point, the real and imaginary parts
        // of channel 0 and then of channel 1. With DC that is 5 x 250 = 1250 values.
        const size_t n = 249 + (size_t) dc;
        ASSERT_EQ (frame.size(), 5 * n);
        if (withDc)
            EXPECT_EQ (frame[0], 0.0);
        for (size_t i = 0; i < 249; ++i)
            EXPECT_EQ (frame[(size_t) dc + i], 2.0 + (double) i) << i;

        const double* records = frame.data() + n;
        if (withDc)
        {
            // The signed DC means, not their squares.
            EXPECT_EQ (records[0], 0.1);
            EXPECT_EQ (records[1], 0.0);
            EXPECT_EQ (records[2], -0.05);
            EXPECT_EQ (records[3], 0.0);
        }

        for (int point = 0; point < 249; ++point)
        {
            const int record = point + 1; // bins 2 ... 250 Hz; 1 and 251 Hz are only neighbours
            const double* out = records + 4 * (point + dc);
            for (int channel = 0; channel < 2; ++channel)
            {
                // Hann windowing done on the bins: half of both neighbours is subtracted from the
                // middle one. The result is twice the usual 0.5 and 0.25 weights, so a level
                // computed from it must allow for this factor.
                const auto x = binValue (s, dc, record, channel)
                               - 0.5 * (binValue (s, dc, record - 1, channel) + binValue (s, dc, record + 1, channel));
                EXPECT_NEAR (out[2 * channel], x.real(), 1e-12) << point << " " << channel;
                EXPECT_NEAR (out[2 * channel + 1], x.imag(), 1e-12) << point << " " << channel;
            }
        }
    }
}

TEST (ProductSnapshotFrame, MonoPathAndChannelCopiesDuplicateOneChannel)
{
    // The two DC values differ, so taking the wrong channel would show at the DC point as well.
    const auto s = makeSnapshot (true, 0.2, 0.7);
    std::vector<double> mono, stereo, scratch, copy;
    ASSERT_TRUE (ProductDisplay::buildSpectrumFrame (s, false, mono, scratch));
    ASSERT_TRUE (ProductDisplay::buildSpectrumFrame (s, true, stereo, scratch));
    const size_t n = 250;
    ASSERT_EQ (mono.size(), 5 * n);

    for (size_t p = 0; p < n; ++p)
    {
        const double* m = mono.data() + n + 4 * p;
        const double* st = stereo.data() + n + 4 * p;
        EXPECT_EQ (m[0], st[0]) << p;
        EXPECT_EQ (m[1], st[1]) << p;
        EXPECT_EQ (m[2], st[0]) << p << ": channel 0 in the second place too";
        EXPECT_EQ (m[3], st[1]) << p;
    }
    // Index n + 2 is the real part in the second place of the first point. It holds the left value
    // 0.2, not the right value 0.7.
    EXPECT_EQ (mono[n + 2], 0.2) << "the DC point too";

    for (const int channel : { 0, 1 })
    {
        ProductDisplay::copyWithChannelInBothPlaces (stereo, channel, copy);
        ASSERT_EQ (copy.size(), stereo.size());
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ (copy[i], stereo[i]);
        for (size_t p = 0; p < n; ++p)
            for (int k = 0; k < 2; ++k)
            {
                // For channel 1 and the first point this reads indices 252 and 253, and the copy
                // must hold them at 250 ... 251 and again at 252 ... 253.
                const double expected = stereo[n + 4 * p + (size_t) (2 * channel + k)];
                EXPECT_EQ (copy[n + 4 * p + (size_t) k], expected) << channel << " " << p;
                EXPECT_EQ (copy[n + 4 * p + 2 + (size_t) k], expected) << channel << " " << p;
            }
    }
}

TEST (ProductSnapshotFrame, SnapshotsThatAreNotWholeRecordsAreRefused)
{
    // Starts with a value in it, so the check for emptiness shows that a refusal clears the old
    // frame.
    std::vector<double> frame { 1.0 }, scratch;
    // The sizes are nothing at all, 20 values that do not divide by seven, a DC record with one
    // bin, and one with two. A point needs three neighbouring bins, so two bins are still too few.
    for (const int size : { 0, 7 * 3 - 1, 7 * 2, 7 * 3 /* a DC record and two bins */ })
    {
        auto s = makeSnapshot (true);
        s.size = size;
        EXPECT_FALSE (ProductDisplay::buildSpectrumFrame (s, true, frame, scratch)) << size;
        EXPECT_TRUE (frame.empty()) << size;
    }
}

TEST_F (ProductEditor, TheAnalyserSnapshotIsRequestedOnlyWhileASpectrumIsShown)
{
    KzrHighmereAudioProcessor processor;
    auto editor = openEditor (processor);
    runFrames (*editor, 1);

    struct Case
    {
        bool in, out, requested;
    };
    for (const auto& c : { Case { false, false, false }, Case { true, false, true }, Case { false, true, true },
                           Case { true, true, true } })
    {
        processor.setParameterWithHistory (P::analyserIn, c.in ? 1.0f : 0.0f);
        processor.setParameterWithHistory (P::analyserOut, c.out ? 1.0f : 0.0f);
        // Two frames, so that the request left over from the previous case has time to give way to
        // the new state.
        runFrames (*editor, 2);
        EXPECT_EQ (processor.getRequestFlag ((int) P::DataItem::analyzerSnapshot) != 0, c.requested) << c.in << c.out;
        // These items are requested in all four cases, also with both spectra hidden, because
        // dimming and the filter curve depend on them.
        for (const auto item :
             { P::DataItem::mainBusMono, P::DataItem::hostBypassed, P::DataItem::bypassAll, P::DataItem::engineState })
            EXPECT_EQ (processor.getRequestFlag ((int) item), 1) << (int) item;
    }
}

TEST_F (ProductEditor, WithBothAnalysersOffTheSpectraStayAndOnlyANewEngineStateMovesTheCurve)
{
    ProductRig rig;
    auto editor = openEditor (rig.processor);
    rig.signal = { 0.0, 40.0, 0.25 };
    // Waits for a real spectrum with a visible 40 Hz peak. Otherwise the comparison below could
    // pass on two empty vectors.
    ASSERT_TRUE (rig.framesUntil (*editor, [&] {
        return editor->inputSpectrum.size() == 249 && editor->inputSpectrum[gridIndex (*editor, 40.0)] > -60.0;
    }));

    rig.processor.setParameterWithHistory (P::analyserIn, 0.0f);
    rig.processor.setParameterWithHistory (P::analyserOut, 0.0f);
    // Lets the switches take effect before the reference copies are made. Audio keeps running in
    // the frames that follow, so an analyser that was still read would change the spectrum.
    rig.frameWithAudio (*editor);
    const auto spectrum = editor->inputSpectrum;
    const auto curve = editor->filterCurve;
    for (int i = 0; i < 20; ++i)
        rig.frameWithAudio (*editor);
    EXPECT_EQ (editor->inputSpectrum, spectrum);
    EXPECT_EQ (editor->filterCurve, curve);

    // A new cutoff reaches the curve through the engine state alone.
    // clang-format off
    rig.processor.setParameterWithHistory (P::freq, rig.processor.getProductParameter (P::freq).convertToNormalised (40.0));
    // 40 Hz reads about -0.26 dB with the cutoff at 20 Hz and -3.01 dB once the cutoff has moved
    // there, so the condition cannot hold before the change arrives.
    ASSERT_TRUE (rig.framesUntil (*editor, [&] { return std::abs (editor->filterCurve[gridIndex (*editor, 40.0)] + 3.0103) < 0.01; }));
    EXPECT_EQ (editor->inputSpectrum, spectrum);
    // clang-format on
}

//==============================================================================
// DC readout.

TEST_F (ProductEditor, AConstantDcOfOneTenthReadsMinus20DecibelsAndTheOutputMarkerFollowsMixAndBypass)
{
    ProductRig rig;
    auto editor = openEditor (rig.processor);
    // An amplitude of 0.1 is 20 log10 (0.1) = -20 dB.
    rig.signal.dc = 0.1;
    auto& e = *editor;

    const auto inputDc = [&e] {
        // The level is read under the plot's lock, so the test does not see it while another
        // holder of the lock is changing the layer.
        const juce::ScopedLock sl (e.display.plot.lock);
        return e.display.inputLayer->dcLevel;
    };
    const auto outputDc = [&e] {
        const juce::ScopedLock sl (e.display.plot.lock);
        return e.display.outputLayer->dcLevel;
    };

    // The DC estimate needs time to settle, so frames run until it is within 0.05 dB; on a failure
    // the last reading is printed.
    ASSERT_TRUE (rig.framesUntil (e, [&] { return std::abs (inputDc() + 20.0f) < 0.05f; })) << inputDc();
    EXPECT_NEAR (outputDc() - inputDc(), -1000.0f, 0.01f) << "mix at 100 % cuts the DC out of sight";

    rig.processor.setParameterWithHistory (P::mix, 0.5f);
    rig.frameWithAudio (e);
    EXPECT_NEAR (inputDc(), -20.0f, 0.05f);
    // Half the DC passes at 50 % mix, which is 20 log10 (0.5) = -6.02 dB relative to the input.
    EXPECT_NEAR (outputDc() - inputDc(), -6.02f, 0.01f);

    // The mix is still at 50 % here, so the -1000 that follows comes from bypass and not from a
    // full cut.
    click (e.bypassButton);
    rig.frameWithAudio (e);
    EXPECT_NEAR (outputDc() - inputDc(), -1000.0f, 0.01f);
}
