#include <gtest/gtest.h>

#include "display/FrequencyMagnitudeDisplay.h"
#include "support/DesktopInput.h"
#include "support/ImageProbes.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"
#include "ui/ThemeColours.h"

#include <cmath>

using namespace juce::gl;

namespace
{
using gravlow::test::brightestIn;
using gravlow::test::channelDistance;
using gravlow::test::generousTimeoutMs;
using gravlow::test::pumpMessages;
using gravlow::test::saveArtefact;

constexpr int W = 900, H = 600;
constexpr float flatCurveDecibels = -25.0f, spectrumDecibels = -80.0f;

/** Pixel row of a level on the display's axis (-160 .. 10 dB over the height). */
float rowOf (float decibels)
{
    return -(decibels - 10.0f) * (float) H / 170.0f;
}
/** Pixel column of a frequency on the display's axis (2 .. 250 Hz, logarithmic). */
int columnOf (float hz)
{
    return (int) (W * std::log (hz / 2.0f) / std::log (125.0f));
}

/** The whole display on screen at scale 1: a high-pass filter curve (flat at -25 dB from 30 Hz,
    falling 80 dB per octave below), a flat input spectrum at -80 dB, the output spectrum hidden,
    and both crosshair markers shown. */
struct DisplayOnScreen
{
    DisplayOnScreen()
    {
        display.setBounds (0, 0, W, H);
        display.setDisplayRange (-160.0f, 10.0f, 2.0f);

        std::vector<double> x, curve, spectrum;
        for (int f = 2; f <= 250; ++f)
        {
            x.push_back (f);
            curve.push_back (f >= 30 ? flatCurveDecibels
                                     : std::max (-150.0, flatCurveDecibels + 80.0 * std::log2 (f / 30.0)));
            spectrum.push_back (spectrumDecibels);
        }

        display.curveLayer->setCurveData (x.data(), curve.data(), (int) x.size());
        display.inputLayer->setCurveData (x.data(), spectrum.data(), (int) x.size());
        display.outputLayer->setCurveData (x.data(), spectrum.data(), (int) x.size());
        display.outputShown = false;
        display.updateChildStyles();

        display.horizontalRuler.nyquistFrequency = 22050.0f;
        display.horizontalRuler.markerValue = 100.0f;
        display.horizontalRuler.markerVisible = true;
        display.verticalRuler.markerValue = -42.0f;
        display.verticalRuler.markerVisible = true;

        // Fast fades: a frame of this size with its children takes long enough on a software
        // renderer that the slow fades would take minutes to settle.
        display.plot.setAnimationsFast (true);

        display.addToDesktop (0);
        display.setVisible (true);
    }

    ~DisplayOnScreen()
    {
        display.plot.shutdownOpenGL();
        display.removeFromDesktop();
    }

    /** Asks for frames until both shown curves have faded in and the animations stopped. Each
        frame's fades step as if it followed the last without a pause, so they advance by the
        frames rendered, however long a loaded machine takes for one. */
    bool waitUntilSettled()
    {
        auto& plot = display.plot;
        const auto settled = [&] {
            const juce::ScopedLock sl (plot.lock);
            return plot.lineAlpha0.current > 0.999 && plot.lineAlpha1.current > 0.999 && ! plot.lineAlpha0.isMoving()
                   && ! plot.lineAlpha1.isMoving() && ! plot.lineAlpha2.isMoving();
        };
        return gravlow::test::waitUntil (settled, gravlow::test::generousTimeoutMs, [&] {
            {
                const juce::ScopedLock sl (plot.lock);
                plot.lastFrameMs = 0;
            }
            plot.openGLContext.triggerRepaint();
            pumpMessages (5);
        });
    }

    /** What is on screen: the last frame of the plot's context, with the rulers and the logo
        composited over the GL drawing. The work item runs on the render thread at the start of
        the next frame, before anything is drawn, when the back buffer still holds the frame just
        swapped (Mesa's software rasteriser keeps it; its front buffer reads back black). */
    juce::Image capture()
    {
        struct Shared
        {
            std::vector<juce::uint8> pixels = std::vector<juce::uint8> ((size_t) (W * H * 4));
            std::atomic<bool> done { false };
        };
        auto shared = std::make_shared<Shared>();

        display.plot.openGLContext.executeOnGLThread (
            [shared] (juce::OpenGLContext&) {
                glBindFramebuffer (GL_READ_FRAMEBUFFER, 0);
                glReadBuffer (GL_BACK);
                glPixelStorei (GL_PACK_ALIGNMENT, 1);
                glReadPixels (0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, shared->pixels.data());
                shared->done = true;
            },
            false);

        pumpMessages (generousTimeoutMs, [&] { return shared->done.load(); });

        juce::Image image (juce::Image::RGB, W, H, true, juce::SoftwareImageType());
        if (! shared->done)
            return {};

        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
            {
                const auto* p = &shared->pixels[(size_t) (((H - 1 - y) * W + x) * 4)];
                image.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2]));
            }

        return image;
    }

    FrequencyMagnitudeDisplay display;
};

/** A colour with alpha drawn over an opaque background (naive reference of the blend). */
juce::Colour over (juce::Colour top, juce::Colour back)
{
    const auto a = top.getFloatAlpha();
    const auto mix = [a] (int t, int b) { return (juce::uint8) std::lround (t * a + b * (1.0f - a)); };
    return juce::Colour (mix (top.getRed(), back.getRed()), mix (top.getGreen(), back.getGreen()),
                         mix (top.getBlue(), back.getBlue()));
}
} // namespace

TEST (FrequencyMagnitudeDisplayGui, WholeDisplayScreenshot)
{
    SKIP_WITHOUT_DISPLAY();
    DisplayOnScreen screen;
    ASSERT_TRUE (screen.waitUntilSettled()) << "the plot never drew its curves";

    const auto frame = screen.capture();
    ASSERT_TRUE (frame.isValid()) << "the frame could not be read back";
    saveArtefact (frame, "frequency-magnitude-display.png");

    const auto& plot = screen.display.plot;
    const auto background = plot.backgroundColour;

    // The filter curve on its row in the flat part (150 Hz), in the accent colour.
    const int x150 = columnOf (150.0f);
    int bestRow = -1, bestDistance = 256;
    for (int y = 0; y < 400; ++y)
        if (const auto d = channelDistance (frame.getPixelAt (x150, y), ThemeColours::accent); d < bestDistance)
        {
            bestDistance = d;
            bestRow = y;
        }
    EXPECT_NEAR (bestRow, rowOf (flatCurveDecibels), 1.5);
    EXPECT_LE (bestDistance, 12);

    // Below the high-pass slope (10 Hz lies at -211 dB: off the bottom) the curve is not drawn
    // where the flat part would be.
    EXPECT_GT (
        channelDistance (frame.getPixelAt (columnOf (10.0f), (int) rowOf (flatCurveDecibels)), ThemeColours::accent),
        60);

    // Between the curve and the spectrum (off the 10 dB grid rows): the plain background.
    EXPECT_LE (channelDistance (frame.getPixelAt (x150, 225), background), 3);

    // Below the spectrum line: its fill, lighter than the background and tinted like the line.
    const auto fill = frame.getPixelAt (x150, (int) rowOf (spectrumDecibels) + 20);
    EXPECT_GT (fill.getBlue(), background.getBlue() + 8);
    EXPECT_GT (fill.getBlue() - fill.getRed(), background.getBlue() - background.getRed());

    // The frequency ruler's labels (the "100" below its grid line) and its marker box.
    const auto& ruler = screen.display.horizontalRuler;
    const auto rulerOrigin = ruler.getPosition();
    for (const auto& label : ruler.getLabels())
        if (label.text == "50")
            EXPECT_GT (brightestIn (frame, label.area + rulerOrigin), 120) << "label text drawn";

    const auto marker = ruler.getMarker();
    ASSERT_TRUE (marker.has_value());
    const auto markerPixel =
        frame.getPixelAt (rulerOrigin.x + (int) marker->box.getX() + 3, rulerOrigin.y + (int) marker->box.getCentreY());
    EXPECT_LE (channelDistance (markerPixel, Ruler::getMarkerFillColour()), 3);

    // The level ruler's "-20" label.
    const auto& levels = screen.display.verticalRuler;
    for (const auto& label : levels.getLabels())
        if (label.text == "-20")
            EXPECT_GT (brightestIn (frame, label.area + levels.getPosition()), 120);

    // The logo: the left side of the mark's ring, in its colour over the background next to it,
    // and the product name's letters.
    const auto& logo = screen.display.logo;
    const auto area = logo.getOutlineArea() + logo.getPosition();
    const auto ringPixel = frame.getPixelAt (area.getX() + 2, area.getCentreY());
    const auto holePixel = frame.getPixelAt (area.getX() + 10, area.getCentreY());
    EXPECT_LE (channelDistance (ringPixel, over (juce::Colour (Logo::outlineColour), holePixel)), 6);
    EXPECT_GT (brightestIn (frame, { logo.getX() + 20, logo.getBottom() - 40, 110, 20 }), 180) << "GRAVLOW";
}
