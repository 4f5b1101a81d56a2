// Level arcs of the rotary VU sliders: where they are drawn, what a level change repaints, and
// their order against the knob. A stand-in look-and-feel paints the knob as a plain square.

#include "ui/RotaryVUSlider.h"
#include "ui/RotaryVUSlider2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Paints the knob area green, so that the arcs' order against it shows. */
struct SquareKnobLookAndFeel : juce::LookAndFeel_V4
{
    // VUFixture switches this off so that arcs are the only thing painted in the knob area; the
    // knob-order test switches it back on.
    bool drawKnob = true;

    // Ignores the value and the angles and fills the whole area it is given, so every point where
    // a test samples an arc also has knob colour under or over it.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                           juce::Slider&) override
    {
        if (drawKnob)
        {
            g.setColour (juce::Colour (0xff00ff00u));
            g.fillRect (x, y, width, height);
        }
    }
};

/** Records the areas a component asks to repaint, through its cached-image hook. */
struct RepaintRecorder : juce::CachedComponentImage
{
    // Partial repaints in order of arrival. A full repaint only sets the flag below, so a test can
    // tell the two apart.
    std::vector<juce::Rectangle<int>> areas;
    bool all = false;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        all = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    void clear()
    {
        areas.clear();
        all = false;
    }
};

// Zero degrees points up and angles grow clockwise; the cosine is subtracted because y grows
// downwards. Around (50, 50) with radius 48.5, 0 degrees gives (50, 1.5) and 90 degrees gives
// (98.5, 50).
juce::Point<float> polar (juce::Point<float> centre, float radius, float degrees)
{
    const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

template <typename SliderType>
struct VUFixture
{
    VUFixture (int width, int height, bool textBox)
    {
        lookAndFeel.drawKnob = false;
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false, 64, 20);
        slider.vuColour = juce::Colour (0xffff0000u);
        slider.setVisible (true);
        // Comes after the text box style, so that the layout made on resizing already reserves the
        // 20 pixels of text: 100 x 120 leaves a 100 x 100 knob square.
        slider.setBounds (0, 0, width, height);
    }

    ~VUFixture()
    {
        // The slider owns the installed image, so this deletes a test's RepaintRecorder; without
        // one it does nothing.
        slider.setCachedComponentImage (nullptr);
        slider.setLookAndFeel (nullptr);
    }

    juce::Image render()
    {
        // Starts cleared, so alpha 0 later means that nothing was painted there.
        juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g (image);
        // Paints the slider, its children and what lies over them without a window. This call does
        // not go through the cached image, so it still draws while a RepaintRecorder, whose paint
        // is empty, is installed.
        slider.paintEntireComponent (g, true);
        return image;
    }

    // The limits leave some room for anti-aliasing, but reject a faint edge pixel as well as the
    // green knob.
    bool redAt (const juce::Image& image, juce::Point<float> p) const
    {
        const auto c = image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
        return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() < 60;
    }

    // Declared before the slider, so it is destroyed after it and outlives the pointer the slider
    // holds.
    SquareKnobLookAndFeel lookAndFeel;
    SliderType slider;
};
} // namespace

TEST (RotaryVUSlider, ArcsCoverOnlyTheSpanBetweenTheirLevels)
{
    struct Case
    {
        const char* what;
        bool second; // RotaryVUSlider2 (280 degrees on the full width) or RotaryVUSlider (264 degrees)
        // Levels from 0 to 1 spread over the sweep, centred on the top. With 280 degrees, 0.25
        // gives -140 + 0.25 x 280 = -70; with 264 degrees, 0.5 gives -132 + 132 = 0.
        float low, high;
        float innerRadius, outerRadius;
        // Angles keep at least 4 degrees from an arc's end, about 3 pixels at these radii, so that
        // a blended end pixel cannot decide the result.
        std::vector<float> inside, outside; // degrees
    };
    // RotaryVUSlider2, 100 wide, thickness 0.55 at scale 1: ring 47..50 from -70 to +70.
    // RotaryVUSlider, 100 x 120 with a 20-pixel text box: ring 44..50 from -132 to 0.
    const Case cases[] = {
        { "vu2 quarter to three quarters",
          true,
          0.25f,
          0.75f,
          47.0f,
          50.0f,
          { -65.0f, 0.0f, 65.0f },
          { -80.0f, 80.0f, 120.0f } },
        { "vu first half", false, 0.0f, 0.5f, 44.0f, 50.0f, { -128.0f, -66.0f, -4.0f }, { 6.0f, 66.0f, 140.0f } },
    };

    for (const auto& c : cases)
    {
        // Generic because the two slider types give two unrelated fixture types.
        auto check = [&] (auto& fixture) {
            fixture.slider.arcThickness = c.second ? 0.55f : 1.0f;
            fixture.slider.levelLow = c.low;
            fixture.slider.levelHigh = c.high;
            // The levels are plain fields; the arcs follow them only once this is called.
            fixture.slider.updateVUPath();
            const auto image = fixture.render();
            const juce::Point<float> centre (50.0f, 50.0f);
            const float mid = 0.5f * (c.innerRadius + c.outerRadius);

            for (float d : c.inside)
            {
                EXPECT_TRUE (fixture.redAt (image, polar (centre, mid, d))) << c.what << " at " << d;
                // Two pixels inside the inner radius must be free of red, which tells a ring from
                // a filled wedge.
                EXPECT_FALSE (fixture.redAt (image, polar (centre, c.innerRadius - 2.0f, d)))
                    << c.what << " inside the ring at " << d;
            }
            for (float d : c.outside)
                EXPECT_FALSE (fixture.redAt (image, polar (centre, mid, d))) << c.what << " at " << d;
        };

        if (c.second)
        {
            VUFixture<RotaryVUSlider2> fixture (100, 120, true);
            check (fixture);
        }
        else
        {
            VUFixture<RotaryVUSlider> fixture (100, 120, true);
            check (fixture);
        }
    }
}

TEST (RotaryVUSlider, EqualLevelsDrawNothing)
{
    VUFixture<RotaryVUSlider2> fixture (100, 120, true);
    // A level above 0, so an arc that kept some minimum length would show, here at -140 + 0.4 x
    // 280 = -28 degrees.
    fixture.slider.levelLow = fixture.slider.levelHigh = 0.4f;
    fixture.slider.updateVUPath();
    const auto image = fixture.render();
    // The knob square; the text box below it draws its own text.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (RotaryVUSlider, ALevelChangeRepaintsOnlyTheSegmentBetweenTheOldAndNewEnd)
{
    VUFixture<RotaryVUSlider2> fixture (100, 120, true);
    auto& slider = fixture.slider;
    slider.levelLow = 0.25f;
    slider.levelHigh = 0.75f;
    // Sets the drawn levels that later calls compare against, before anything is recorded.
    slider.updateVUPath();

    // The slider owns its cached image; installing it repaints everything once.
    auto& recorder = *new RepaintRecorder();
    slider.setCachedComponentImage (&recorder);
    recorder.clear();

    // Nothing moved: nothing to repaint.
    slider.updateVUPath();
    EXPECT_TRUE (recorder.areas.empty());
    EXPECT_FALSE (recorder.all);

    // The high end moves from +70 to +84 degrees.
    slider.levelHigh = 0.8f;
    slider.updateVUPath();
    // Must stop the test on failure, since the first area is read just below.
    ASSERT_EQ (recorder.areas.size(), 1u);
    EXPECT_FALSE (recorder.all);
    const auto area = recorder.areas[0];

    // The segment's corners, computed here, lie inside; the arc's top and low end do not.
    const juce::Point<float> centre (50.0f, 50.0f);
    for (float degrees : { 70.0f, 77.0f, 84.0f })
        for (float radius : { 47.2f, 49.8f })
            EXPECT_TRUE (area.toFloat().expanded (0.01f).contains (polar (centre, radius, degrees)))
                << degrees << " " << radius;
    EXPECT_FALSE (area.contains (polar (centre, 48.5f, 0.0f).toInt()));
    EXPECT_FALSE (area.contains (polar (centre, 48.5f, -70.0f).toInt()));
    // The segment spans roughly 6 x 13 pixels, while the whole knob square has 10000, so the limit
    // allows for rounding and a margin but not for a repaint of the full arc.
    EXPECT_LT (area.getWidth() * area.getHeight(), 200);
    // The drawn levels must follow each update, or the next change would be measured from an
    // outdated end.
    EXPECT_FLOAT_EQ (slider.drawnLevelHigh, 0.8f);
    EXPECT_FLOAT_EQ (slider.drawnLevelLow, 0.25f);

    // The low end alone moves: one area on the left side.
    recorder.clear();
    slider.levelLow = 0.2f;
    slider.updateVUPath();
    ASSERT_EQ (recorder.areas.size(), 1u);
    // The low end goes from -70 to -84 degrees, so its segment ends near x = 50 - 47 x sin 70,
    // about 6, well within the left half.
    EXPECT_LT (recorder.areas[0].getRight(), 50);
}

TEST (RotaryVUSlider, SecondArcRepaintsItsSquare)
{
    VUFixture<RotaryVUSlider2> fixture (100, 120, true);
    auto& slider = fixture.slider;
    slider.secondArcOn = true;
    slider.secondArcColour = juce::Colour (0xff0000ffu);
    slider.secondLevelLow = 0.0f;
    slider.secondLevelHigh = 0.5f;

    auto& recorder = *new RepaintRecorder();
    slider.setCachedComponentImage (&recorder);
    recorder.clear();
    slider.updateVUPath();
    ASSERT_FALSE (recorder.areas.empty());
    // Only the last area is checked, as the first arc may add its own before it. The square leaves
    // out the 20 pixels of the text box.
    EXPECT_EQ (recorder.areas.back(), juce::Rectangle<int> (0, 0, 100, 100));

    // Drawn inside the first arc's ring: square (4, 4, 92, 92), inner proportion 1 - 0.13 x 100 / 92.
    const auto image = fixture.render();
    // The outer radius is 46 and the inner one 46 - 13 / 2 = 39.5, so radius 44 is within the
    // second ring and clear of the first, which starts at 47. A level range of 0 to 0.5 fills the
    // left half only.
    const auto p = polar ({ 50.0f, 50.0f }, 44.0f, -70.0f);
    const auto colour = image.getPixelAt ((int) p.x, (int) p.y);
    EXPECT_GT (colour.getBlue(), 200);
    const auto q = polar ({ 50.0f, 50.0f }, 44.0f, 70.0f);
    EXPECT_EQ (image.getPixelAt ((int) q.x, (int) q.y).getAlpha(), 0);
}

TEST (RotaryVUSlider, KnobOnTopCoversTheArcsOtherwiseTheArcsLieOverTheKnob)
{
    for (bool knobOnTop : { false, true })
    {
        for (bool overChildren : { true, false })
        {
            VUFixture<RotaryVUSlider> fixture (100, 120, true);
            fixture.lookAndFeel.drawKnob = true;
            fixture.slider.knobOnTop = knobOnTop;
            fixture.slider.drawOverChildren = overChildren;
            fixture.slider.levelLow = 0.0f;
            fixture.slider.levelHigh = 1.0f;
            fixture.slider.updateVUPath();
            const auto image = fixture.render();
            // Radius 47 is the middle of the 44..50 ring, and with levels 0 to 1 the arc passes
            // the top, so knob and arc both cover this pixel and the upper one gives its colour.
            const auto p = polar ({ 50.0f, 50.0f }, 47.0f, 0.0f);
            const auto c = image.getPixelAt ((int) p.x, (int) p.y);
            // The expected colour depends on knobOnTop alone; drawOverChildren must not change it.
            EXPECT_EQ (c.getRed() > 200, ! knobOnTop) << "knobOnTop " << knobOnTop << " overChildren " << overChildren;
            EXPECT_EQ (c.getGreen() > 200, knobOnTop) << "knobOnTop " << knobOnTop << " overChildren " << overChildren;
        }
    }
}

TEST (RotaryVUSlider, DegenerateSizesBuildNoArcs)
{
    // No width (the product geometry) or no knob height (a text box taking all of it): no arc,
    // and the second arc's thickness, which divides by its side, is never computed from 0.
    struct Case
    {
        bool second;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { true, { 0, 0, 0, 120 } },   { true, { 0, 0, 6, 120 } },  { false, { 0, 0, 0, 120 } },
        { false, { 0, 0, 100, 20 } }, { false, { 0, 0, 100, 0 } },
    };

    for (const auto& c : cases)
    {
        auto check = [&] (auto& fixture) {
            auto& slider = fixture.slider;
            slider.secondArcOn = true;
            slider.levelLow = slider.secondLevelLow = 0.0f;
            slider.levelHigh = slider.secondLevelHigh = 1.0f;
            slider.setBounds (c.bounds);
            slider.updateVUPath();
            // Holds for each case in the table: the second arc is empty throughout.
            if (c.second || c.bounds.getWidth() == 0 || c.bounds.getHeight() <= 20)
                EXPECT_TRUE (slider.secondArcPath.isEmpty()) << c.bounds.toString();
            // Leaves out the 6-pixel wide RotaryVUSlider2, for which only the second arc is
            // required to be empty.
            if (! c.second || c.bounds.getWidth() == 0)
                EXPECT_TRUE (slider.arcPath.isEmpty()) << c.bounds.toString();

            // A fixed size instead of render(), which would ask for an image without width or
            // height here. Painting only has to complete; its pixels are not checked.
            juce::Image image (juce::Image::ARGB, 120, 120, true);
            juce::Graphics g (image);
            slider.paintEntireComponent (g, true);
        };

        if (c.second)
        {
            VUFixture<RotaryVUSlider2> fixture (1, 1, true);
            check (fixture);
        }
        else
        {
            VUFixture<RotaryVUSlider> fixture (1, 1, true);
            check (fixture);
        }
    }
}

TEST (RotaryVUSlider, Vu2RulerCoversTheWholeSlider)
{
    RotaryVUSlider2 slider;
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 20);
    slider.setBounds (0, 0, 90, 110);
    EXPECT_EQ (slider.ruler.getBounds(), juce::Rectangle<int> (0, 0, 90, 110));
    // Buffering to an image works by installing a cached image, so null shows that it is off.
    EXPECT_EQ (slider.getCachedComponentImage(), nullptr) << "not buffered to an image";

    RotaryVUSlider first;
    first.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 20);
    first.setBounds (0, 0, 90, 110);
    // Here the ruler stops above the text box: 110 - 20 = 90.
    EXPECT_EQ (first.ruler.getBounds(), juce::Rectangle<int> (0, 0, 90, 90));
}
