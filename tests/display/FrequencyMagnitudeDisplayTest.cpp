/*
 * Checks how a display passes its scale, range and styles on to its plot, rulers, logo and three
 * layers. DisplayFixture lays a display out and fills the layers; a test then changes a range or a
 * style and reads the children's fields directly. A RegenerationCounter, attached to the layers as
 * a listener, records which of them regenerate and in what order, and can probe the plot's lock
 * from a second thread.
 */
#include <gtest/gtest.h>

#include "display/FrequencyMagnitudeDisplay.h"
#include "ui/ThemeColours.h"

#include <cmath>
#include <thread>

namespace
{
constexpr int displayW = 900, displayH = 600;

// The scale is stored in the display and again in four of its children, so all five are written
// before resized() lays them out.
void setScale (FrequencyMagnitudeDisplay& display, float scale)
{
    // As the editor does on a scale change.
    display.scale = scale;
    display.horizontalRuler.scale = scale;
    display.verticalRuler.scale = scale;
    display.logo.scale = scale;
    display.plot.scale = scale;
    display.resized();
}

/** Counts a layer's regenerations (attached layers notify synchronously) and, optionally, checks
    that the plot's lock is held by the regenerating thread. */
struct RegenerationCounter : PlotLayer::Listener
{
    // A null lock turns the lock check off and leaves only the recording of the order.
    RegenerationCounter (std::vector<PlotLayer*>& sharedOrder, juce::CriticalSection* lockToCheck)
        : order (sharedOrder),
          lock (lockToCheck)
    {}

    void plotLayerValuesChanged (PlotLayer* layer) override
    {
        order.push_back (layer);

        if (lock != nullptr)
        {
            // Another thread cannot take a lock that this thread holds.
            bool otherThreadGotIt = false;
            // A try from this thread would prove nothing: juce::CriticalSection is re-entrant and
            // lets its owner in again.
            std::thread other ([&] {
                if (lock->tryEnter())
                {
                    otherThreadGotIt = true;
                    lock->exit();
                }
            });
            // Joining before the flag is read makes a plain bool enough, and keeps the captured
            // locals alive for as long as the thread uses them.
            other.join();
            // The bool adds 1 if the other thread got in, so a total of 0 means that the lock was
            // held at each recorded call.
            unlockedRegenerations += otherThreadGotIt;
        }
    }
    void plotLayerHighlightChanged (PlotLayer*) override {}
    void plotLayerMaskChanged (PlotLayer*) override {}

    // One vector, owned by the test, collects the calls from all the layers, so their relative
    // order can be compared.
    std::vector<PlotLayer*>& order;
    juce::CriticalSection* lock;
    int unlockedRegenerations = 0;
};

/** Stands in for a ruler's image cache and counts the repaints that reach it. */
struct CountingImageCache : juce::CachedComponentImage
{
    explicit CountingImageCache (int& counter) : count (counter) {}
    void paint (juce::Graphics&) override {}
    // clang-format off
    bool invalidateAll() override { ++count; return true; }
    // JUCE calls invalidateAll for a repaint of the whole component and invalidate for a part, so
    // both count. Returning true lets the repaint go on to the parent; false would stop it here.
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    // clang-format on
    void releaseResources() override {}
    int& count;
};

/** A display laid out at 900 x 600 with data in its three layers. */
struct DisplayFixture
{
    explicit DisplayFixture (float scale = 1.0f)
    {
        // The size must be there before setScale, whose layout places the rulers and the logo from
        // the bottom edge.
        display.setBounds (0, 0, displayW, displayH);
        setScale (display, scale);

        std::vector<double> x, y;
        // 249 points, one for each whole number from 2 to 250, falling in a straight line from
        // -50.2 to -75.
        for (int f = 2; f <= 250; ++f)
        {
            x.push_back (f);
            y.push_back (-50.0 - 0.1 * f);
        }
        for (auto* layer : layers())
            layer->setCurveData (x.data(), y.data(), (int) x.size());
    }

    // Curve, input, output: the order of the plot's rows. A range change notifies in another
    // order, so the two must not be mixed up in comparisons.
    std::array<PlotLayer*, 3> layers()
    {
        return { display.curveLayer.get(), display.inputLayer.get(), display.outputLayer.get() };
    }

    FrequencyMagnitudeDisplay display;
};

// One row of the layout table: the scale to set, then the bounds and the plot's marginBottom that
// must come out of it.
struct Expected
{
    float scale;
    juce::Rectangle<int> logo, horizontalRuler, verticalRuler;
    int maskBottom;
};
} // namespace

//==============================================================================
TEST (FrequencyMagnitudeDisplay, LayoutAtTheThreeScales)
{
    // trunc (c x s) of the design sizes, written out.
    const std::vector<Expected> cases {
        // clang-format off
        { 1.0f,  { 2, 600 - 148, 150, 148 }, { 0, 600 - 156, 900, 26 }, { 4, 0, 52, 600 }, 150 },
        { 1.25f, { 3, 600 - 185, 188, 185 }, { 0, 600 - 195, 900, 33 }, { 5, 0, 65, 600 }, 188 },
        { 1.5f,  { 3, 600 - 222, 225, 222 }, { 0, 600 - 234, 900, 39 }, { 6, 0, 78, 600 }, 225 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        DisplayFixture fixture (c.scale);
        auto& d = fixture.display;
        SCOPED_TRACE (c.scale);

        // Tops are counted up from the bottom edge. At scale 1.25 the logo's height is 148.5 x
        // 1.25 = 185.6, truncated to 185, so it starts at y = 600 - 185 = 415.
        EXPECT_EQ (d.logo.getBounds(), c.logo);
        EXPECT_EQ (d.horizontalRuler.getBounds(), c.horizontalRuler);
        EXPECT_EQ (d.verticalRuler.getBounds(), c.verticalRuler);
        EXPECT_EQ (d.plot.getBounds(), juce::Rectangle<int> (0, 0, displayW, displayH));
        EXPECT_EQ (d.plot.plotArea, juce::Rectangle<int> (0, 0, displayW, displayH));

        for (auto* layer : fixture.layers())
            EXPECT_EQ (layer->getBounds(), d.plot.plotArea) << "the plot handed its area to the layer";

        EXPECT_EQ (d.plot.marginBottom, c.maskBottom);
        // The margins and fades follow the same truncation: 46.5 gives 46, 58 and 69 at the three
        // scales.
        EXPECT_EQ (d.plot.marginLeft, (int) (46.5f * c.scale));
        EXPECT_EQ (d.plot.fadeTop, (int) (30.5f * c.scale));
        EXPECT_EQ (d.curveLayer->fadeLeft, (int) (100.5f * c.scale));
        EXPECT_EQ (d.curveLayer->marginLeft, (int) (26.5f * c.scale));
        EXPECT_EQ (d.inputLayer->fadeLeft, (int) (60.5f * c.scale));
        EXPECT_EQ (d.outputLayer->marginLeft, (int) (36.5f * c.scale));
        EXPECT_EQ (d.outputLayer->marginBottom, (int) (154.5f * c.scale));
    }

    DisplayFixture fixture;
    auto& d = fixture.display;
    // The casts give the braced list a single element type, as the rulers and the logo are of
    // different classes.
    for (juce::Component* child :
         { static_cast<juce::Component*> (&d.horizontalRuler), static_cast<juce::Component*> (&d.verticalRuler),
           static_cast<juce::Component*> (&d.logo) })
    {
        EXPECT_EQ (child->getParentComponent(), &d.plot);
        EXPECT_TRUE (child->isVisible());
        EXPECT_NE (child->getCachedComponentImage(), nullptr) << "buffered to an image";
        // Both start as true, so a false can only come from the call.
        bool self = true, children = true;
        child->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
    EXPECT_EQ (d.plot.getParentComponent(), &d);
    EXPECT_EQ (d.plot.getIndexOfChildComponent (&d.horizontalRuler), 0);
    // JUCE paints children in index order, so the logo comes after the horizontal ruler at 0.
    EXPECT_EQ (d.plot.getIndexOfChildComponent (&d.logo), 2);
}

TEST (FrequencyMagnitudeDisplay, DividersFollowTheDisplayRange)
{
    DisplayFixture fixture;
    auto& d = fixture.display;
    d.setDisplayRange (-160.0f, 10.0f, 2.0f);
    d.resized();

    // The position on a logarithmic axis from 2 to 250, whose ends have the ratio 125. 20 lands at
    // about 429 of the 900 pixels; 20000 lies beyond the upper end, so its divider is expected at
    // about 1717, outside the plot.
    const auto x = [] (double hz) { return displayW * std::log (hz / 2.0) / std::log (125.0); };
    EXPECT_NEAR (d.plot.lowDividerX, x (20.0), 1e-2);
    EXPECT_NEAR (d.plot.highDividerX, x (20000.0), 1e-1);
    // 100 of the 170 dB up from the bottom is the level -60 dB, at y = 600 - 352.9 = 247.1.
    EXPECT_NEAR (d.plot.levelDividerY, displayH - displayH * 100.0 / 170.0, 1e-3);
}

TEST (FrequencyMagnitudeDisplay, TextureRowsColoursAndInitialRanges)
{
    // Built without the fixture, so the values below are those the constructor leaves, before any
    // layout, data or range change.
    FrequencyMagnitudeDisplay d;
    ASSERT_EQ (d.plot.layers.size(), 3);
    EXPECT_EQ (d.plot.layers[0], d.curveLayer.get());
    EXPECT_EQ (d.plot.layers[1], d.inputLayer.get());
    EXPECT_EQ (d.plot.layers[2], d.outputLayer.get());

    const auto line = ThemeColours::accent.withMultipliedSaturation (0.5f);
    EXPECT_EQ (d.spectrumLineColour, line);
    // For an opaque colour 255 x 0.21 = 53.55, which rounds to 54; truncation would give 53.
    const auto alpha = (juce::uint8) std::min (255.0, std::round (line.getAlpha() * 0.21)); // 54 for an opaque accent
    EXPECT_EQ (d.curveFillColour, line.withAlpha (alpha));
    EXPECT_EQ (d.spectrumFillColour, line.withAlpha (alpha));
    EXPECT_EQ (alpha, 54);

    for (auto* layer : { d.curveLayer.get(), d.inputLayer.get(), d.outputLayer.get() })
    {
        EXPECT_TRUE (layer->attachedToPlot);
        EXPECT_TRUE (layer->shown);
        // The layer's own shown flag and JUCE's visibility are separate: the layer counts as shown
        // while its component stays hidden.
        EXPECT_FALSE (layer->isVisible());
        EXPECT_FALSE (layer->centred);
        EXPECT_TRUE (layer->inverted);
        EXPECT_EQ (layer->valueOffset, -10.0f);
        EXPECT_EQ (layer->tangentMode, 4);
        EXPECT_EQ (layer->getCachedComponentImage(), nullptr);
        EXPECT_EQ (layer->xMin, 2.0f);
        EXPECT_EQ (layer->xMax, 1000.0f);
        EXPECT_EQ (layer->yMin, -200.0f);
        EXPECT_EQ (layer->yMax, 0.0f);
    }
    EXPECT_FALSE (d.curveLayer->fillBelow);
    EXPECT_EQ (d.curveLayer->fillColour, d.curveFillColour);
    EXPECT_TRUE (d.inputLayer->fillBelow);
    EXPECT_EQ (d.outputLayer->fillColour, d.spectrumFillColour);

    for (Ruler* r : { static_cast<Ruler*> (&d.horizontalRuler), static_cast<Ruler*> (&d.verticalRuler) })
        EXPECT_TRUE (r->hasRange (20.0f, 40000.0f, -180.0f, 10.0f));
    EXPECT_EQ (d.plot.fMin, 20.0f);
    EXPECT_EQ (d.plot.fMax, 40000.0f);
    EXPECT_EQ (d.plot.dBMin, -100.0f);
    EXPECT_EQ (d.plot.dBMax, 10.0f);

    // Until this call the children hold different ranges: the layers 2 to 1000, the rulers and the
    // plot 20 to 40000. It brings them all to one. The upper frequency is no argument; 250 is the
    // display's own fMax.
    d.setDisplayRange (-160.0f, 10.0f, 2.0f);
    for (auto* layer : { d.curveLayer.get(), d.inputLayer.get(), d.outputLayer.get() })
    {
        EXPECT_EQ (layer->xMin, 2.0f);
        EXPECT_EQ (layer->xMax, 250.0f);
        EXPECT_EQ (layer->yMin, -160.0f);
        EXPECT_EQ (layer->yMax, 10.0f);
    }
    for (Ruler* r : { static_cast<Ruler*> (&d.horizontalRuler), static_cast<Ruler*> (&d.verticalRuler) })
        EXPECT_TRUE (r->hasRange (2.0f, 250.0f, -160.0f, 10.0f));
    EXPECT_EQ (d.plot.fMin, 2.0f);
    EXPECT_EQ (d.plot.fMax, 250.0f);
    EXPECT_EQ (d.plot.dBMin, -160.0f);
    EXPECT_EQ (d.plot.dBMax, 10.0f);
    EXPECT_EQ (d.fMax, 250.0f);
}

TEST (FrequencyMagnitudeDisplay, RangeChangeReachesEveryChildOnceUnderTheLock)
{
    DisplayFixture fixture;
    auto& d = fixture.display;
    std::vector<PlotLayer*> order;
    // Declared after the fixture and so destroyed before it, which is why the counter must be
    // taken off the layers at the end of the test.
    RegenerationCounter counter (order, &d.plot.lock);
    for (auto* layer : fixture.layers())
        layer->listeners.add (&counter);

    int horizontalRepaints = 0, verticalRepaints = 0;
    // The ruler takes ownership of the new cache and deletes its old one, so the count is kept in
    // a local of the test, where it can still be read.
    d.horizontalRuler.setCachedComponentImage (new CountingImageCache (horizontalRepaints));
    d.verticalRuler.setCachedComponentImage (new CountingImageCache (verticalRepaints));
    horizontalRepaints = verticalRepaints = 0; // installing a cache repaints once

    d.setDisplayRange (-160.0f, 10.0f, 2.0f);
    const std::vector<PlotLayer*> expectedOrder { d.inputLayer.get(), d.outputLayer.get(), d.curveLayer.get() };
    EXPECT_EQ (order, expectedOrder) << "each layer regenerates once: input, output, then curve";
    EXPECT_EQ (counter.unlockedRegenerations, 0);
    EXPECT_EQ (horizontalRepaints, 1);
    EXPECT_EQ (verticalRepaints, 1);

    // Emptied so that only the next call's notifications are seen. The repaint counters run on, so
    // they must stay at 1.
    order.clear();
    d.setDisplayRange (-160.0f, 10.0f, 2.0f);
    EXPECT_TRUE (order.empty()) << "the same range again does nothing";
    EXPECT_EQ (horizontalRepaints, 1);
    EXPECT_EQ (verticalRepaints, 1);

    // A ruler that already shows the new range is not repainted; the others are.
    d.horizontalRuler.dBMin = -120.0f;
    // The ruler counts as up to date because -120 was written straight into its field and its
    // other three values, 2, 250 and 10, stay the same.
    d.setDisplayRange (-120.0f, 10.0f, 2.0f);
    EXPECT_EQ (order.size(), 3u);
    EXPECT_EQ (horizontalRepaints, 1);
    EXPECT_EQ (verticalRepaints, 2);
    EXPECT_EQ (d.plot.dBMin, -120.0f);

    // The mask and style changes of a layout regenerate under the lock as well.
    order.clear();
    setScale (d, 1.5f);
    // Without at least one regeneration the lock check below would pass without having tested
    // anything.
    EXPECT_FALSE (order.empty());
    EXPECT_EQ (counter.unlockedRegenerations, 0);

    for (auto* layer : fixture.layers())
        layer->listeners.remove (&counter);
}

TEST (FrequencyMagnitudeDisplay, UnusableRangesChangeNothing)
{
    DisplayFixture fixture;
    auto& d = fixture.display;
    // A usable range, unlike the constructor's, so that both a partial change and a fall back to
    // the defaults would show below.
    d.setDisplayRange (-160.0f, 10.0f, 2.0f);

    // Ordered comparisons with NaN are false, so a test such as dBMax <= dBMin alone would let it
    // through.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    struct Case { float dBMin, dBMax, fMin; };
    // clang-format on
    for (const auto& c : std::vector<Case> { { nan, 10.0f, 2.0f },
                                             { -160.0f, INFINITY, 2.0f },
                                             { 10.0f, 10.0f, 2.0f },
                                             { 20.0f, 10.0f, 2.0f },
                                             { -160.0f, 10.0f, 0.0f },
                                             { -160.0f, 10.0f, -5.0f },
                                             { -160.0f, 10.0f, 250.0f },
                                             { -160.0f, 10.0f, nan },
                                             { -1.0e12f, 10.0f, 2.0f },
                                             { -160.0f, 10.0f, 249.99998f } })
    {
        // Two of the cases are finite and in order, yet must be refused: the enormous level span
        // from -1.0e12, and 249.99998, which as a float is the last value below 250 and leaves
        // almost no frequency span.
        d.setDisplayRange (c.dBMin, c.dBMax, c.fMin);
        // The display's own fields are compared as well as the children's, so a bad range that was
        // stored but not passed on fails too.
        EXPECT_EQ (d.dBMin, -160.0f);
        EXPECT_EQ (d.dBMax, 10.0f);
        EXPECT_EQ (d.fMin, 2.0f);
        EXPECT_TRUE (d.verticalRuler.hasRange (2.0f, 250.0f, -160.0f, 10.0f));
        EXPECT_EQ (d.plot.dBMin, -160.0f);
        EXPECT_EQ (d.inputLayer->xMin, 2.0f);
    }
}

TEST (FrequencyMagnitudeDisplay, StylesRegenerateOnlyOnChange)
{
    DisplayFixture fixture;
    auto& d = fixture.display;
    std::vector<PlotLayer*> order;
    RegenerationCounter counter (order, nullptr);
    for (auto* layer : fixture.layers())
        layer->listeners.add (&counter);

    const auto spectrumLine = ThemeColours::accent.withMultipliedSaturation (0.5f);
    EXPECT_EQ (d.curveLayer->lineThickness, 1.25f);
    EXPECT_EQ (d.curveLayer->lineColour, ThemeColours::accent);
    EXPECT_EQ (d.inputLayer->lineThickness, 1.0f);
    EXPECT_EQ (d.outputLayer->lineColour, spectrumLine);
    EXPECT_TRUE (d.outputLayer->fillBelow);
    EXPECT_FALSE (d.curveLayer->fillBelow) << "the curve's fill stays off";

    // The fixture's layout has already applied the styles at scale 1, as the values above show, so
    // a second pass must find no difference.
    d.updateChildStyles();
    EXPECT_TRUE (order.empty()) << "nothing changed, nothing regenerated";

    d.dimmed = true;
    d.inputShown = false;
    d.updateChildStyles();
    EXPECT_TRUE (order.empty()) << "dimming and visibility need no regeneration";
    for (auto* layer : fixture.layers())
        EXPECT_TRUE (layer->dimmed);
    EXPECT_FALSE (d.inputLayer->shown);
    EXPECT_TRUE (d.outputLayer->shown);
    // The input layer is both hidden and dimmed, and hidden wins with 0; the curve is only dimmed
    // and gets 0.4.
    EXPECT_EQ (d.inputLayer->getLineAlpha(), 0.0f);
    EXPECT_EQ (d.curveLayer->getLineAlpha(), 0.4f);

    // A new scale changes every line thickness: each layer regenerates once for its line.
    d.scale = 1.5f;
    // Only the display's scale was changed and resized() isn't called, so no margins move and the
    // line thickness is the one reason to regenerate.
    d.updateChildStyles();
    const std::vector<PlotLayer*> expected { d.curveLayer.get(), d.inputLayer.get(), d.outputLayer.get() };
    // Styles go through the layers as curve, input, output, unlike a range change, which ends with
    // the curve.
    EXPECT_EQ (order, expected);
    EXPECT_EQ (d.curveLayer->lineThickness, 1.25f * 1.5f);
    EXPECT_EQ (d.outputLayer->lineThickness, 1.5f);

    // A layer's fill changed behind the display's back is put right, regenerating that layer only.
    order.clear();
    d.inputLayer->fillBelow = false;
    d.updateChildStyles();
    // Comparing the whole vector also proves that the other two layers stayed quiet and that this
    // one regenerated just once.
    EXPECT_EQ (order, std::vector<PlotLayer*> { d.inputLayer.get() });
    EXPECT_TRUE (d.inputLayer->fillBelow);

    for (auto* layer : fixture.layers())
        layer->listeners.remove (&counter);
}
