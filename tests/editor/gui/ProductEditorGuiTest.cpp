#include "EditorOnScreen.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <thread>

using namespace gravlow::test;

namespace
{
using Editor = KzrHighmereAudioProcessorEditor;

/** A host's audio thread: real-time paced blocks of the test signal. */
class AudioThread
{
public:
    AudioThread (KzrHighmereAudioProcessor& p, TestSignal s) : processor (p), signal (s)
    {
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, ProductRig::block);
            auto next = std::chrono::steady_clock::now();
            while (! stop)
            {
                signal.fill (buffer, ProductRig::rate);
                processHostBlock (processor, buffer);
                ++blocks;
                next += std::chrono::milliseconds (10);
                std::this_thread::sleep_until (next);
            }
        });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    KzrHighmereAudioProcessor& processor;
    TestSignal signal;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** The product editor in a window of its own, with audio running. */
struct ProductOnScreen : ProductEditorOnScreen<Editor>
{
    explicit ProductOnScreen (float scale, TestSignal signal = { 0.1, 40.0, 0.25 })
        : ProductEditorOnScreen (scale, true),
          audio (std::make_unique<AudioThread> (*processor, signal))
    {
        showOnDesktop (*editor);
    }

    /** Stops the editor's frame clock: from here on the test runs the frames (runFrame). */
    void takeOverFrameClock() { editor->timerThread.stopThread (5000); }

    /** One editor frame run by the test, then the messages it leads to (the plot renders on
        its own thread meanwhile). The plot's fades step as if each render followed the last
        without a pause, so they advance by the frames rendered, however long a loaded machine
        takes for one. */
    void runFrame()
    {
        auto& plot = editor->display.plot;
        {
            const juce::ScopedLock sl (plot.lock);
            plot.lastFrameMs = 0;
        }
        editor->timerThreadCallback();
        EXPECT_TRUE (deliverPostedMessages());
    }

    /** Runs frames until done(), at most for the generous timeout: what the frames show follows
        the audio thread's real-time blocks and the window system, each at its own pace, so no
        count of frames is enough on a loaded machine. */
    bool runFramesUntil (const std::function<bool()>& done)
    {
        return waitUntil (done, generousTimeoutMs, [this] { runFrame(); });
    }

    /** True once the spectra show the tone and every curve has faded in. */
    bool settled() const
    {
        if (editor->inputSpectrum.size() != 249 || editor->inputSpectrum[38] < -60.0)
            return false;
        if (std::abs (editor->display.inputLayer->dcLevel + 20.0f) > 0.05f)
            return false;
        auto& plot = editor->display.plot;
        const juce::ScopedLock sl (plot.lock);
        return plot.lineAlpha0.current > 0.999 && ! plot.lineAlpha1.isMoving() && ! plot.lineAlpha2.isMoving()
               && plot.lineAlpha1.current > 0.1;
    }

    std::unique_ptr<AudioThread> audio; ///< stops before the editor and the processor go
};

/** Columns and rows of the display's axes (2 .. 250 Hz, 10 .. -160 dB) in the editor. */
struct DisplayAxes
{
    explicit DisplayAxes (const Editor& e) : W (e.display.getWidth()), H (e.display.getHeight()), top (e.display.getY())
    {}
    int column (double hz) const { return (int) (W * std::log (hz / 2.0) / std::log (125.0)); }
    int row (double dB) const { return top + (int) (H * (10.0 - dB) / 170.0); }
    const int W, H, top;
};

/** How far the input spectrum near the 40 Hz tone stands above the floor, in brightness: its
    lines run down through the rows of -50 ... -90 dB beside the tone, while at 125 Hz the same
    rows show the plain background. */
double toneContrast (const juce::Image& shot, const DisplayAxes& axes)
{
    double atTone = 0.0;
    for (int x = axes.column (36.0); x <= axes.column (44.0); ++x)
        atTone = std::max (atTone, medianBrightness (shot, x, axes.row (-50.0), axes.row (-90.0)));
    return atTone - medianBrightness (shot, axes.column (125.0), axes.row (-50.0), axes.row (-90.0));
}

/** What the components on the display's plot (knobs, switches, logo, rulers) draw in an area of
    the editor, over the plot's background. The plot's OpenGL context draws them into its own
    frame, which no snapshot can read (the plot comes out black): each is painted here by itself,
    over the colour the plot's renderer clears its frame with. */
juce::Image drawnOnThePlot (Editor& e, juce::Rectangle<int> area)
{
    auto& plot = e.display.plot;
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (plot.backgroundColour);
    for (auto* child : plot.getChildren())
    {
        const auto bounds = e.getLocalArea (&plot, child->getBounds());
        if (! child->isVisible() || ! bounds.intersects (area))
            continue;
        const juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (bounds.getPosition() - area.getPosition());
        g.reduceClipRegion (child->getLocalBounds());
        child->paintEntireComponent (g, false);
    }
    return image;
}

/** The first row of the input's DC bar in the display's left strip. */
int dcBarRow (const juce::Image& shot, const Editor& e, const DisplayAxes& axes)
{
    return firstMarkedRow (shot, 2, axes.row (5.0), axes.row (-60.0), e.display.plot.backgroundColour);
}
} // namespace

TEST (ProductEditorGui, LiveSpectraOfAToneOnTheScreenAtEachScale)
{
    SKIP_WITHOUT_DISPLAY();

    for (const float scale : { 1.0f, 1.5f })
    {
        ProductOnScreen screen (scale);
        screen.takeOverFrameClock();
        auto& e = *screen.editor;
        // The DC level settles within about 450 frames once the analyser has the tone's blocks
        // (its smoothing runs per frame).
        ASSERT_TRUE (screen.runFramesUntil ([&] { return screen.settled(); }))
            << "scale " << scale << ": 40 Hz at " << (e.inputSpectrum.size() > 38 ? e.inputSpectrum[38] : -999.0)
            << " dB, DC at " << e.display.inputLayer->dcLevel << " dB";

        // The screen once the window system shows the settled frame: the toolbar drawn, the
        // tone's spectrum and the DC bar on the plot.
        const DisplayAxes axes (e);
        juce::Image shot;
        const auto shown = [&] {
            shot = captureScreen (e.getScreenBounds());
            return shot.isValid() && brightestIn (shot, e.undoButton.getBounds()) > 60
                   && toneContrast (shot, axes) > 15.0 && std::abs (dcBarRow (shot, e, axes) - axes.row (-20.0)) <= 3;
        };
        EXPECT_TRUE (screen.runFramesUntil (shown)) << "scale " << scale << ": the settled display on the screen";
        ASSERT_TRUE (shot.isValid());
        saveArtefact (shot, "product-editor-" + juce::String (juce::roundToInt (scale * 100.0f)) + ".png");

        // Toolbar, knobs and switches are drawn.
        for (juce::Component* c :
             { static_cast<juce::Component*> (&e.undoButton), static_cast<juce::Component*> (&e.presetComboBox),
               static_cast<juce::Component*> (&e.analyserInButton),
               static_cast<juce::Component*> (&e.fullscreenButton) })
            EXPECT_GT (brightestIn (shot, c->getBounds()), 60) << scale;
        const auto onPlot = [&e] (juce::Component& c) { return c.getBounds() + e.display.getPosition(); };
        for (juce::Component* c :
             { static_cast<juce::Component*> (&e.frequencySlider), static_cast<juce::Component*> (&e.mixSlider),
               static_cast<juce::Component*> (&e.bypassButton), static_cast<juce::Component*> (&e.minPhaseButton) })
            EXPECT_GT (brightestIn (shot, onPlot (*c)), 100) << scale;

        EXPECT_GT (toneContrast (shot, axes), 15.0) << "scale " << scale;

        // The plot's own background between the grid lines, above the curves.
        const auto background = e.display.plot.backgroundColour;
        const auto sample = shot.getPixelAt (axes.column (125.0), axes.row (-45.0));
        EXPECT_LE (std::abs (sample.getRed() - background.getRed()), 12) << sample.toDisplayString (false);

        // The DC of 0.1 reads -20 dB: the input's DC bar in the left strip starts at that row.
        EXPECT_NEAR (e.display.inputLayer->dcLevel, -20.0f, 0.1f);
        EXPECT_NEAR (dcBarRow (shot, e, axes), axes.row (-20.0), 3) << "scale " << scale;
    }
}

TEST (ProductEditorGui, FullscreenCoversTheMainDisplayAndEscapeRestoresTheHostWindow)
{
    SKIP_WITHOUT_DISPLAY();
    ProductOnScreen screen (1.0f);
    auto& e = *screen.editor;

    // The editor inside a host's window below a frame of the host's own, as the Standalone's
    // window holds it under its title bar.
    juce::Component hostWindow;
    e.removeFromDesktop();
    const int hostFrame = 30;
    hostWindow.setSize (e.getWidth(), e.getHeight() + hostFrame);
    hostWindow.addAndMakeVisible (e);
    e.setTopLeftPosition (0, hostFrame);
    showOnDesktop (hostWindow, { 60, 60 });
    const auto before = e.getBounds();

    // The start-up cover takes the clicks until the first frames have lifted it.
    pumpMessages (generousTimeoutMs, [&] { return e.frameCount >= 6; });
    clickOn (e.fullscreenButton);
    ASSERT_TRUE (e.isFullscreen);
    const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (e.getWidth(), main->totalArea.getWidth());
    EXPECT_EQ (e.getHeight(), main->totalArea.getHeight());
    EXPECT_TRUE (e.isOnDesktop());
    EXPECT_FALSE (e.resizeHandle.isVisible());
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), &e);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.fullscreenButton.getToggleState(); }));
    EXPECT_TRUE (e.fullscreenButton.getToggleState());

    // It covers the screen from its top-left corner, whatever the host's frame: the bottom row
    // shows on the screen as the editor draws it.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return e.getScreenBounds() == main->totalArea; }))
        << e.getScreenBounds().toString();
    // The row lies on the display's plot, whose OpenGL frame shows the knobs, switches and logo
    // there: the screen must show their drawing at their places in the row.
    const auto bottomRow = juce::Rectangle<int> (0, e.getHeight() - 24, e.getWidth(), 24);
    const auto drawnRow = drawnOnThePlot (e, bottomRow);
    const auto background = e.display.plot.backgroundColour;
    MarkedPixelsShown row;
    pumpMessagesUntil ([&] {
        row = markedPixelsShown (captureScreen (bottomRow + main->totalArea.getPosition()), drawnRow, background);
        return row.share > 0.9;
    });
    EXPECT_GT (row.marked, 200) << "the bottom row holds too little of the knobs', switches' and logo's drawing";
    EXPECT_GT (row.share, 0.9) << "the bottom row is not where the editor draws it";
    saveArtefact (captureScreen (main->totalArea), "product-editor-fullscreen.png");

    // Focus moves to the host's window for a while: no restore cycles.
    hostWindow.toFront (true);
    pumpMessages (500);
    const int restores = e.fullscreenRestoreCount;
    e.toFront (true);
    pumpMessages (500);
    EXPECT_LE (e.fullscreenRestoreCount - restores, 1);
    EXPECT_TRUE (e.isFullscreen);

    EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (e.isFullscreen);
    EXPECT_EQ (e.getParentComponent(), &hostWindow);
    EXPECT_EQ (e.getBounds(), before);
    EXPECT_TRUE (e.resizeHandle.isVisible());
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);

    // Fullscreen again, then the host deletes its window: leaving fullscreen (as the editor's
    // destructor does) must not put the editor back into it.
    clickOn (e.fullscreenButton);
    ASSERT_TRUE (e.isFullscreen);
    auto window = std::make_unique<juce::Component>();
    e.savedParent = window.get();
    window.reset();
    e.exitFullscreen();
    EXPECT_EQ (e.getParentComponent(), nullptr);
    EXPECT_FALSE (e.isOnDesktop());
}

TEST (ProductEditorGui, TheFullscreenRestoreRunsOncePerReactivationAndNeverCycles)
{
    SKIP_WITHOUT_DISPLAY();

    // The host application's active state, frame by frame: runs of (active, frames).
    struct Case
    {
        const char* what;
        std::vector<std::pair<bool, int>> runs;
        int restores;
    };
    const Case cases[] = {
        { "the host's window holds the focus throughout", { { false, 150 } }, 0 },
        { "the focus leaves once and comes back", { { true, 10 }, { false, 10 }, { true, 60 } }, 1 },
        { "the restored window reaches the focus a few frames late",
          { { true, 10 }, { false, 10 }, { true, 1 }, { false, 5 }, { true, 60 } },
          1 },
        { "the window reaches the focus late after every restore",
          { { true, 10 }, { false, 10 }, { true, 1 }, { false, 5 }, { true, 1 }, { false, 5 }, { true, 60 } },
          1 },
        { "two separate absences", { { true, 10 }, { false, 10 }, { true, 60 }, { false, 10 }, { true, 60 } }, 2 },
        { "fullscreen ends while the focus is away", { { true, 10 }, { false, 10 } }, 0 },
    };

    for (const auto& c : cases)
    {
        // The script outlives the editor's use of it whatever runs last: the callback shares it.
        struct Script
        {
            std::vector<bool> active;
            size_t frame = 0;
            int asked = 0;
        };
        const auto script = std::make_shared<Script>();
        for (const auto& [active, frames] : c.runs)
            script->active.insert (script->active.end(), (size_t) frames, active);

        ProductOnScreen screen (1.0f);
        auto& e = *screen.editor;
        e.isApplicationActive = [script] {
            ++script->asked;
            return script->active[std::min (script->frame, script->active.size() - 1)];
        };

        // The test runs the frames itself; the frame clock's own ones wait in the queue.
        e.enterFullscreen();
        for (script->frame = 0; script->frame < script->active.size(); ++script->frame)
            e.timerThreadCallback();

        EXPECT_EQ (e.fullscreenRestoreCount, c.restores) << c.what;
        EXPECT_TRUE (e.isFullscreen) << c.what;

        // Out of fullscreen, with the host active again, nothing is restored and the host's
        // state is not asked for.
        e.exitFullscreen();
        const int asked = script->asked;
        script->active.assign (1, true);
        for (int frame = 0; frame < 60; ++frame)
            e.timerThreadCallback();
        EXPECT_FALSE (e.isFullscreen) << c.what;
        EXPECT_EQ (e.fullscreenRestoreCount, c.restores) << c.what;
        EXPECT_EQ (script->asked, asked) << c.what;
    }
}

TEST (ProductEditorGui, AKnobTurnsFromADragThatStartsOnItsValueText)
{
    SKIP_WITHOUT_DISPLAY();
    ProductOnScreen screen (1.0f);
    auto& e = *screen.editor;
    // The start-up cover takes the clicks until the first frames have lifted it.
    pumpMessages (generousTimeoutMs, [&] { return e.frameCount >= 6; });
    ASSERT_TRUE (waitUntilOnScreen (e));

    const auto valueTextOf = [] (juce::Slider& knob) -> juce::Label* {
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    };

    // clang-format off
    struct Case { const char* what; juce::Slider& knob; };
    const Case cases[] = { { "Freq", e.frequencySlider }, { "Slope", e.slopeSlider }, { "Mix", e.mixSlider } };
    // clang-format on
    for (const auto& c : cases)
    {
        auto* text = valueTextOf (c.knob);
        ASSERT_NE (text, nullptr) << c.what;
        // Down, then up: at least one of the two turns it, whichever end it starts at.
        const auto from = text->getScreenBounds().getCentre();
        const double before = c.knob.getValue();
        ASSERT_TRUE (dragOnScreen (from, from + juce::Point<int> (0, 60)))
            << c.what << ": " << describeWindowUnderPointer();
        EXPECT_TRUE (deliverPostedMessages());
        const double afterDown = c.knob.getValue();
        ASSERT_TRUE (dragOnScreen (from, from - juce::Point<int> (0, 60))) << c.what;
        EXPECT_TRUE (deliverPostedMessages());
        const double turned = juce::jmax (std::abs (afterDown - before), std::abs (c.knob.getValue() - afterDown));
        EXPECT_GT (turned, 0.02) << c.what << ": the drag on the value text did nothing";
    }

    // A double-click on the value text still opens it for typing.
    auto* text = valueTextOf (e.frequencySlider);
    ASSERT_NE (text, nullptr);
    const auto at = e.getLocalPoint (text, text->getLocalBounds().getCentre()).toFloat();
    doubleClickAt (e, at);
    EXPECT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (text->isBeingEdited()) << "a double-click on the value text opens it";
    saveArtefact (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f), "product-editor-value-text-editing.png");
    text->hideEditor (true);
}
