/*
 * Opens a real plot window, lets it render, and judges the result from pixels copied back after
 * each frame and from the plot's own state. A subclass of the plot hooks the GL callbacks on the
 * render thread, where it records context details, can force a shader rebuild and keeps the last
 * frame. A fixture gives that plot three layers with flat data and waits for the first frame.
 * Tests then let the fades settle before they read a frame, since colours depend on the fade
 * values. Plot state is shared with the render thread under the plot's lock, the stored frame
 * under a lock of its own, and counters and switches are atomics.
 */
#include <gtest/gtest.h>

#include "display/MagnitudePlot.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"

#include <cmath>

using namespace juce::gl;

namespace
{
using gravlow::test::channelDistance;
using gravlow::test::generousTimeoutMs;
using gravlow::test::pumpMessages;
using gravlow::test::pumpMessagesUntil;
using gravlow::test::saveArtefact;
using gravlow::test::waitUntil;

/** The magnitude plot with a look at its GL state and a copy of every frame it drew. */
class InspectedPlot : public MagnitudePlot
{
public:
    // The context is shut down here, not left to the base class, because by then frameLock and
    // lastFrame would be destroyed while the render thread could still be inside render().
    ~InspectedPlot() override { shutdownOpenGL(); }

    void initialise() override
    {
        // The base class sets up first; the queries after it need the context that is current on
        // this thread during the callback.
        MagnitudePlot::initialise();
        GLint major = 0, minor = 0, profile = 0;
        glGetIntegerv (GL_MAJOR_VERSION, &major);
        glGetIntegerv (GL_MINOR_VERSION, &minor);
        glGetIntegerv (GL_CONTEXT_PROFILE_MASK, &profile);
        // Major and minor go into one number that can be compared: 3.2 becomes 32.
        glVersion = major * 10 + minor;
        coreProfile = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
        renderer = juce::String ((const char*) glGetString (GL_RENDERER));
        // The count goes up last, so a test that has seen it rise also finds the version, the
        // profile flag and the plain renderer string written.
        ++initialiseCount;
    }

    void render() override
    {
        // GL programs can only be built with the context current, so a test sets a flag and the
        // rebuild happens here. The exchange clears the flag in the same step, which gives one
        // rebuild per request.
        if (rebuildShaders.exchange (false))
        {
            programBefore = lineProgram.get();
            createShaders();
            programAfter = lineProgram.get();
        }

        // The base class draws before the read-back, so the copy holds the frame just rendered and
        // not the one before it.
        MagnitudePlot::render();

        // Held to the end so that the plot size cannot change between sizing the buffer and
        // reading into it. frameLock is taken inside this lock; getLastFrame() takes frameLock
        // alone, so the two cannot deadlock.
        const juce::ScopedLock sl (lock);
        const auto w = plotWidth, h = plotHeight;
        std::vector<juce::uint8> pixels ((size_t) (w * h * 4));
        // Rows are packed without padding, as the index computation below assumes.
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

        juce::Image frame (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // GL delivers the bottom row first while images start at the top, so image row 0
                // comes from GL row h - 1.
                const auto* p = &pixels[(size_t) (((h - 1 - y) * w + x) * 4)];
                // Alpha is forced to opaque so that the colours are stored as read, not scaled by
                // whatever alpha the framebuffer holds.
                frame.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2], (juce::uint8) 255));
            }

        // The new image and the count change under the same lock, and the count goes last: a test
        // that sees it rise can fetch that frame or a later one.
        const juce::ScopedLock fl (frameLock);
        lastFrame = frame;
        ++renderCount;
    }

    juce::String getShaderText (const char* name) const override
    {
        // Only the line shader is replaced, and only its fragment part is invalid, so the failure
        // has one known source and the error text can be checked for its name.
        if (breakShaders && juce::String (name) == "LineShader_shader")
            return "#vertex___\n#version 330\nvoid main() { gl_Position = vec4 (0.0); }\n#fragment___\n#version 330\nthis is not GLSL\n";
        return MagnitudePlot::getShaderText (name);
    }

    juce::Image getLastFrame() const
    {
        // A juce::Image shares its pixels when copied. The deep copy gives the test a frame of its
        // own.
        const juce::ScopedLock fl (frameLock);
        return lastFrame.createCopy();
    }

    bool hasPrograms() const { return lineProgram != nullptr && rulerProgram != nullptr && lineUniforms != nullptr; }

    // The render thread writes the counters and program pointers while the message thread polls
    // them. The shader switches go the other way.
    std::atomic<int> initialiseCount { 0 }, renderCount { 0 }, glVersion { 0 };
    std::atomic<bool> coreProfile { false }, breakShaders { false }, rebuildShaders { false };
    std::atomic<const void*> programBefore { nullptr }, programAfter { nullptr };
    juce::String renderer;

private:
    juce::CriticalSection frameLock;
    juce::Image lastFrame;
};

constexpr int plotW = 400, plotH = 300;
const juce::Colour curveColour (0xff80c0f0);
const juce::Colour spectrumColour (0xffc0a070);
constexpr float curveDecibels = -40.0f, plotSpectrumDecibels = -100.0f;

// Maps 10 dB to row 0 and -160 dB to the bottom edge: the curve at -40 dB lands on 50 * 300 / 170
// = 88.2, the spectrum at -100 dB on 194.1.
float plotRowOf (float decibels)
{
    return -(decibels - 10.0f) * (float) plotH / 170.0f;
}

/** A plot on screen with the display's three layers: a flat filter curve and a flat input spectrum
    shown, the output spectrum hidden. */
struct PlotOnScreen
{
    PlotOnScreen()
    {
        // With no display nothing is attached and both counters stay at 0.
        if (! gravlow::test::hasDisplay())
            return;

        std::vector<double> x, curve, spectrum;
        for (int f = 2; f <= 250; ++f)
        {
            x.push_back (f);
            curve.push_back (curveDecibels);
            spectrum.push_back (plotSpectrumDecibels);
        }

        // The filter layer is added first and its fade is lineAlpha0, which the late-frame test
        // relies on. A different order here would break that link.
        for (auto* layer : { &filter, &input, &output })
        {
            layer->setRange (-160.0f, 10.0f, 2.0f, 250.0f);
            layer->setCentred (false);
            layer->setInverted (true);
            layer->setValueOffset (-10.0f);
            layer->tangentMode = 4;
            layer->setBufferedToImage (false);
            plot.addLayer (layer);
        }

        filter.lineColour = curveColour;
        input.lineColour = spectrumColour;
        input.fillBelow = true;
        output.lineColour = spectrumColour;

        {
            // The lock covers the whole block, so a frame sees either none or all of the new
            // geometry.
            const juce::ScopedLock sl (plot.lock);
            filter.shown = input.shown = true;
            plot.plotArea = { 0, 0, plotW, plotH };
            plot.fMin = 2.0f;
            plot.fMax = 250.0f;
            plot.dBMin = -160.0f;
            plot.dBMax = 10.0f;
            const auto xOf = [] (float hz) { return plotW * std::log (hz / 2.0f) / std::log (125.0f); };
            // 20 Hz falls at x = 190.8. The 20 kHz divider comes out near x = 763, beyond the 400
            // pixel width, so it does not cross the plot.
            plot.lowDividerX = xOf (20.0f);
            plot.highDividerX = xOf (20000.0f);
            plot.levelDividerY = plotRowOf (-60.0f);
        }

        plot.setBounds (0, 0, plotW, plotH);
        filter.setCurveData (x.data(), curve.data(), (int) x.size());
        input.setCurveData (x.data(), spectrum.data(), (int) x.size());
        output.setCurveData (x.data(), spectrum.data(), (int) x.size());

        plot.addToDesktop (0);
        plot.setVisible (true);
        // The wait gives up silently at the timeout; tests therefore assert on a counter before
        // they use the plot.
        pumpMessages (generousTimeoutMs, [this] { return plot.initialiseCount > 0 && plot.renderCount > 0; });
    }

    ~PlotOnScreen()
    {
        // Rendering has to stop first: the layers are declared after the plot and so are destroyed
        // before it, and the plot holds pointers to them.
        plot.shutdownOpenGL();
        plot.removeFromDesktop();
    }

    /** Asks for frames until no animation is running, then for one more, and waits until that
        one is drawn: the last frame then shows the settled values. Each frame's animations step
        as if it followed the last without a pause, so they advance by the frames rendered,
        however long a loaded machine takes for one. */
    void waitUntilSettled()
    {
        // A frame sets the targets: only frames begun from here on count (one may be under way).
        const int start = plot.renderCount;
        const auto settled = [this, start] {
            // If start is 7, frame 8 may have begun before the caller's change, so frame 9 is the
            // first whose fade targets can be relied on.
            if (plot.renderCount <= start + 1)
                return false;
            const juce::ScopedLock sl (plot.lock);
            return ! (plot.lineAlpha0.isMoving() || plot.lineAlpha1.isMoving() || plot.lineAlpha2.isMoving()
                      || plot.hoverAlpha.isMoving());
        };
        // A frame is asked for only once the last is drawn: one asked for while the context sets
        // up a frame for an earlier request is drawn by that frame, and then once more.
        EXPECT_TRUE (waitUntil (settled, generousTimeoutMs, [this] {
            if (! plot.hasFramePending())
            {
                {
                    // The inner scope releases the lock before the request and the message pump,
                    // so the render thread can take it for the frame. The reset is repeated before
                    // each request to keep the wait since the last frame out of the step.
                    const juce::ScopedLock sl (plot.lock);
                    plot.lastFrameMs = 0;
                }
                plot.requestFrame();
            }
            pumpMessages (5);
        })) << "the animations settle";

        // Any outstanding frame is finished before the count is taken; otherwise that frame could
        // be mistaken for the one requested next.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! plot.hasFramePending(); }));
        const int count = plot.renderCount;
        plot.requestFrame();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! plot.hasFramePending(); }));
        EXPECT_GT (plot.renderCount.load(), count) << "a frame after the animations settled";
    }

    // Declared before the layers, so it outlives them; the destructor body stops rendering before
    // either goes away.
    InspectedPlot plot;
    PlotLayer filter, input, output;
};

// Undoes a plain 2.2 gamma, giving light intensity from 0 to 1 for the blend reference below.
double linear (juce::uint8 c)
{
    return std::pow (c / 255.0, 2.2);
}
} // namespace

TEST (MagnitudePlotGui, CoreContextAndBothProgramsBuild)
{
    SKIP_WITHOUT_DISPLAY();
    PlotOnScreen screen;
    ASSERT_GT (screen.plot.initialiseCount.load(), 0) << "no OpenGL context came up";
    // 32 stands for OpenGL 3.2, the first version with core profiles.
    EXPECT_GE (screen.plot.glVersion.load(), 32) << screen.plot.renderer;
    EXPECT_TRUE (screen.plot.coreProfile.load());
    EXPECT_FALSE (screen.plot.hasShaderError()) << screen.plot.getShaderErrorText();
    EXPECT_TRUE (screen.plot.hasPrograms());
}

TEST (MagnitudePlotGui, FlatCurveAndFilledSpectrumLandOnTheirRows)
{
    SKIP_WITHOUT_DISPLAY();
    PlotOnScreen screen;
    ASSERT_GT (screen.plot.renderCount.load(), 0);
    screen.waitUntilSettled();

    const auto frame = screen.plot.getLastFrame();
    saveArtefact (frame, "magnitude-plot-flat-curve.png");
    const auto background = screen.plot.backgroundColour;
    const int x = 300; // right of the 20 Hz divider tint, away from the edges and grid lines

    // The curve: the row nearest the curve colour is the curve's own row.
    int bestRow = -1, bestDistance = 256;
    // The strict comparison keeps the topmost row when several are equally close. The expected row
    // is 88.2, so rows 87 to 89 pass.
    for (int y = 0; y < plotH; ++y)
    {
        const auto d = channelDistance (frame.getPixelAt (x, y), curveColour);
        if (d < bestDistance)
        {
            bestDistance = d;
            bestRow = y;
        }
    }

    EXPECT_NEAR (bestRow, plotRowOf (curveDecibels), 1.5);
    EXPECT_LE (bestDistance, 4) << "curve colour, within the dither";

    // Background above the curve's glow and between the glow and the spectrum. The level grid
    // lines (every 10 dB) are skipped.
    for (int y : { 5, 40, 60, 130, 150, 170 })
    {
        // The row is turned into decibels below the top edge, modulo the 10 dB grid. Row 60 is 34
        // dB down with remainder 4, so it is checked; a remainder within 1 dB of a grid line is
        // skipped.
        const auto gridRow = std::fmod ((float) y * 170.0f / plotH, 10.0f);
        if (gridRow < 1.0f || gridRow > 9.0f)
            continue;
        EXPECT_LE (channelDistance (frame.getPixelAt (x, y), background), 2) << "row " << y;
    }

    // Inside the spectrum fill: the program's fill alpha over the background (naive reference).
    const int fillRow = 260;
    // Positions are fractions of the height from the top: the spectrum line is at 110 / 170 =
    // 0.647 and the centre of row 260 at 0.868.
    const double v = plotRowOf (plotSpectrumDecibels) / plotH;
    const double py = (fillRow + 0.5) / plotH;
    // The fill is brightest near the line and decays towards a floor of 0.18; the lower bound of
    // 0.01 keeps the divisor positive. Here it is 0.18 + 0.049 = 0.229, so alpha is about 0.114.
    const double fill = 0.18 + std::pow (0.12 / std::max (2.0 * (0.05 + py - v), 0.01), 2.0);
    const double alpha = 0.5 * fill;
    const auto expected = [&] (juce::uint8 spectrum, juce::uint8 back) {
        // Alpha acts twice: first the two colours are mixed in linear light and encoded again,
        // then that result is blended over the background in encoded values.
        const auto mixed = std::pow (linear (back) * (1.0 - alpha) + linear (spectrum) * alpha, 1.0 / 2.2);
        return mixed * alpha * 255.0 + back * (1.0 - alpha);
    };
    const auto pixel = frame.getPixelAt (x, fillRow);
    EXPECT_NEAR (pixel.getRed(), expected (spectrumColour.getRed(), background.getRed()), 3.0);
    EXPECT_NEAR (pixel.getGreen(), expected (spectrumColour.getGreen(), background.getGreen()), 3.0);
    EXPECT_NEAR (pixel.getBlue(), expected (spectrumColour.getBlue(), background.getBlue()), 3.0);

    // The outermost pixel column is fully faded out (row 120 lies off the -40 dB grid line).
    EXPECT_LE (channelDistance (frame.getPixelAt (0, 100), background), 2);
}

TEST (MagnitudePlotGui, DrawsOnlyOnRequest)
{
    SKIP_WITHOUT_DISPLAY();
    PlotOnScreen screen;
    ASSERT_GT (screen.plot.renderCount.load(), 0);
    screen.waitUntilSettled();

    // The count starts once every frame asked for is drawn.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! screen.plot.hasFramePending(); }));
    const auto count = screen.plot.renderCount.load();
    // Messages keep running during the wait, so a timer or callback that asked for frames on its
    // own would raise the count.
    pumpMessages (800);
    EXPECT_EQ (screen.plot.renderCount.load(), count) << "no frame without a request";

    std::vector<double> x { 2.0, 100.0, 250.0 }, y { -30.0, -30.0, -30.0 };
    screen.filter.setCurveData (x.data(), y.data(), 3);
    pumpMessages (generousTimeoutMs, [&] { return screen.plot.renderCount > count; });
    EXPECT_GT (screen.plot.renderCount.load(), count) << "new layer data asks for a frame";
}

TEST (MagnitudePlotGui, FailedShaderKeepsThePreviousProgramAndIsReported)
{
    SKIP_WITHOUT_DISPLAY();
    PlotOnScreen screen;
    ASSERT_GT (screen.plot.renderCount.load(), 0);
    ASSERT_FALSE (screen.plot.hasShaderError());

    // The broken text is switched on before the rebuild is requested. In the other order a frame
    // in between could rebuild from the valid shader and use up the request.
    screen.plot.breakShaders = true;
    screen.plot.rebuildShaders = true;
    const auto count = screen.plot.renderCount.load();
    screen.plot.openGLContext.triggerRepaint();
    // One frame may already be past its check of the rebuild flag when the count is read, so the
    // wait is for the second frame after it.
    pumpMessages (generousTimeoutMs, [&] { return screen.plot.renderCount > count + 1; });

    EXPECT_TRUE (screen.plot.hasShaderError());
    EXPECT_TRUE (screen.plot.getShaderErrorText().startsWith ("LineShader_shader")) << screen.plot.getShaderErrorText();
    // Without this check the next one would also pass if both pointers were null.
    EXPECT_NE (screen.plot.programBefore.load(), nullptr);
    EXPECT_EQ (screen.plot.programAfter.load(), screen.plot.programBefore.load()) << "the working program stays";

    screen.waitUntilSettled();
    const auto frame = screen.plot.getLastFrame();
    EXPECT_LE (channelDistance (frame.getPixelAt (300, (int) std::lround (plotRowOf (curveDecibels))), curveColour), 12)
        << "the curve is still drawn";
}

TEST (MagnitudePlotGui, ShutdownKeepsTheCpuStateForTheNextContext)
{
    SKIP_WITHOUT_DISPLAY();
    PlotOnScreen screen;
    ASSERT_GT (screen.plot.renderCount.load(), 0);

    // Taking the window off the desktop ends its context, and the pump gives the teardown time to
    // run. The layers and the data image must survive it, since the next context draws from them.
    screen.plot.removeFromDesktop();
    pumpMessages (500);
    EXPECT_TRUE (screen.plot.dataImage.isValid());
    EXPECT_EQ (screen.plot.layers.size(), 3);

    // Counted before the plot is shown again, so a higher value proves that a new context was
    // initialised.
    const auto before = screen.plot.initialiseCount.load();
    screen.plot.addToDesktop (0);
    screen.plot.setVisible (true);
    pumpMessages (generousTimeoutMs, [&] { return screen.plot.initialiseCount > before; });
    ASSERT_GT (screen.plot.initialiseCount.load(), before);
    screen.waitUntilSettled();

    const auto frame = screen.plot.getLastFrame();
    saveArtefact (frame, "magnitude-plot-after-new-context.png");
    EXPECT_LE (channelDistance (frame.getPixelAt (300, (int) std::lround (plotRowOf (curveDecibels))), curveColour), 12)
        << "the curve comes back without new layer data";
}

TEST (MagnitudePlotGui, CrosshairFadesWithMouseAndSetting)
{
    SKIP_WITHOUT_DISPLAY();
    PlotOnScreen screen;
    ASSERT_GT (screen.plot.renderCount.load(), 0);

    // Applies the setting and the pointer position, lets the fade run out and returns the
    // crosshair's final opacity, so callers can expect 0 or 1 rather than a value in between.
    const auto setMouse = [&] (bool enabled, juce::Point<int> where) {
        {
            const juce::ScopedLock sl (screen.plot.lock);
            screen.plot.crosshairEnabled = enabled;
        }
        // The real pointer moves; the message thread samples it into the plot.
        juce::Desktop::setMousePosition (screen.plot.localPointToGlobal (where));
        // Moving the pointer takes effect asynchronously, so the sample below waits until the
        // desktop reports the new position.
        EXPECT_TRUE (gravlow::test::pumpMessagesUntil (
            [&] { return juce::Desktop::getMousePosition() == screen.plot.localPointToGlobal (where); }));
        // Sampling by hand puts the position into the plot before the frame is requested.
        screen.plot.updateMousePosition();
        {
            const juce::ScopedLock sl (screen.plot.lock);
            EXPECT_EQ (screen.plot.mousePosition, where);
        }
        screen.plot.openGLContext.triggerRepaint();
        screen.waitUntilSettled();
        const juce::ScopedLock sl (screen.plot.lock);
        return screen.plot.hoverAlpha.current;
    };

    EXPECT_NEAR (setMouse (true, { 200, 50 }), 1.0, 1e-5);
    const auto frame = screen.plot.getLastFrame();
    saveArtefact (frame, "magnitude-plot-crosshair.png");
    EXPECT_GT (frame.getPixelAt (200, 120).getRed(), 150) << "the vertical line below the mouse";

    // Row 200 is 100 pixels above the bottom edge, inside the zone where the crosshair is hidden;
    // row 50 is 250 pixels above it.
    EXPECT_NEAR (setMouse (true, { 200, plotH - 100 }), 0.0, 1e-5) << "over the bottom 140.5 pixels";
    // Brings the crosshair back to full, so that the next fade to 0 can only come from the
    // setting.
    EXPECT_NEAR (setMouse (true, { 200, 50 }), 1.0, 1e-5);
    EXPECT_NEAR (setMouse (false, { 200, 50 }), 0.0, 1e-5) << "crosshair switched off";
}

TEST (MagnitudePlotGui, ContrastAndAnimationSettings)
{
    SKIP_WITHOUT_DISPLAY();
    // This plot is not put on the desktop: the settings are read straight from its fields, with no
    // frame drawn.
    MagnitudePlot plot;
    EXPECT_EQ (plot.backgroundColour, juce::Colour (0xff232527).withMultipliedBrightness (1.2f));
    plot.setHighContrast (true);
    EXPECT_EQ (plot.backgroundColour, juce::Colour (0xff232527));
    // Returning to the first colour shows that the brightening starts from the base colour and
    // does not build up over repeated switches.
    plot.setHighContrast (false);
    EXPECT_EQ (plot.backgroundColour, juce::Colour (0xff232527).withMultipliedBrightness (1.2f));

    plot.setAnimationsFast (true);
    for (auto* v : { &plot.lineAlpha0, &plot.lineAlpha1, &plot.lineAlpha2, &plot.hoverAlpha })
        EXPECT_EQ (v->rate, MagnitudePlot::fastRate);
    // Fast mode uses one rate for all four fades, while slow mode has separate rates for lines and
    // crosshair.
    plot.setAnimationsFast (false);
    EXPECT_EQ (plot.lineAlpha2.rate, MagnitudePlot::slowLineRate);
    EXPECT_EQ (plot.hoverAlpha.rate, MagnitudePlot::slowHoverRate);
}

TEST (MagnitudePlotGui, AFrameDrawnLateMovesTheFadesAsFarAsTheFramesItStandsFor)
{
    SKIP_WITHOUT_DISPLAY();
    PlotOnScreen screen;
    ASSERT_GT (screen.plot.renderCount.load(), 0);
    screen.waitUntilSettled();

    // The filter curve fades out; the next frame comes a second after the last one, as on a
    // renderer too slow for the frame rate. A second of frames covers the whole fade.
    const int count = screen.plot.renderCount;
    {
        // The fade must start well above 0, or the final check would pass without any movement.
        // Hiding the layer and backdating the last frame share one lock, so the next frame sees
        // both.
        const juce::ScopedLock sl (screen.plot.lock);
        ASSERT_GT (screen.plot.lineAlpha0.current, 0.5);
        screen.filter.shown = false;
        screen.plot.lastFrameMs = (int) juce::Time::getMillisecondCounter() - 1000;
    }
    screen.plot.openGLContext.triggerRepaint();
    pumpMessages (generousTimeoutMs, [&] { return screen.plot.renderCount > count; });

    const juce::ScopedLock sl (screen.plot.lock);
    EXPECT_EQ (screen.plot.lineAlpha0.current, 0.0) << "the fade is over after that one frame";
}
