#pragma once

#include "display/FrequencyMagnitudeDisplay.h"
#include "display/SpectrumDisplayModel.h"
#include "editor/MorveltLabsEditor.h"
#include "editor/ResizeHandle.h"
#include "engine/KzrHighmereAudioProcessor.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/LookAndFeelCustomSymbol.h"
#include "ui/LookAndFeelGRSlider.h"
#include "ui/RotaryVUSlider2.h"

#include <functional>
#include <vector>

/**
    The product's editor window on the editor base: below the toolbar the spectrum display fills
    the window; the three knobs (frequency, slope, mix) and eight switches float over the lower
    part of the plot, the analyser switches and the fullscreen button sit in the toolbar row, and
    a mark in the corner shows where the window can be resized.

    Every control is bound to a product parameter: knobs through the base's bound-slider gestures
    (undo history, host gestures), switches by their clicks through setParameterWithHistory. The
    frame (100 per second) brings the controls back in line with the parameters, keeps them
    dimmed while the plug-in is bypassed, and feeds the display: the analyser snapshot through
    the two spectrum models, the filter curve from the engine state, and the DC markers.

    The knobs, the eight floating switches, the resize mark, the rulers and the logo are children
    of the display's OpenGL plot, so its context paints them over the GL picture.

    Message thread only. The processor is reached through setParameterWithHistory, the state
    manager and the data channel, which do their own locking.
*/
class KzrHighmereAudioProcessorEditor : public MorveltLabsEditor
{
public:
    /** Built by the plug-in's createEditor (or a test) for the product processor. Asks the engine
        to send its filter state again, so that the first frames already show the filter curve. */
    explicit KzrHighmereAudioProcessorEditor (KzrHighmereAudioProcessor& processor);

    /** Leaves fullscreen first, so that the editor is back in its host window before its children
        go. */
    ~KzrHighmereAudioProcessorEditor() override;

    //==============================================================================
    /** Opaque black. */
    void paint (juce::Graphics& g) override;

    /** Does nothing; in particular the change is not passed on to the parent. */
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

    /** The toolbar, then the product layout for the current size and scale. */
    void resized() override;

    /** One product frame (display work), then the base frame. */
    void timerThreadCallback() override;

    /** Toolbar buttons through the base; the product's switches set their parameters. */
    void buttonClicked (juce::Button* button) override;

    /** Escape leaves fullscreen; Command+C and Command+V copy and paste the state (Command is
        Ctrl on Linux). */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    /** Snaps the scale, applies it, sizes the window and lays it out, and stores "ui_scale". */
    void setScale (float s) override;

    /** The scale into every look-and-feel, knob and display child. */
    void applyScale() override;

    /** Dims the controls while the plug-in is bypassed (every frame). */
    void updateControlEnablement() override;

    /** The base's help areas, then the product's (getProductHelpAreas). */
    void registerHelpAreas (DynamicHelpOverlay& overlay) override;

    /** Always 100 frames per second, whatever is asked. */
    void setFrameRate (int fps) override;

    //==============================================================================
    /** Fullscreen: the editor leaves the host's window and covers the main display in kiosk
        mode. exitFullscreen returns it to the window it came from, when that still exists. */
    void enterFullscreen();
    void exitFullscreen();

    /** The user's default size, or 680 x 510 design units, plus the toolbar, in pixels. */
    juce::Point<int> loadDefaultEditorSize() const;

    /** Resizes the window within its limits (nothing in fullscreen) and remembers the size in the
        processor's editorProperties, except at the first sizing of a new editor. */
    void applyEditorSize (int w, int h);

    /** Stores the user's default size in design units ("custom_default_editor_size" "w" and "h");
        (0, 0) removes it. */
    void saveDefaultEditorSize (int w, int h);

    /** Whether no user default size is stored: both stored dimensions (design units) are below
        the smallest window (660 x 400 units), whatever the current scale. */
    bool storedDefaultSizeIsNone() const;

    //==============================================================================
    /** Window-edge resizing, the display's crosshair and freeze, and the context menu. */
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    /** The product's items (fixed latency, energy factor, smoothing, display options, window
        size), then the base's; no scale items in fullscreen. */
    void showContextMenu (const juce::MouseEvent& e, juce::PopupMenu& menu) override;

    /** The product's items of a context menu after those in menu (their ticks and enablement as
        they are now). */
    juce::PopupMenu buildProductMenu (const juce::PopupMenu& menu);

    /** The product's menu ids; every other id goes to the base. */
    void menuItemChosen (int result, juce::Component* source) override;

    /** The product's context-menu ids. */
    enum ProductMenuItem : int
    {
        fullscreenMenuItem = 10000,
        exitFullscreenMenuItem = 10001,
        resetSizeMenuItem = 60000,
        saveDefaultSizeMenuItem = 60001,
        revertDefaultSizeMenuItem = 60002,
        fastAnimationsMenuItem = 61000,
        highContrastMenuItem = 62000,
        fixedLatencyMenuItem = 70000,
        slopeInDecibelsMenuItem = 70001,
        energyFactorMenuItemBase = 81000, ///< + the value
        smoothingMenuItemBase = 90010     ///< + the value (0 raw, 1 1/12 oct, 2 1/3 oct)
    };

    /** One area of the inline help: a help-text key, the area in editor coordinates and where the
        tip goes (0 below, 1 left, 2 above, 3 right). */
    struct HelpArea
    {
        juce::String key;
        juce::Rectangle<int> area;
        int placement = 0;
    };

    /** The product's help areas for the current layout, in the order the help overlay takes
        them. The help overlay registers them with registerHelpAreas once it exists. */
    std::vector<HelpArea> getProductHelpAreas() const;

    /** The colours of a product switch and of a knob. */
    static void applyButtonColours (juce::TextButton& button, juce::Colour colour);
    static void applySliderColours (RotaryVUSlider& slider, juce::Colour colour);

    //==============================================================================
    KzrHighmereAudioProcessor& productProcessor;

    LookAndFeelCustom controlLookAndFeel;      ///< the knobs' and switches' look-and-feel
    LookAndFeelGRSlider grSliderLookAndFeel;   ///< scaled with the others; on no control
    LookAndFeelCustomSymbol symbolLookAndFeel; ///< scaled with the others; on no control
    juce::TextButton fullscreenButton;
    RotaryVUSlider2 frequencySlider, mixSlider, slopeSlider;
    juce::TextButton dynamicButton, bypassButton, bypassAllButton, analyserInButton, analyserOutButton, minPhaseButton,
        mixedPhaseButton, subButton, evenButton, oddButton;
    juce::Rectangle<int> resizeCorner, resizeRightEdge, dcArea, resizeBottomEdge;
    ResizeHandle resizeHandle;
    FrequencyMagnitudeDisplay display;

    bool hostBypassed = false, globalBypass = false, mainBusMono = false; ///< display items 1, 2, 0
    double lastSampleRate = 0.0;     ///< the rate the spectrum models were last rebuilt for
    bool holdDisplay = false;        ///< the curves are frozen while the mouse is held on the plot
    std::vector<double> filterCurve; ///< dB on the display grid
    SpectrumDisplayModel inputModel;
    std::vector<double> inputSpectrum; ///< dB on the display grid
    SpectrumDisplayModel outputModel;
    std::vector<double> outputSpectrum; ///< dB on the display grid
    juce::Point<int> dragStart;
    bool resizing = false;
    int resizeMode = 0;
    bool isFullscreen = false, fullscreenRestorePending = false;
    juce::Component::SafePointer<juce::Component> savedParent; ///< the host's window component
    juce::Rectangle<int> savedBounds;

    /** Whether the host application is active (the fullscreen restore follows it). On Linux: a
        window of this plug-in's user interface has the keyboard focus; replaceable for tests. */
    std::function<bool()> isApplicationActive;
    int fullscreenRestoreCount = 0; ///< fullscreen re-established after the host was inactive

private:
    void setUpButton (juce::TextButton& button, const juce::String& caption, juce::Colour colour,
                      juce::Component& parent);
    void setUpKnob (RotaryVUSlider2& knob, const char* name, int parameterIndex);
    void requestEngineState();
    void updateFullscreen();
    void applyDisplaySettings();
    void syncControlsFromParameters();
    void updateRulerReadouts (bool mouseOverDisplay);
    void rebuildModels();
    void pushCurves();

    bool restoreAwaitingActivation = false; ///< a restore ran; its own focus changes are not a deactivation
    int framesActiveSinceRestore = 0;
    std::vector<double> snapshotFrame, channelFrame, binScratch; ///< the frame's working space

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KzrHighmereAudioProcessorEditor)
};
