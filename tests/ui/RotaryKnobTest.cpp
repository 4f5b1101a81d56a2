// Rendering of the rotary knob into an image, with no display: which parts of the ring each arc
// mode paints, the caption's place, degenerate rectangles, and the two look-and-feels using it.

#include "ui/LookAndFeelCustom.h"
#include "ui/LookAndFeelGRSlider.h"
#include "ui/RotaryKnob.h"
#include "ui/ScalableLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each part gets a pure primary colour, so that classify can tell the parts apart by which single
// channel dominates.
constexpr juce::uint32 trackArgb = 0xff0000ffu;   // blue
constexpr juce::uint32 arcArgb = 0xffff0000u;     // red
constexpr juce::uint32 pointerArgb = 0xff00ff00u; // green

// clang-format off
enum class Seen { track, arc, pointer, nothing, other };
// clang-format on

const char* toString (Seen s)
{
    switch (s)
    {
        case Seen::track: return "track";
        case Seen::arc: return "arc";
        case Seen::pointer: return "pointer";
        case Seen::nothing: return "nothing";
        case Seen::other: return "other";
    }
    return "?";
}

// The alpha test comes first, because the colour of an almost transparent pixel says little. After
// that one channel must be above 150 and the other two below 110. The gap between these limits
// sends blends to other: an even mix of arc and track, about (128, 0, 128), matches no part, so a
// sample on a border fails visibly instead of passing by chance.
Seen classify (juce::Colour c)
{
    if (c.getAlpha() < 40)
        return Seen::nothing;
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    if (r > 150 && g < 110 && b < 110)
        return Seen::arc;
    if (g > 150 && r < 110 && b < 110)
        return Seen::pointer;
    if (b > 150 && r < 110 && g < 110)
        return Seen::track;
    return Seen::other;
}

// The arc takes its colour from the outline id and the pointer from the fill id. The caption is
// transparent unless a test asks for it, so that text cannot cover a sampled pixel.
void useTestColours (juce::Slider& slider, juce::uint32 captionArgb = 0x00000000u)
{
    slider.setColour (juce::Slider::trackColourId, juce::Colour (trackArgb));
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (arcArgb));
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (pointerArgb));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (captionArgb));
}

// Repeats the geometry of drawRotaryKnob for a square at the origin, so that the tests can compute
// where to sample. If the margin or the band width of the drawing changes, these formulas have to
// change with it.
struct Knob
{
    int size;
    float scale;

    // The cast cuts the fraction: scale 1 gives 4, 1.25 gives 5 (from 5.625) and 1.5 gives 6 (from
    // 6.75).
    int margin() const { return (int) (4.5f * scale); }
    float knobSide() const { return (float) (size - 2 * margin()); }
    float centre() const { return (float) margin() + knobSide() * 0.5f; }

    /** Middle of the track band, from the knob's outer radius and the band's inner proportion. */
    float trackMidRadius() const
    {
        const float outer = knobSide() * 0.5f;
        // For size 89 at scale 1 the outer radius is 81 / 2 = 40.5 and the band takes 0.07 x 100 /
        // 89 = 7.9 % of it. The inner radius is then 37.3 and the middle 38.9, about 1.6 pixels
        // from either edge.
        const float inner = outer * (1.0f - 0.07f * (100.0f / (float) size) * scale);
        return 0.5f * (outer + inner);
    }

    juce::Image render (float value, KnobArcMode mode, const juce::String& name = {},
                        juce::uint32 captionArgb = 0x00000000u) const
    {
        juce::ScalableLookAndFeel lookAndFeel;
        lookAndFeel.scale = scale;
        juce::Slider slider;
        // The range comes before the value because setValue limits the value to the range in
        // force: 1.5 is held as 1 and -0.5 as 0. A step of 0 makes the range continuous, so 0.25
        // is kept as it is.
        slider.setRange (0.0, 1.0, 0.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setName (name);
        useTestColours (slider, captionArgb);

        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        drawRotaryKnob (lookAndFeel, g, 0, 0, size, size, slider, mode);
        return image;
    }

    juce::Colour pixelAt (const juce::Image& image, float degrees, float radius) const
    {
        // Angles count clockwise from the top, and y grows downward, hence sin for x and minus cos
        // for y. For size 89 at scale 1 the centre is 44.5, so -100 degrees at radius 38.9 gives
        // (6.2, 51.3). Rounding down gives pixel (6, 51), at the left and slightly below the
        // centre.
        const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
        const int px = (int) std::floor (centre() + radius * std::sin (a));
        const int py = (int) std::floor (centre() - radius * std::cos (a));
        return image.getPixelAt (px, py);
    }
};

struct ArcCase
{
    KnobArcMode mode;
    float value;
    // The place on the ring where the pixel is read, not the angle that the value stands for.
    float degrees;
    Seen expected;
};

const ArcCase arcCases[] = {
    // fromStart: arc from -140 up to the pointer.
    { KnobArcMode::fromStart, 0.5f, -100.0f, Seen::arc },
    { KnobArcMode::fromStart, 0.5f, -138.0f, Seen::arc },
    { KnobArcMode::fromStart, 0.5f, 0.0f, Seen::pointer },
    { KnobArcMode::fromStart, 0.5f, 100.0f, Seen::track },
    { KnobArcMode::fromStart, 0.0f, -138.5f, Seen::pointer },
    { KnobArcMode::fromStart, 0.0f, -120.0f, Seen::track },
    { KnobArcMode::fromStart, 1.0f, 138.5f, Seen::pointer },
    { KnobArcMode::fromStart, 1.0f, 0.0f, Seen::arc },
    // toEnd: arc from +140 back to the pointer.
    { KnobArcMode::toEnd, 0.0f, -138.5f, Seen::pointer },
    { KnobArcMode::toEnd, 0.0f, 0.0f, Seen::arc },
    { KnobArcMode::toEnd, 0.0f, 138.0f, Seen::arc },
    { KnobArcMode::toEnd, 0.5f, -100.0f, Seen::track },
    { KnobArcMode::toEnd, 0.5f, 100.0f, Seen::arc },
    // bipolar: arc from the top toward the value; none within the gap of the centre.
    { KnobArcMode::bipolar, 0.5f, 0.0f, Seen::pointer },
    { KnobArcMode::bipolar, 0.5f, -30.0f, Seen::track },
    { KnobArcMode::bipolar, 0.5f, 30.0f, Seen::track },
    { KnobArcMode::bipolar, 0.0f, -100.0f, Seen::arc },
    { KnobArcMode::bipolar, 0.0f, -138.5f, Seen::pointer },
    { KnobArcMode::bipolar, 0.0f, 30.0f, Seen::track },
    { KnobArcMode::bipolar, 1.0f, 100.0f, Seen::arc },
    { KnobArcMode::bipolar, 1.0f, -30.0f, Seen::track },
    { KnobArcMode::bipolar, 0.25f, -40.0f, Seen::arc },
    { KnobArcMode::bipolar, 0.25f, -70.0f, Seen::pointer },
    { KnobArcMode::bipolar, 0.25f, -100.0f, Seen::track },
    { KnobArcMode::bipolar, 0.25f, 20.0f, Seen::track },
    { KnobArcMode::bipolar, 0.75f, 40.0f, Seen::arc },
    { KnobArcMode::bipolar, 0.75f, -20.0f, Seen::track },
    // Any other mode: no value arc.
    { static_cast<KnobArcMode> (3), 0.5f, -100.0f, Seen::track },
    { static_cast<KnobArcMode> (3), 0.5f, 0.0f, Seen::pointer },
    { static_cast<KnobArcMode> (3), 0.5f, 100.0f, Seen::track },
    // Values outside 0..1 are drawn at the nearer end, never past the travel.
    { KnobArcMode::fromStart, 1.5f, 138.5f, Seen::pointer },
    { KnobArcMode::fromStart, 1.5f, 160.0f, Seen::nothing },
    { KnobArcMode::fromStart, -0.5f, -138.5f, Seen::pointer },
};

// The first three sizes grow with their scale (89 x 1.25 = 111.25, 89 x 1.5 = 133.5), which keeps
// the band at about 7.9 % of the radius. The last one is small at scale 1, and its band is 0.07 x
// 100 / 60 = 11.7 %.
const Knob knobSizes[] = { { 89, 1.0f }, { 111, 1.25f }, { 133, 1.5f }, { 60, 1.0f } };
} // namespace

TEST (RotaryKnob, EachModePaintsArcPointerAndTrackWhereTheTravelPutsThem)
{
    for (const auto& knob : knobSizes)
    {
        for (const auto& c : arcCases)
        {
            const auto image = knob.render (c.value, c.mode);
            const auto seen = classify (knob.pixelAt (image, c.degrees, knob.trackMidRadius()));
            EXPECT_EQ (seen, c.expected) << "size " << knob.size << " scale " << knob.scale << " mode " << (int) c.mode
                                         << " value " << c.value << " at " << c.degrees << " degrees: saw "
                                         << toString (seen) << ", expected " << toString (c.expected);
        }
    }
}

TEST (RotaryKnob, NothingIsDrawnOutsideTheTravel)
{
    const Knob knob { 89, 1.0f };
    for (auto mode : { KnobArcMode::fromStart, KnobArcMode::toEnd, KnobArcMode::bipolar })
        for (float value : { 0.0f, 0.5f, 1.0f })
        {
            const auto image = knob.render (value, mode);
            // The three angles lie in the open part of the ring, which runs from 140 through 180
            // to -140.
            for (float degrees : { 150.0f, 180.0f, -150.0f })
                EXPECT_EQ (classify (knob.pixelAt (image, degrees, knob.trackMidRadius())), Seen::nothing)
                    << "mode " << (int) mode << " value " << value << " at " << degrees;
        }
}

TEST (RotaryKnob, ValueGlowOnlyAccompaniesADrawnArc)
{
    // The value glow lies on the smaller ring inside the track; at v = 0.5 in bipolar mode there is
    // no arc, so only the body shows there.
    const Knob knob { 89, 1.0f };
    // With a knob side of 81 this is 0.1 x 81 x 0.64 x 1.124 = 5.8, cut to 5. The smaller ring
    // then has an outer radius of (81 - 10) / 2 = 35.5, and the sample at 34.5 lies well inside
    // the inner edge of the track at 37.3.
    const int j = (int) (0.1f * knob.knobSide() * 0.64f * (100.0f / 89.0f));
    const float glowOuter = (knob.knobSide() - 2.0f * (float) j) * 0.5f;
    const float glowRadius = glowOuter - 1.0f;

    // A grey has equal red and green, so the difference measures the red tint of the glow whatever
    // the brightness of the body.
    auto redExcess = [&] (const juce::Image& image, float degrees) {
        const auto c = knob.pixelAt (image, degrees, glowRadius);
        return (int) c.getRed() - (int) c.getGreen();
    };

    EXPECT_GT (redExcess (knob.render (0.5f, KnobArcMode::fromStart), -100.0f), 20);
    EXPECT_LT (redExcess (knob.render (0.5f, KnobArcMode::bipolar), -100.0f), 5);
    EXPECT_LT (redExcess (knob.render (0.5f, static_cast<KnobArcMode> (3)), -100.0f), 5);
}

namespace
{
// Both fields are -1 after a search that finds no caption pixel, so the baseline checks fail when
// no text was drawn.
struct CaptionRows
{
    int lowest = -1;
    double meanX = 0.0;
};

CaptionRows findCaption (const juce::Image& image)
{
    CaptionRows rows;
    double sumX = 0.0;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed() > 120 && c.getGreen() < 90 && c.getAlpha() > 100)
            {
                // The captions in use have no letters that reach below the line, so their lowest
                // row of ink marks the baseline.
                rows.lowest = juce::jmax (rows.lowest, y);
                sumX += x;
                ++count;
            }
        }
    rows.meanX = count > 0 ? sumX / count : -1.0;
    return rows;
}
} // namespace

TEST (RotaryKnob, CaptionBaselineSitsAboveTheCentreByTheDoublyScaledOffset)
{
    struct Case
    {
        const char* name;
        Knob knob;
        int baseline; // y of the baseline: knob centre minus the offset
    };

    // Scale 1: 4 + 81 / 2 = 44, minus 6 (minus 30 with a line feed). Scale 1.5: 6 + 121 / 2 = 66,
    // minus 15.
    const Case cases[] = {
        { "Mix", { 89, 1.0f }, 38 },
        { "Mix\n", { 89, 1.0f }, 14 },
        { "Mix", { 133, 1.5f }, 51 },
    };

    for (const auto& c : cases)
    {
        // The arcs are drawn in colours the caption test ignores: only the red caption counts.
        juce::ScalableLookAndFeel lookAndFeel;
        lookAndFeel.scale = c.knob.scale;
        juce::Slider slider;
        slider.setRange (0.0, 1.0, 0.0);
        slider.setValue (0.5, juce::dontSendNotification);
        // The caption is the slider's name. A trailing line feed lifts it at scale 1 by 24 pixels,
        // from 38 to 14.
        slider.setName (c.name);
        for (int id : { (int) juce::Slider::trackColourId, (int) juce::Slider::rotarySliderOutlineColourId,
                        (int) juce::Slider::rotarySliderFillColourId })
            slider.setColour (id, juce::Colours::transparentBlack);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffff0000u));

        juce::Image image (juce::Image::ARGB, c.knob.size, c.knob.size, true);
        {
            juce::Graphics g (image);
            drawRotaryKnob (lookAndFeel, g, 0, 0, c.knob.size, c.knob.size, slider, KnobArcMode::fromStart);
        }

        const auto rows = findCaption (image);
        const int centreX = c.knob.margin() + (c.knob.size - 2 * c.knob.margin()) / 2;
        // The last inked row normally lies just above the baseline, so the test accepts the
        // baseline row and the two rows above it.
        EXPECT_GE (rows.lowest, c.baseline - 2) << juce::String (c.name).quoted();
        EXPECT_LE (rows.lowest, c.baseline) << juce::String (c.name).quoted();
        // The line feed is laid out as part of the one line, so only a plain name is centred exactly.
        if (! juce::String (c.name).containsChar ('\n'))
            EXPECT_NEAR (rows.meanX, centreX, 2.5) << juce::String (c.name).quoted();
    }
}

TEST (RotaryKnob, DegenerateRectanglesDrawNothing)
{
    struct Case
    {
        int width, height;
    };
    // Zero, negative and rectangles that the margin eats up completely.
    const Case cases[] = { { 0, 89 }, { 89, 0 }, { 0, 0 }, { -10, 89 }, { 8, 8 }, { 8, 89 }, { 89, 8 } };

    for (auto mode : { KnobArcMode::fromStart, KnobArcMode::toEnd, KnobArcMode::bipolar })
        for (const auto& c : cases)
        {
            juce::ScalableLookAndFeel lookAndFeel;
            juce::Slider slider;
            slider.setRange (0.0, 1.0, 0.0);
            slider.setValue (0.3, juce::dontSendNotification);
            slider.setName ("Freq");
            // An opaque white caption and the strong ring colours make sure that any part drawn by
            // mistake leaves visible pixels.
            useTestColours (slider, 0xffffffffu);

            juce::Image image (juce::Image::ARGB, 100, 100, true);
            {
                juce::Graphics g (image);
                // The rectangle starts at (5, 5) in a larger image, so that stray drawing to the
                // left of it or above it would be counted too. With a margin of 4 on each side, a
                // width or height of 8 leaves 0 for the knob.
                drawRotaryKnob (lookAndFeel, g, 5, 5, c.width, c.height, slider, mode);
            }

            int painted = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                    painted += image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;
            EXPECT_EQ (painted, 0) << c.width << " x " << c.height;
        }
}

TEST (RotaryKnob, ATinyKnobStillDrawsFinitely)
{
    // One pixel of knob area: every factor is finite, and the drawing stays inside the rectangle.
    juce::ScalableLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.setRange (0.0, 1.0, 0.0);
    useTestColours (slider, 0xffffffffu);
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // A side of 9 less two margins of 4 leaves 1. The size factor 100 / 9 is then large, about
        // 11, but the band still takes only 0.78 of the radius. The rectangle covers 10 to 18 in
        // both directions, so 19 is the first pixel outside.
        drawRotaryKnob (lookAndFeel, g, 10, 10, 9, 9, slider, KnobArcMode::fromStart);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 10 || y < 10 || x >= 19 || y >= 19)
                EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (RotaryKnob, GlossyEllipseOfNoWidthDrawsNothing)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        // One call has no width and the other no height. Both lie within the image, so anything
        // they drew would be found below.
        drawGlossyEllipse (g, 2.0f, 2.0f, 0.0f, 10.0f, 3.0f, 0.65f);
        drawGlossyEllipse (g, 2.0f, 2.0f, 10.0f, 0.0f, 3.0f, 0.65f);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (RotaryKnob, LookAndFeelsDrawTheirKnobThroughTheSlider)
{
    // The plain look-and-feel draws the arc from the start, the GR variant bipolar; at v = 0.25
    // the lower left of the travel tells them apart. The framework's proportion is ignored: the
    // value is read from the slider.
    struct Case
    {
        bool bipolar;
        Seen atMinus100;
        Seen atMinus40;
    };
    const Case cases[] = { { false, Seen::arc, Seen::track }, { true, Seen::track, Seen::arc } };

    for (const auto& c : cases)
    {
        LookAndFeelCustom plain;
        LookAndFeelGRSlider gr;
        // The cast gives both branches the common base type, so the reference binds to the chosen
        // object itself. Both objects are declared before the slider and outlive it.
        juce::LookAndFeel& lookAndFeel = c.bipolar ? static_cast<juce::LookAndFeel&> (gr) : plain;

        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (0.0, 1.0, 0.0);
        slider.setValue (0.25, juce::dontSendNotification);
        useTestColours (slider);
        // The bounds must match the Knob of size 89 and scale 1 below, which computes the sample
        // points.
        slider.setBounds (0, 0, 89, 89);

        juce::Image image (juce::Image::ARGB, 89, 89, true);
        {
            juce::Graphics g (image);
            // Painting the whole component takes the path the framework uses, from the slider to
            // its look-and-feel, and needs no window.
            slider.paintEntireComponent (g, true);
        }
        slider.setLookAndFeel (nullptr);

        const Knob knob { 89, 1.0f };
        // At 0.25 the pointer stands at -140 + 70 = -70 in both cases. An arc from the start
        // covers -100 and leaves -40 bare, while one from the top does the opposite.
        EXPECT_EQ (classify (knob.pixelAt (image, -100.0f, knob.trackMidRadius())), c.atMinus100) << c.bipolar;
        EXPECT_EQ (classify (knob.pixelAt (image, -40.0f, knob.trackMidRadius())), c.atMinus40) << c.bipolar;
        EXPECT_EQ (classify (knob.pixelAt (image, -70.0f, knob.trackMidRadius())), Seen::pointer) << c.bipolar;
    }
}
