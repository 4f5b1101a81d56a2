/*
 * Connects the knobs and switches to parameter indices, lays them out, and moves the window
 * between its host parent and the desktop. The constructor adds the children and reads the
 * settings before setScale, which runs applyScale, applyEditorSize and resized in that order.
 * Clicks travel from buttonClicked into setParameterWithHistory, while updateControlEnablement
 * turns the bypass flags back into transparency. uiScale and toolbarHeight have to be set before
 * sizes are computed, and isFullscreen decides whether applyEditorSize may touch the window.
 */
#include "editor/KzrHighmereAudioProcessorEditor.h"

#include "engine/SlopeParameter.h"
#include "overlays/DynamicHelpOverlay.h"
#include "ui/ThemeColours.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// The product editor: construction, layout, the switches, keys, dimming, scale, window size and
// fullscreen. The display frame is in ProductDisplayFrame.cpp.

namespace
{
using P = KzrHighmereAudioProcessor;

/** The colour with its alpha byte multiplied by k, rounded and limited to 255. */
juce::Colour withAlphaTimes (juce::Colour colour, double k)
{
    return colour.withAlpha ((juce::uint8) std::min<long> (255, std::lround (colour.getAlpha() * k)));
}

/** The leading decimal integer of a setting's text; 0 when it is missing or not a number. */
int settingAsInteger (StateManager& sm, const juce::String& section, const juce::String& key)
{
    juce::String text;
    sm.getSetting (section, key, {}, text);
    // strtol stops at the first character that is not part of the number, so "12abc" gives 12 and
    // an empty text gives 0.
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    // Where long is wider than int, limiting before the cast keeps a huge stored number from
    // wrapping into an unrelated value.
    return (int) juce::jlimit ((long) std::numeric_limits<int>::min(), (long) std::numeric_limits<int>::max(), value);
}

constexpr float dimmedAlpha = 0.3f;
// Shared by applyEditorSize and the limits given to the host, so that both stop at the same size.
constexpr int maxEditorSize = 8192;
} // namespace

//==============================================================================
void KzrHighmereAudioProcessorEditor::applyButtonColours (juce::TextButton& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff80848a).withMultipliedBrightness (0.51f));
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::TextButton::textColourOnId, ThemeColours::text);
    // The unlit caption is the switch's own colour with no saturation and 0.6 of its brightness.
    // For an opaque colour the alpha goes from 255 to 230 (229.5 rounded up).
    button.setColour (juce::TextButton::textColourOffId,
                      withAlphaTimes (colour.withMultipliedSaturation (0.0f).withMultipliedBrightness (0.6f), 0.9));
}

void KzrHighmereAudioProcessorEditor::applySliderColours (RotaryVUSlider& slider, juce::Colour colour)
{
    slider.setColour (juce::Slider::rotarySliderFillColourId, ThemeColours::text);
    // The cast selects the 0 to 255 overload of withAlpha, 0xbf being 191 or about 75 percent. A
    // plain int would be ambiguous between that overload and the float one.
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, colour.withAlpha ((juce::uint8) 0xbf));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));

    const auto vu = colour.withAlpha ((juce::uint8) 0x7f);
    // vuColour is a plain field, not a registered colour id, so a change needs its own repaint and
    // an unchanged colour costs none.
    if (slider.vuColour != vu)
    {
        slider.vuColour = vu;
        slider.repaint();
    }
}

//==============================================================================
KzrHighmereAudioProcessorEditor::KzrHighmereAudioProcessorEditor (KzrHighmereAudioProcessor& p)
    : MorveltLabsEditor (p),
      productProcessor (p)
{
    auto& sm = *stateManager;
    auto& plot = display.plot;

    isApplicationActive = [] { return juce::Process::isForegroundProcess(); };

    // 3. The corner mark.
    plot.addAndMakeVisible (resizeHandle);

    // 4. The controls, each on top of those added before it.
    setUpButton (bypassButton, "Bypass", ThemeColours::accent, plot);
    setUpButton (bypassAllButton, "All", ThemeColours::accent, plot);
    setUpButton (dynamicButton, "Dyn Bump", ThemeColours::highlight, plot);
    setUpButton (subButton, "Sub Harm.", ThemeColours::highlight, plot);
    // The analyser switches are children of the editor, not of the plot, because they sit in the
    // toolbar row. Their bounds are therefore in editor coordinates and need no shift in
    // getProductHelpAreas.
    setUpButton (analyserInButton, "In", ThemeColours::accent, *this);
    setUpButton (analyserOutButton, "Out", ThemeColours::accent, *this);
    setUpKnob (frequencySlider, "Freq", P::freq);
    setUpKnob (mixSlider, "Mix", P::mix);
    setUpKnob (slopeSlider, "Slope", P::slope);
    setUpButton (evenButton, juce::String::fromUTF8 ("x\xc2\xb2"), ThemeColours::highlight, plot);
    setUpButton (oddButton, juce::String::fromUTF8 ("x\xc2\xb3"), ThemeColours::highlight, plot);
    setUpButton (mixedPhaseButton, "Mxd", ThemeColours::highlight, plot);
    setUpButton (minPhaseButton, "Min", ThemeColours::highlight, plot);

    // 5.
    display.setDisplayRange (-160.0f, 10.0f, 2.0f);

    // 6. The fullscreen button (toolbar row), then the display.
    fullscreenButton.setButtonText (juce::String::charToString ((juce::juce_wchar) 0xf108));
    fullscreenButton.setLookAndFeel (&toolbarSymbolLookAndFeel);
    fullscreenButton.setWantsKeyboardFocus (false);
    fullscreenButton.setClickingTogglesState (true);
    fullscreenButton.setRepaintsOnMouseActivity (true);
    fullscreenButton.addListener (this);
    addAndMakeVisible (fullscreenButton);
    addAndMakeVisible (display); // below the start-up cover, which is always on top

    // 7. Display settings.
    applyDisplaySettings();
    if (auto* slope = dynamic_cast<SlopeParameter*> (&audioProcessor.getProductParameter (P::slope)))
    {
        slope->decibelMode = settingAsInteger (sm, "filterslope", "decibel") != 0;
        // The snap points have to match the mode read just above. The qualified name calls the
        // Parameter version directly, bypassing any override in SlopeParameter.
        slope->Parameter::setSnapPoints (slope->decibelMode ? slope->decibelSnapPercents : slope->percentSnapPoints);
    }

    // 8. The product sizes its window itself.
    baseWidth = 0;
    baseHeight = 0;
    // Has to follow the creation of the controls, because setScale ends up in resized, which
    // places them all.
    setScale (uiScale);

    // 9. The first frames show the filter curve.
    requestEngineState();

    // The audio thread feeds the analysers only while an editor exists.
    productProcessor.editorOpen.store (true);

    // 10.
    setFrameRate (100);
}

KzrHighmereAudioProcessorEditor::~KzrHighmereAudioProcessorEditor()
{
    // Runs while all members are still alive: leaving fullscreen reattaches the plot's GL context
    // and lays out the controls again.
    if (isFullscreen)
        exitFullscreen();

    // No frame may run while the members go (frames run on this thread, and the base destructor
    // stops the clock only after them).
    timerThread.stopThread (5000);

    productProcessor.editorOpen.store (false);

    for (auto* knob : { &frequencySlider, &mixSlider, &slopeSlider })
        knob->removeListener (this);
    // The list belongs to the base and outlives the knobs, which are destroyed before the base
    // destructor runs. Emptying it leaves no pointers to dead knobs there.
    boundSliders.clear();
}

void KzrHighmereAudioProcessorEditor::setUpButton (juce::TextButton& button, const juce::String& caption,
                                                   juce::Colour colour, juce::Component& parent)
{
    button.setButtonText (caption);
    // The control keeps a reference to the look-and-feel. controlLookAndFeel is declared ahead of
    // the controls in the class, so it is destroyed after them; keep that order.
    button.setLookAndFeel (&controlLookAndFeel);
    applyButtonColours (button, colour);
    button.setWantsKeyboardFocus (false);
    // The button flips its state before it notifies listeners, so buttonClicked reads the new
    // state from getToggleState.
    button.setClickingTogglesState (true);
    button.addListener (this);
    parent.addAndMakeVisible (button);
}

void KzrHighmereAudioProcessorEditor::setUpKnob (RotaryVUSlider2& knob, const char* name, int parameterIndex)
{
    auto& parameter = audioProcessor.getProductParameter (parameterIndex);

    knob.setName (name);
    knob.setLookAndFeel (&controlLookAndFeel);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.drawOverChildren = false;
    knob.arcThickness = 0.55f;
    applySliderColours (knob, ThemeColours::highlight);
    knob.addListener (this);
    // The default goes through the parameter's own conversion, since rangeDefault is in the
    // parameter's units and the ruler takes the normalised value.
    knob.ruler.defaultValue = parameter.convertToNormalised (parameter.rangeDefault);
    knob.setParameter (parameter, parameterIndex);
    display.plot.addAndMakeVisible (knob);
    boundSliders.add (&knob);
}

// Reaches the engine in one of two ways: as a message when there is a remote link, otherwise by
// setting the item directly. Both carry the same pair, item 0 with an empty value.
void KzrHighmereAudioProcessorEditor::requestEngineState()
{
    if (auto* link = audioProcessor.getRemoteLink())
    {
        const juce::var payload (juce::Array<juce::var> { juce::var (0), juce::var() });
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            // A refused message is tried again after a 1 ms sleep and a poll of the remote data.
            // The message thread waits here meanwhile, for at most 100 attempts.
            if (link->sendMessage (DataInterface::controlCode, payload))
                return;
            juce::Thread::sleep (1);
            audioProcessor.pollRemoteData();
        }
        return; // the curve follows with the engine's next new state
    }

    // The engine state changes only under the callback lock.
    const juce::ScopedLock sl (audioProcessor.getCallbackLock());
    audioProcessor.setItemValue (0, juce::var());
}

// A setting that is missing or not a number reads as 0, so both options are off by default. The
// setters run only when the stored choice differs from what the plot already has.
void KzrHighmereAudioProcessorEditor::applyDisplaySettings()
{
    auto& sm = *stateManager;
    auto& plot = display.plot;

    const bool fast = settingAsInteger (sm, "animations", "fast") != 0;
    if (fast != plot.animationsFast)
        plot.setAnimationsFast (fast);

    const bool contrast = settingAsInteger (sm, "highcontrast", "active") != 0;
    if (contrast != plot.highContrast)
        plot.setHighContrast (contrast);
}

//==============================================================================
void KzrHighmereAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void KzrHighmereAudioProcessorEditor::modifierKeysChanged (const juce::ModifierKeys&)
{}

void KzrHighmereAudioProcessorEditor::resized()
{
    // The base goes first because the fullscreen button is placed from helpButton's position, and
    // the analyser switches from the fullscreen button's.
    MorveltLabsEditor::resized();

    const auto R = [this] (float v) { return scaled (v); };
    const int W = getWidth(), H = getHeight(), T = toolbarHeight;
    // Doubling after the rounding keeps the knob diameters even at every scale.
    const int C1 = 2 * R (55.0f), C2 = 2 * R (39.0f), D = R (11.0f), E = R (24.0f);
    // Y0 is derived from the editor's height but used inside the plot, which is shorter by the
    // toolbar. At scale 1 the large knob starts 146 - 29 = 117 pixels above the plot's bottom, so
    // its 110 pixels fit with 7 to spare.
    const int Y0 = H - R (146.0f);
    // Left edge of the knob group, a third of the width left over, with 166 design units as its
    // minimum below. At scale 1 a width of 680 gives (680 - 363 - 10 - 84) / 3 = 74, so 166 is
    // used; a width of 1000 gives 181.
    const int G = (W - 3 * (C1 + D) - R (10.0f) - R (84.0f)) / 3;

    display.setBounds (0, T, W, juce::jmax (0, H - T));
    fullscreenButton.setBounds (helpButton.getX() - R (25.0f), R (3.0f), R (24.0f), R (22.0f));

    // The plot's children are placed with these numbers in the plot's own coordinates.
    frequencySlider.setBounds (juce::jmax (G, R (166.0f)), Y0, C1, C1);
    slopeSlider.setBounds (frequencySlider.getRight() + D, Y0, C2, C2);
    minPhaseButton.setBounds (slopeSlider.getX() + R (5.0f), slopeSlider.getBottom(), R (32.0f), E);
    mixedPhaseButton.setBounds (minPhaseButton.getRight() + R (3.0f), minPhaseButton.getY(), R (32.0f), E);
    mixSlider.setBounds (slopeSlider.getRight() + D, Y0 + C1 - C2 - R (14.0f), C2 + R (12.0f), C2 + R (12.0f));
    dynamicButton.setBounds (mixSlider.getRight() + D + R (4.0f), Y0 + R (22.0f), R (71.0f), E);
    // The two halves and their gap, 34 + 3 + 34, add up to the 71 units of the switches above and
    // below them.
    evenButton.setBounds (dynamicButton.getX(), dynamicButton.getBottom() + R (7.0f), R (34.0f), E);
    oddButton.setBounds (evenButton.getRight() + R (3.0f), evenButton.getY(), R (34.0f), E);
    subButton.setBounds (evenButton.getX(), oddButton.getBottom() + R (1.0f), R (71.0f), E);
    // The height covers the dynamic row, the gap of 7 and the even/odd row, so the bottom edge
    // lines up with those two and the "All" switch lines up with the sub switch.
    bypassButton.setBounds (W - R (90.0f), dynamicButton.getY(), R (71.0f), R (7.0f) + 2 * E);
    bypassAllButton.setBounds (bypassButton.getX(), bypassButton.getBottom() + R (1.0f), bypassButton.getWidth(), E);
    analyserInButton.setBounds (fullscreenButton.getX() - R (80.0f), R (4.0f), R (32.0f), R (23.0f));
    analyserOutButton.setBounds (analyserInButton.getRight() + R (3.0f), analyserInButton.getY(), R (32.0f), R (23.0f));

    // The text box size is in pixels, so it is set again at each layout to follow the scale.
    for (auto* knob : { &frequencySlider, &slopeSlider, &mixSlider })
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, R (64.0f), 2 * R (11.5f));

    const int t = R (30.0f), u = R (10.0f);
    // These four areas are in editor coordinates, unlike the bounds of the plot's children.
    resizeCorner = { W - t, H - t, t, t };
    dcArea = { 0, 0, u, H };
    resizeRightEdge = { W - u, 0, u, H };
    resizeBottomEdge = { 0, H - u, W, u };

    // The mark is a child of the plot, so its position is measured from the display's height and
    // not from the editor's.
    resizeHandle.setBounds (W - R (16.0f), display.getHeight() - R (16.0f), R (16.0f), R (16.0f));
}

//==============================================================================
void KzrHighmereAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    MorveltLabsEditor::buttonClicked (button);

    const auto set = [this] (int index, bool on) { audioProcessor.setParameterWithHistory (index, on ? 1.0f : 0.0f); };

    if (button == &fullscreenButton)
    {
        // The mode itself decides, not the button's toggle state, because Escape also leaves
        // fullscreen without a click on the button.
        if (isFullscreen)
            exitFullscreen();
        else
            enterFullscreen();
        return;
    }

    if (button == &bypassButton)
    {
        set (P::bypass, bypassButton.getToggleState());
        return;
    }

    // These switches map one to one onto on/off parameters. The phase pair is handled apart since
    // two buttons share one parameter: switching "Min" off sets 1, just as switching "Mxd" on
    // does.
    const std::pair<juce::Button*, int> switches[] = { { &bypassAllButton, P::bypassAll },
                                                       { &dynamicButton, P::dynamic },
                                                       { &analyserInButton, P::analyserIn },
                                                       { &analyserOutButton, P::analyserOut },
                                                       { &subButton, P::sub },
                                                       { &evenButton, P::even },
                                                       { &oddButton, P::odd } };
    for (const auto& [control, index] : switches)
    {
        if (button == control)
        {
            set (index, control->getToggleState());
            return;
        }
    }

    // "Min" on selects minimum phase (0), "Mxd" on mixed phase (1).
    if (button == &minPhaseButton)
        set (P::phase, ! minPhaseButton.getToggleState());
    else if (button == &mixedPhaseButton)
        set (P::phase, mixedPhaseButton.getToggleState());
}

bool KzrHighmereAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey)
    {
        // Returning false marks the key as unused, so Escape is consumed only when it has left
        // fullscreen.
        if (! isFullscreen)
            return false; // the host gets it
        exitFullscreen();
        return true;
    }

    if (key.getModifiers().isCommandDown())
    {
        // The key code is compared in both cases because it may arrive as either letter. Only the
        // command modifier is tested, so further modifiers held with it do not prevent the match.
        if (code == 'V' || code == 'v')
        {
            pasteStateFromClipboard();
            return true;
        }
        if (code == 'C' || code == 'c')
        {
            copyStateToClipboard();
            return true;
        }
    }

    return false;
}

//==============================================================================
void KzrHighmereAudioProcessorEditor::updateControlEnablement()
{
    auto& bypassParameter = audioProcessor.getProductParameter (P::bypass);
    // Any one of the three bypass sources is enough to dim the controls.
    const bool dim = bypassParameter.getBoolValue() || hostBypassed || globalBypass;

    const auto show = [] (juce::Component& c, bool dimmed) {
        // isEnabled is false when the component or one of its parents is disabled.
        const float alpha = dimmed || ! c.isEnabled() ? dimmedAlpha : 1.0f;
        if (c.getAlpha() != alpha)
            c.setAlpha (alpha);
    };

    for (juce::Component* c :
         { static_cast<juce::Component*> (&frequencySlider), static_cast<juce::Component*> (&mixSlider),
           static_cast<juce::Component*> (&slopeSlider), static_cast<juce::Component*> (&dynamicButton),
           static_cast<juce::Component*> (&analyserInButton), static_cast<juce::Component*> (&analyserOutButton) })
        show (*c, dim);

    // Left bright while the product's own bypass or the host's is on, so that the switch still
    // shows clearly; only the global bypass or a disabled component dims it.
    show (bypassButton, globalBypass);

    // display.dimmed remembers the last state, so the rulers and child styles are updated only on
    // a change. The controls are checked on each call, as their enablement can change separately.
    if (display.dimmed != dim)
    {
        display.dimmed = dim;
        display.horizontalRuler.setAlpha (dim ? dimmedAlpha : 1.0f);
        display.verticalRuler.setAlpha (dim ? dimmedAlpha : 1.0f);
        display.updateChildStyles();
    }

    for (juce::Component* c : { &evenButton, &oddButton, &subButton, &minPhaseButton, &mixedPhaseButton })
        show (*c, dim);
}

//==============================================================================
std::vector<KzrHighmereAudioProcessorEditor::HelpArea> KzrHighmereAudioProcessorEditor::getProductHelpAreas() const
{
    // Children of the plot report plot coordinates, and adding the display's position turns them
    // into editor coordinates. At scale 1 the resize mark's top at H - 45 in the plot becomes H -
    // 16 with the 29 pixel toolbar.
    const auto shift = display.getPosition();
    const auto shifted = [shift] (const juce::Component& c) { return c.getBounds() + shift; };

    std::vector<HelpArea> areas;
    areas.push_back ({ "fullscreen", fullscreenButton.getBounds(), 0 });
    // The window has no draggable edges in fullscreen, so tips about resizing are left out.
    if (! isFullscreen)
    {
        areas.push_back ({ "resize", resizeCorner, 3 });
        areas.push_back ({ "resizeH", resizeRightEdge, 3 });
        areas.push_back ({ "resizeV", resizeBottomEdge, 0 });
        areas.push_back ({ "resizeHandle", shifted (resizeHandle), 2 });
    }
    areas.push_back ({ "frequency", shifted (frequencySlider), 2 });
    areas.push_back ({ "slope", shifted (slopeSlider), 2 });
    areas.push_back ({ "mix", shifted (mixSlider), 2 });
    areas.push_back ({ "dynamic", shifted (dynamicButton), 3 });
    areas.push_back ({ "bypass", shifted (bypassButton), 3 });
    areas.push_back ({ "bypassall", shifted (bypassAllButton), 3 });
    areas.push_back ({ "analyzerIn", analyserInButton.getBounds(), 0 });
    areas.push_back ({ "analyzerOut", analyserOutButton.getBounds(), 0 });
    areas.push_back ({ "dc", dcArea, 3 });
    areas.push_back ({ "even", shifted (evenButton), 1 });
    areas.push_back ({ "odd", shifted (oddButton), 3 });
    areas.push_back ({ "sub", shifted (subButton), 0 });
    areas.push_back ({ "min", shifted (minPhaseButton), 0 });
    areas.push_back ({ "lin", shifted (mixedPhaseButton), 0 });
    // The area ends just above the knobs: at scale 1 it runs from 49 to H - 121 in editor
    // coordinates, while the large knob starts at H - 117. The height is kept from going negative
    // in a very low window.
    areas.push_back ({ "display",
                       { display.getX(), toolbarHeight + scaled (20.0f), display.getWidth(),
                         juce::jmax (0, getHeight() - scaled (170.0f)) },
                       2 });
    return areas;
}

void KzrHighmereAudioProcessorEditor::registerHelpAreas (DynamicHelpOverlay& overlay)
{
    MorveltLabsEditor::registerHelpAreas (overlay);
    for (const auto& area : getProductHelpAreas())
        overlay.addHelpArea (area.area, area.key, area.placement);
}

void KzrHighmereAudioProcessorEditor::setFrameRate (int)
{
    MorveltLabsEditor::setFrameRate (100);
}

//==============================================================================
void KzrHighmereAudioProcessorEditor::setScale (float s)
{
    // Only exact matches count, and everything else becomes 1: a request for 1.4 or 2 gives 1, not
    // the nearest step. The comparison is dependable because 1.25 and 1.5 are exact in binary.
    uiScale = s == 1.25f ? 1.25f : (s == 1.5f ? 1.5f : 1.0f);
    toolbarHeight = uiScale == 1.25f ? 36 : (uiScale == 1.5f ? 43 : 29);

    applyScale();

    // The default size is the starting point, and each remembered dimension replaces its own part.
    // Remembered values are pixels and are not rescaled: 680 x 510 taken to scale 1.5 is raised by
    // applyEditorSize to its minimum of 990 x 643.
    auto size = loadDefaultEditorSize();
    auto& properties = audioProcessor.editorProperties;
    if (properties.hasAttribute ("width"))
        size.x = properties.getIntAttribute ("width");
    if (properties.hasAttribute ("height"))
        size.y = properties.getIntAttribute ("height");
    applyEditorSize (size.x, size.y);

    // Hosts may resize the window too, within the same limits.
    setResizable (true, false);
    setResizeLimits (scaled (660.0f), scaled (400.0f) + toolbarHeight, maxEditorSize, maxEditorSize);

    // applyEditorSize returns early in fullscreen or when the size is unchanged, and then nothing
    // else would lay the controls out at the new scale.
    resized();
    stateManager->setSetting ("ui_scale", "scale", juce::String (uiScale, 2));
    scaleOverlays();
}

void KzrHighmereAudioProcessorEditor::applyScale()
{
    MorveltLabsEditor::applyScale();

    for (auto* lookAndFeel : std::initializer_list<juce::ScalableLookAndFeel*> {
             &controlLookAndFeel, &grSliderLookAndFeel, &symbolLookAndFeel })
        lookAndFeel->scale = uiScale;

    display.scale = uiScale;
    display.repaint();
    {
        // The lock is held for this one write, and the repaint follows after it is released.
        const juce::ScopedLock sl (display.plot.lock);
        display.plot.scale = uiScale;
    }
    display.plot.repaint();
    for (ScalableComponent* child :
         std::initializer_list<ScalableComponent*> { &display.horizontalRuler, &display.verticalRuler, &display.logo })
    {
        child->scale = display.scale;
        child->repaint();
    }
    // A new scale does not change the display's bounds, so its layout has to be run by hand.
    display.resized();
}

juce::Point<int> KzrHighmereAudioProcessorEditor::loadDefaultEditorSize() const
{
    int w = settingAsInteger (*stateManager, "custom_default_editor_size", "w");
    int h = settingAsInteger (*stateManager, "custom_default_editor_size", "h");
    // Values up to 100, including the 0 of a missing setting, count as not stored, separately for
    // width and height. With neither stored, scale 1.5 gives 1020 x (765 + 43) = 1020 x 808.
    if (w <= 100)
        w = 680;
    if (h <= 100)
        h = 510;
    return { scaled ((float) w), scaled ((float) h) + toolbarHeight };
}

void KzrHighmereAudioProcessorEditor::applyEditorSize (int w, int h)
{
    if (isFullscreen)
        return;

    // The minimum is applied before the ceiling, so the ceiling would win if the two ever crossed.
    w = juce::jlimit (0, maxEditorSize, juce::jmax (w, scaled (660.0f)));
    h = juce::jlimit (0, maxEditorSize, juce::jmax (h, scaled (400.0f) + toolbarHeight));

    if (w == getWidth() && h == getHeight())
        return;

    // Has to be read before setBounds, while a new editor still has no size. Remembering that
    // first size would turn a default into a stored size, and later changes of the default would
    // no longer show.
    const bool firstSizing = getWidth() <= 0 || getHeight() <= 0;
    setBounds (getX(), getY(), w, h);
    if (! firstSizing)
    {
        audioProcessor.editorProperties.setAttribute ("width", w);
        audioProcessor.editorProperties.setAttribute ("height", h);
    }
}

//==============================================================================
void KzrHighmereAudioProcessorEditor::enterFullscreen()
{
    const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = main != nullptr ? main->totalArea : getScreenBounds();

    // Parent and bounds are taken before addToDesktop, which removes the editor from its parent.
    savedParent = getParentComponent();
    savedBounds = getBounds();

    // The plot's GL context lets go of the host's window before the editor leaves it.
    display.plot.openGLContext.detach();
    // The style flags are 0, so the desktop window has no title bar or border of its own.
    addToDesktop (0, nullptr);
    // Attached again only now, when the editor has its new window to draw in.
    display.plot.openGLContext.attachTo (display.plot);
    // Kiosk mode sizes the window to the display it is on: without one listed there is nothing to
    // cover (the framework would look the display up and find none).
    if (getPeer() != nullptr && main != nullptr)
        juce::Desktop::getInstance().setKioskModeComponent (this, true);

    // From here on applyEditorSize neither resizes the window nor stores a size, so the screen's
    // dimensions do not replace the remembered ones through it.
    isFullscreen = true;
    // At the display's origin, not where the editor stood in its host's window: a frame above it
    // there (a title bar, a banner) would otherwise push the bottom rows off the screen.
    setBounds (area);

    resizeHandle.setVisible (false);
    setAlwaysOnTop (true);
    // Escape arrives as a key press, so the editor needs the focus to be left that way. JUCE
    // expects a component to be showing before it grabs the focus.
    if (isShowing())
        grabKeyboardFocus();
}

void KzrHighmereAudioProcessorEditor::exitFullscreen()
{
    setAlwaysOnTop (false);

    auto& desktop = juce::Desktop::getInstance();
    // Kiosk mode is ended while the editor still has its desktop window, which the reparenting
    // below takes away.
    if (getPeer() != nullptr && desktop.getKioskModeComponent() != nullptr)
        desktop.setKioskModeComponent (nullptr);

    // Back into the window it came from; when the host has deleted that window meanwhile, the
    // editor only leaves the desktop. The plot's GL context lets go of the fullscreen window first.
    display.plot.openGLContext.detach();
    // addChildComponent also takes the editor off the desktop, and it leaves the visible flag as
    // it was.
    if (auto* parent = savedParent.getComponent())
        parent->addChildComponent (this);
    else if (isOnDesktop())
        removeFromDesktop();
    display.plot.openGLContext.attachTo (display.plot);

    // Restores the size at the current position first, then the position as well. savedBounds are
    // relative to the parent the editor came from.
    setBounds (getX(), getY(), savedBounds.getWidth(), savedBounds.getHeight());
    setBounds (savedBounds);

    // setBounds lays nothing out when the bounds already match, so the layout is run explicitly.
    resized();
    resizeHandle.setVisible (true);
    // Cleared last, so a call to applyEditorSize made during the return still does nothing and
    // cannot store a passing size.
    isFullscreen = false;
}
