/*
 * Checks where the two rulers put their labels and value markers, which texts and colours these
 * get, and what reaches the pixels. A test sets scale, bounds and ranges straight on the ruler,
 * then asks getLabels or getMarker for the layout, and in some cases paints into an image.
 * Expected positions are worked out again here, from a logarithmic mapping for frequency and a
 * linear one for decibels. The marker is derived from the ruler's current fields, so these have to
 * be set before getMarker is called.
 */
#include <gtest/gtest.h>

#include "display/HorizontalRuler.h"
#include "display/MagnitudePlot.h"
#include "display/VerticalRuler.h"
#include "ui/ThemeColours.h"

#include <cmath>
#include <limits>

namespace
{
std::vector<juce::String> textsOf (const std::vector<Ruler::Label>& labels)
{
    std::vector<juce::String> texts;
    for (const auto& l : labels)
        texts.push_back (l.text);
    return texts;
}

// Serves both rulers, since they share these field names. The fields are written directly, without
// going through a plot or an editor.
template <typename RulerType>
void setUp (RulerType& ruler, int width, int height, float scale, float minHz, float maxHz, float minDecibels,
            float maxDecibels)
{
    ruler.scale = scale;
    ruler.setBounds (0, 0, width, height);
    ruler.fMin = minHz;
    ruler.fMax = maxHz;
    ruler.dBMin = minDecibels;
    ruler.dBMax = maxDecibels;
}

juce::Image paintToImage (juce::Component& c)
{
    // The image starts fully transparent, so alpha 0 later shows that nothing was drawn at a
    // pixel. The software type keeps the pixels in ordinary memory on each platform.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

// The largest difference over the four channels, so one limit bounds them all. The channel bytes
// widen to int before the subtraction, so a negative difference does not wrap round.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}
} // namespace

//==============================================================================
TEST (HorizontalRuler, LabelsTheGridUpToTheRightEdgeStrip)
{
    // clang-format off
    struct Case { float scale; float maxHz; std::vector<juce::String> texts; };
    // clang-format on
    const std::vector<Case> cases {
        // 250 Hz is the right edge: the grid stops before it.
        { 1.0f, 250.0f, { "5", "10", "20", "30", "40", "50", "100", "150", "200" } },
        // At scale 1.5 the strip is 45 pixels: 200 Hz (x = 857.5 of 901) falls into it.
        { 1.5f, 250.0f, { "5", "10", "20", "30", "40", "50", "100", "150" } },
        // With 260 Hz at the edge the grid holds 250 Hz, but it lies in the right-hand strip.
        { 1.0f, 260.0f, { "5", "10", "20", "30", "40", "50", "100", "150", "200" } },
        { 1.25f, 260.0f, { "5", "10", "20", "30", "40", "50", "100", "150", "200" } },
    };

    for (const auto& c : cases)
    {
        HorizontalRuler ruler;
        const int W = 901; // no grid line falls exactly on a whole pixel
        setUp (ruler, W, (int) (26.5f * c.scale), c.scale, 2.0f, c.maxHz, -160.0f, 10.0f);
        const auto labels = ruler.getLabels();
        EXPECT_EQ (textsOf (labels), c.texts) << "scale " << c.scale << ", top " << c.maxHz;

        // Each box is centred on its grid line (naive reference from the mapping).
        const auto m = (int) (0.5f * c.scale);
        for (const auto& label : labels)
        {
            // Parsing the text back into hertz works because these labels are whole numbers
            // without a "k".
            const auto f = label.text.getFloatValue();
            // Position on the log axis, floored and moved back by half a pixel. At scale 1 with
            // 250 Hz at the edge, 100 Hz gives 730.01 and so 729.5; its box starts at 729 - 20 =
            // 709.
            const auto x = std::floor (W * std::log (f / 2.0) / std::log (c.maxHz / 2.0)) - 0.5;
            // Each term is truncated on its own, and merging them can shift the box by a pixel:
            // for x = 729.5 at scale 1.25, 729 - 25 is 704, but 729.5 - 25.625 truncates to 703.
            EXPECT_EQ (label.area,
                       juce::Rectangle<int> (m + (int) x - (int) (20.5f * c.scale), m + (int) (4.5f * c.scale),
                                             (int) (40.5f * c.scale), (int) (20.5f * c.scale)))
                << label.text;
            // The strip is 30 pixels wide at scale 1 and 45 at scale 1.5, so labels end before 871
            // or 856 of the 901 pixels.
            EXPECT_LT (x, W - (int) (30.5f * c.scale));
        }
    }

    // The labels sit centred on the plot's own grid lines (same float mapping), 20 Hz on the divider.
    HorizontalRuler ruler;
    setUp (ruler, 900, 26, 1.0f, 2.0f, 250.0f, -160.0f, 10.0f);
    const auto grid = MagnitudePlot::buildGrid (900, 600, 1.0f, 2.0f, 250.0f, -160.0f, 10.0f);
    std::vector<int> lineCentres;
    // Vertical segments are the frequency lines. A label box is 40 pixels wide at this scale, so
    // its left edge lies 20 before its line.
    for (const auto& segment : grid.lines)
        if (segment.x1 == segment.x2)
            lineCentres.push_back ((int) segment.x1 - 20);
    std::vector<int> labelLefts;
    for (const auto& label : ruler.getLabels())
        if (label.text != "20")
            labelLefts.push_back (label.area.getX());
    EXPECT_EQ (labelLefts, lineCentres);

    // The 250 Hz line lies in the strip with the 260 Hz top (x = 892 of 900), not on a wide ruler.
    setUp (ruler, 900, 26, 1.0f, 2.0f, 260.0f, -160.0f, 10.0f);
    ruler.setBounds (0, 0, 5000, 26); // wide enough for the 250 Hz line to clear the strip
    // 250 Hz now lies near 4959, left of the strip that begins at 5000 - 30 = 4970.
    EXPECT_EQ (textsOf (ruler.getLabels()).back(), "250");

    setUp (ruler, 900, 26, 1.0f, 2.0f, 5.0f, -160.0f, 10.0f);
    EXPECT_TRUE (ruler.getLabels().empty()) << "no labels when the top is 5 Hz or below";
}

TEST (HorizontalRuler, MarkerTextsAndColours)
{
    // clang-format off
    struct Case { float hz; const char* text; bool dimmed; };
    // clang-format on
    const float nyquist = 22050.0f;
    // The values sit on both sides of each switch: "DC" at 2 Hz but digits at 2.4, whole hertz at
    // 999.4 but one decimal and "k" at 1000, bright at 22000 but dimmed at 22100.
    const std::vector<Case> cases {
        { 0.5f, "DC", false },       { 2.0f, "DC", false },        { 2.4f, "2", false },
        { 99.6f, "100", false },     { 999.4f, "999", false },     { 1000.0f, "1.0k", false },
        { 1500.0f, "1.5k", false },  { 22000.0f, "22.0k", false }, { 22100.0f, "22.1k", true },
        { 30000.0f, "30.0k", true },
    };

    HorizontalRuler ruler;
    ruler.nyquistFrequency = nyquist;
    // 255 x 5 / 11 is 115.9; truncation gives 115, which is 0x73, while rounding would give 0x74.
    const juce::Colour dimmed (0xff737373); // 255 x 5/11, truncated

    for (const auto& c : cases)
    {
        EXPECT_EQ (HorizontalRuler::getMarkerText (c.hz), c.text) << c.hz;
        EXPECT_EQ (ruler.getMarkerTextColour (c.hz), c.dimmed ? dimmed : ThemeColours::text) << c.hz;
    }

    EXPECT_EQ (HorizontalRuler::getDimmedTextColour(), dimmed);

    // Before the editor sets the Nyquist frequency every value lies above it; "DC" stays bright.
    HorizontalRuler fresh;
    EXPECT_EQ (fresh.getMarkerTextColour (1.0f), ThemeColours::text);
    EXPECT_EQ (fresh.getMarkerTextColour (100.0f), dimmed);
}

TEST (HorizontalRuler, MarkerPointsLeftAtDcAndUpElsewhere)
{
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        HorizontalRuler ruler;
        const int W = 900;
        setUp (ruler, W, (int) (26.5f * scale), scale, 2.0f, 250.0f, -160.0f, 10.0f);
        ruler.nyquistFrequency = 22050.0f;
        EXPECT_FALSE (ruler.getMarker().has_value()) << "hidden until the editor shows it";

        ruler.markerVisible = true;
        const auto m = (float) (int) (0.5f * scale);

        // 2 Hz is the left end of the axis, where a box centred on the value would be cut in half.
        // Hence the fixed centre, with the triangle at the side.
        ruler.markerValue = 2.0f;
        auto marker = ruler.getMarker();
        ASSERT_TRUE (marker.has_value());
        EXPECT_EQ (marker->label.text, "DC");
        // At scale 1 the box is 40 wide and spans 14 to 54; the triangle fills 9 to 14, at the
        // box's middle height.
        const auto dcCentre = 34.0f * scale + m; // held off the left edge
        EXPECT_FLOAT_EQ (marker->box.getCentreX(), dcCentre);
        auto triangle = marker->triangle.getBounds();
        EXPECT_FLOAT_EQ (triangle.getRight(), marker->box.getX()) << "left of the box";
        EXPECT_FLOAT_EQ (triangle.getX(), marker->box.getX() - 5.0f * scale);
        EXPECT_FLOAT_EQ (triangle.getCentreY(), 14.0f * scale + m);

        ruler.markerValue = 100.0f;
        // The earlier result does not follow markerValue, so the marker has to be fetched again
        // after the change.
        marker = ruler.getMarker();
        ASSERT_TRUE (marker.has_value());
        EXPECT_EQ (marker->label.text, "100");
        // Unlike a grid label, the marker is not snapped to whole pixels: at scale 1, 100 Hz is
        // centred near 729.2. This reference is computed in double, so the checks leave room for
        // float rounding.
        const auto c = (float) (W * std::log (50.0) / std::log (125.0)) + m;
        EXPECT_NEAR (marker->box.getCentreX(), c, 1e-3);
        EXPECT_NEAR (marker->box.getY(), 4.0f * scale + m, 1e-5);
        EXPECT_NEAR (marker->box.getWidth(), 40.0f * scale, 1e-4);
        EXPECT_NEAR (marker->box.getHeight(), 20.0f * scale, 1e-4);
        triangle = marker->triangle.getBounds();
        EXPECT_NEAR (triangle.getCentreX(), c, 1e-3) << "points up at the value";
        EXPECT_NEAR (triangle.getY(), m, 1e-5);
        // The triangle ends at 5 and the box starts at 4, both times the scale, so they overlap
        // and no gap shows between them.
        EXPECT_NEAR (triangle.getBottom(), 5.0f * scale, 1e-5);
        // The text area uses whole pixels and is a little taller than the box: at scale 1 it
        // covers rows 3 to 25, the box rows 4 to 24.
        EXPECT_EQ (marker->label.area,
                   juce::Rectangle<int> ((int) m + (int) (c - m) - (int) (20.5f * scale),
                                         (int) m + (int) (3.5f * scale), (int) (40.5f * scale), (int) (22.5f * scale)));
    }
}

TEST (HorizontalRuler, PaintsTheMarkerBoxInTheDarkAccent)
{
    HorizontalRuler ruler;
    setUp (ruler, 900, 26, 1.0f, 2.0f, 250.0f, -160.0f, 10.0f);
    ruler.nyquistFrequency = 22050.0f;
    ruler.markerVisible = true;
    ruler.markerValue = 100.0f;

    // Dereferencing requires that a marker exists, which is why visibility and a value inside the
    // range are set first.
    const auto marker = *ruler.getMarker();
    const auto image = paintToImage (ruler);
    const auto fill = ThemeColours::accent.withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f);
    EXPECT_EQ (Ruler::getMarkerFillColour(), fill);

    // A pixel inside the box, left of its centred text.
    const auto inside = image.getPixelAt ((int) marker.box.getX() + 3, (int) marker.box.getCentreY());
    // One step per channel is allowed for rounding when the fill is blended into the image.
    EXPECT_LE (channelDistance (inside, fill), 1);

    // Text was drawn in the first label's box; nothing lies right of the 200 Hz label.
    const auto labels = ruler.getLabels();
    // Counts clearly visible pixels; the threshold of 100 leaves out faint edges from
    // antialiasing.
    int lit = 0;
    for (int y = labels.front().area.getY(); y < labels.front().area.getBottom(); ++y)
        for (int x = labels.front().area.getX(); x < labels.front().area.getRight(); ++x)
            lit += image.getPixelAt (x, y).getAlpha() > 100;
    EXPECT_GT (lit, 5);

    // The 100 Hz marker lies far to the left of this area, so a lit pixel here would come from a
    // label beyond the last expected one.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = labels.back().area.getRight() + 1; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

//==============================================================================
TEST (VerticalRuler, LabelsSkipTheEndsAndTheBottomStrip)
{
    // clang-format off
    struct Case { int height; float scale; float minDecibels, maxDecibels; int first, last; };
    // clang-format on
    const std::vector<Case> cases {
        // y (v) = H - H (v + 160) / 170 must lie above H - trunc (150.5 s).
        // clang-format off
        { 3000, 1.0f, -160.0f, 10.0f, 0, -150 },
        { 600,  1.0f, -160.0f, 10.0f, 0, -110 },   // -120 dB lies at y = 458 > 450
        { 600,  1.5f, -160.0f, 10.0f, 0, -90 },    // bottom strip 225 pixels: -100 dB lies at y = 388
        { 3000, 1.0f, -155.0f, 7.0f,  -10, -140 }, // ends off the multiples of 10: 0 and -150 are the ends' multiples
        // clang-format on
    };

    for (const auto& c : cases)
    {
        VerticalRuler ruler;
        setUp (ruler, (int) (52.5f * c.scale), c.height, c.scale, 2.0f, 250.0f, c.minDecibels, c.maxDecibels);
        const auto labels = ruler.getLabels();
        ASSERT_FALSE (labels.empty());

        std::vector<juce::String> expected;
        // Labels run from the top down in steps of 10, so the order of the texts is checked as
        // well.
        for (int v = c.first; v >= c.last; v -= 10)
            expected.push_back (juce::String (v));
        EXPECT_EQ (textsOf (labels), expected) << "height " << c.height << ", scale " << c.scale;

        const auto m = (int) (0.5f * c.scale);
        for (const auto& label : labels)
        {
            const auto v = label.text.getFloatValue();
            // High values lie at the top. With 600 pixels and -160 to 10 dB, -50 dB lies at 600 -
            // 600 x 110 / 170 = 211.8, so at scale 1 its box starts at 211 - 10 = 201.
            const auto y = c.height - c.height * (v - c.minDecibels) / (c.maxDecibels - c.minDecibels);
            EXPECT_EQ (label.area, juce::Rectangle<int> (m + (int) (8.5f * c.scale), (int) y - (int) (10.5f * c.scale),
                                                         (int) (26.5f * c.scale), (int) (20.5f * c.scale)));
        }
    }
}

// The text cases cover rounding: -0.04 has to lose its minus sign together with its digits, and
// 5.25, which is exact in binary and so a true tie, goes up to 5.3.
TEST (VerticalRuler, MarkerReadsOneDecimalAndStaysOutOfTheBottomStrip)
{
    // clang-format off
    struct TextCase { float decibels; const char* text; };
    // clang-format on
    for (const auto& c : std::vector<TextCase> {
             { -60.04f, "-60.0" }, { -60.06f, "-60.1" }, { -0.04f, "0.0" }, { 5.25f, "5.3" }, { -159.99f, "-160.0" } })
        EXPECT_EQ (VerticalRuler::getMarkerText (c.decibels), c.text) << c.decibels;

    VerticalRuler ruler;
    const int H = 600;
    setUp (ruler, 52, H, 1.0f, 2.0f, 250.0f, -160.0f, 10.0f);
    ruler.markerVisible = true;

    ruler.markerValue = -60.04f;
    auto marker = ruler.getMarker();
    ASSERT_TRUE (marker.has_value());
    EXPECT_EQ (marker->label.text, "-60.0");
    EXPECT_EQ (marker->textColour, ThemeColours::text);
    // -60.04 dB is 99.96 dB above the bottom, so y is about 247.2 and the box starts at 237.2,
    // without the truncation used for labels.
    const auto y = H - H * (-60.04f + 160.0f) / 170.0f;
    EXPECT_NEAR (marker->box.getY(), y - 10.0f, 1e-3);
    EXPECT_NEAR (marker->box.getX(), 6.0f, 1e-5);
    const auto triangle = marker->triangle.getBounds();
    EXPECT_NEAR (triangle.getX(), 48.0f, 1e-5) << "points right from the box";
    // The tip ends at 53, one pixel beyond the ruler's width of 52.
    EXPECT_NEAR (triangle.getRight(), 53.0f, 1e-5);
    EXPECT_NEAR (triangle.getCentreY(), y, 1e-3);

    // The bottom strip starts at y = 450, which is -117.5 dB.
    ruler.markerValue = -117.4f;
    // -117.4 dB lies at y = 449.6, just above the strip, and -117.6 dB at 450.4, just inside it.
    EXPECT_TRUE (ruler.getMarker().has_value());
    ruler.markerValue = -117.6f;
    EXPECT_FALSE (ruler.getMarker().has_value());

    // Nothing of a hidden marker is painted: the box area stays empty.
    const auto image = paintToImage (ruler);
    // A marker at y = 450.4 would have its box start near row 440 and cross row 455. The lowest
    // label, -110 dB at y = 423, ends well above that row, so a lit pixel here would point to the
    // marker.
    for (int x = 0; x < ruler.getWidth(); ++x)
        EXPECT_EQ (image.getPixelAt (x, 455).getAlpha(), 0);
}

TEST (Rulers, NonFiniteMarkerValuesHideTheMarker)
{
    // Ordered comparisons with NaN are false, so a check written as "below the minimum or above
    // the maximum" would let it through. That is why it is tried beside the infinities.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    HorizontalRuler horizontal;
    setUp (horizontal, 900, 26, 1.0f, 2.0f, 250.0f, -160.0f, 10.0f);
    horizontal.nyquistFrequency = 22050.0f;
    horizontal.markerVisible = true;

    VerticalRuler vertical;
    setUp (vertical, 52, 600, 1.0f, 2.0f, 250.0f, -160.0f, 10.0f);
    vertical.markerVisible = true;

    for (auto value : bad)
    {
        horizontal.markerValue = value;
        vertical.markerValue = value;
        EXPECT_FALSE (horizontal.getMarker().has_value()) << value;
        EXPECT_FALSE (vertical.getMarker().has_value()) << value;
        // The images are dropped; the calls make sure that painting also gets through with such a
        // value and no marker to draw.
        paintToImage (horizontal);
        paintToImage (vertical);
    }
}
