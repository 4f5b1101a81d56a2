/*
 * Checks what LookAndFeelCustom answers rather than what it paints: its colour table, the sizes
 * and slider layouts it derives from its scale, the colours of slider text boxes, and its fonts.
 * The tests set lf.scale where sizes matter, call lf, and compare the answer with literal values,
 * a plain LookAndFeel_V4 or the FontStore. The scale must be set before the call, because later
 * calls on the same lf have to follow a changed scale. Colours are compared as hex text, so a
 * mismatch is readable.
 */
#include <gtest/gtest.h>

#include "support/ColourText.h"
#include "ui/FontStore.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/ThemeColours.h"

#include <set>

using gravlow::test::hex;
using juce::Colour;

namespace
{
// GoogleTest builds a new fixture for each test, so a scale set on lf in one test does not carry
// over to another. Locals of a test body are destroyed before lf, so a component that still refers
// to lf at the end goes first.
struct LookAndFeelCustomTest : ::testing::Test
{
    LookAndFeelCustom lf;
};
} // namespace

TEST_F (LookAndFeelCustomTest, ColourTableHasNinetyEightDistinctIds)
{
    const auto& table = LookAndFeelCustom::getCustomColours();
    EXPECT_EQ (table.size(), 98u);

    // The size alone would not reveal a repeated id; insert reports false for an id that is
    // already in the set.
    std::set<int> ids;
    for (const auto& [id, colour] : table)
        EXPECT_TRUE (ids.insert (id).second) << std::hex << id;

    // Built once: a second instance shares the same table.
    LookAndFeelCustom other;
    EXPECT_EQ (&LookAndFeelCustom::getCustomColours(), &table);
}

TEST_F (LookAndFeelCustomTest, ComponentsFindTheTableColours)
{
    // clang-format off
    struct Row { int id; juce::uint32 argb; };
    // clang-format on
    const Row rows[] = {
        { juce::TextButton::buttonColourId, 0xff3d454c },
        { juce::TextButton::buttonOnColourId, 0xff99ccff },
        { juce::TextButton::textColourOnId, 0xe6ffffff },
        // Printed 0xe67a8999; JUCE's HSB conversion rounds the green channel to 0x8a.
        { juce::TextButton::textColourOffId, 0xe67a8a99 },
        { juce::ToggleButton::textColourId, 0xffffffff },
        { juce::TextEditor::backgroundColourId, 0xff141414 },
        { juce::TextEditor::focusedOutlineColourId, 0xffffcc99 },
        { juce::CaretComponent::caretColourId, 0xffaaaaaa },
        { juce::Label::backgroundColourId, 0xff141414 },
        { juce::Label::outlineColourId, 0x00000000 },
        { juce::PopupMenu::backgroundColourId, 0xff36383a },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff404245 },
        { juce::ComboBox::buttonColourId, 0xff3d454c },
        { juce::ComboBox::backgroundColourId, 0x45000000 },
        { juce::ComboBox::arrowColourId, 0x99ffffff },
        { juce::Slider::rotarySliderFillColourId, 0xff4b8699 },
        { juce::Slider::rotarySliderOutlineColourId, 0x884b8699 },
        { juce::Slider::textBoxBackgroundColourId, 0xff141414 },
        { juce::Slider::textBoxOutlineColourId, 0xb2808080 },
        { juce::ResizableWindow::backgroundColourId, 0xff777777 },
        { juce::TabbedButtonBar::frontOutlineColourId, 0x90000000 },
        { juce::HyperlinkButton::textColourId, 0xcc1111ee },
        { juce::FileChooserDialogBox::titleTextColourId, 0xff000000 },
    };

    juce::Component component;
    // With no colour set on the component itself, its findColour falls back to the attached
    // look-and-feel, so the loop checks both the stored colour and this lookup.
    component.setLookAndFeel (&lf);

    for (const auto& row : rows)
    {
        EXPECT_EQ (hex (lf.findColour (row.id)), hex (Colour (row.argb))) << std::hex << row.id;
        EXPECT_EQ (hex (component.findColour (row.id)), hex (Colour (row.argb))) << std::hex << row.id;
    }

    component.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelCustomTest, IdsOutsideTheTableKeepTheFrameworkDefaults)
{
    juce::LookAndFeel_V4 plain;
    // The two ids belong to different enum types, and the braced list needs a single element type,
    // hence the casts.
    for (int id : { (int) juce::ToggleButton::tickColourId, (int) juce::ComboBox::focusedOutlineColourId })
        EXPECT_EQ (hex (lf.findColour (id)), hex (plain.findColour (id))) << std::hex << id;
}

TEST_F (LookAndFeelCustomTest, GeometryFollowsTheScale)
{
    // clang-format off
    struct Case { float scale; int boxWidth, boxHeight, thumbRadius, separatorWidth, separatorHeight, itemHeight; };
    // clang-format on
    const Case cases[] = {
        // clang-format off
        { 1.0f,  64, 20,  8, 50, 10, 26 },  // 17 x 1.5 = 25.5 rounds to the even 26
        { 1.25f, 80, 25, 10, 63, 13, 32 },  // 21.25 x 1.5 = 31.875
        { 1.5f,  96, 30, 12, 75, 15, 38 },  // 25.5 x 1.5 = 38.25
        // clang-format on
    };

    juce::Slider slider;
    // At scale 1.25 the halves of the separator are expected to go up: 50 x 1.25 = 62.5 gives 63
    // and 10 x 1.25 = 12.5 gives 13.
    for (const auto& c : cases)
    {
        lf.scale = c.scale;
        std::unique_ptr<juce::Label> box (lf.createSliderTextBox (slider));
        EXPECT_EQ (box->getWidth(), c.boxWidth) << c.scale;
        EXPECT_EQ (box->getHeight(), c.boxHeight) << c.scale;
        EXPECT_EQ (lf.getSliderThumbRadius (slider), c.thumbRadius) << c.scale;

        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (w, c.separatorWidth) << c.scale;
        EXPECT_EQ (h, c.separatorHeight) << c.scale;
        // A standard height passed in takes over from the scaled one: 25 gives a separator 12
        // high, half of it cut to a whole number, at all three scales.
        lf.getIdealPopupMenuItemSize ({}, true, 25, w, h);
        EXPECT_EQ (h, 12) << c.scale;

        // For a text item the standard height has no effect: 0 and 40 must give the same result,
        // the font height of 17 x scale times 1.5.
        for (int standardHeight : { 0, 40 })
        {
            lf.getIdealPopupMenuItemSize ("Preset", false, standardHeight, w, h);
            EXPECT_EQ (h, c.itemHeight) << c.scale;
            const auto font = FontStore::getBoldFont (17.0f * c.scale);
            // The text width is rounded up and two item heights are added, which at scale 1 makes
            // the width of the text plus 2 x 26 = 52.
            EXPECT_EQ (w, (int) std::ceil (font.getStringWidthFloat ("Preset")) + 2 * c.itemHeight);
        }
    }
}

TEST_F (LookAndFeelCustomTest, SliderLayoutTable)
{
    using S = juce::Slider;
    struct Case
    {
        const char* name;
        float scale;
        S::SliderStyle style;
        S::TextEntryBoxPosition position;
        // The box size is what the slider is asked for, not what the layout must give: the first
        // row asks for a width of 80 and expects 64.
        int width, height, boxWidth, boxHeight;
        juce::Rectangle<int> textBox, sliderBounds;
    };
    // In the row "horizontal, box left" at scale 1, the box sits at y = (30 - 20) / 2 = 5. The
    // thumb radius of 8 stays free at both ends of the track, so the track starts at 64 + 8 = 72
    // and is 200 - 64 - 16 = 120 wide. At scale 1.5, with 96 and 12, this gives 108 and 80. The
    // rotary row with its box at the left has no such margin and starts at 64. In the bar rows the
    // text box covers the whole component.
    const Case cases[] = {
        // y = int (100 x 0.59) in float arithmetic is 58.
        // clang-format off
        { "rotary, box below", 1.0f, S::RotaryHorizontalVerticalDrag, S::TextBoxBelow, 100, 120, 80, 20, { 18, 58, 64, 20 }, { 0, 0, 100, 120 } },
        { "rotary, box below, 1.5", 1.5f, S::RotaryHorizontalVerticalDrag, S::TextBoxBelow, 150, 180, 120, 30, { 27, 88, 96, 30 }, { 0, 0, 150, 180 } },
        { "horizontal, box left", 1.0f, S::LinearHorizontal, S::TextBoxLeft, 200, 30, 100, 20, { 0, 5, 64, 20 }, { 72, 0, 120, 30 } },
        { "horizontal, box left, 1.5", 1.5f, S::LinearHorizontal, S::TextBoxLeft, 200, 30, 100, 20, { 0, 5, 96, 20 }, { 108, 0, 80, 30 } },
        { "rotary, box left", 1.0f, S::Rotary, S::TextBoxLeft, 200, 30, 100, 20, { 0, 5, 64, 20 }, { 64, 0, 136, 30 } },
        { "vertical, box above", 1.0f, S::LinearVertical, S::TextBoxAbove, 60, 200, 50, 20, { 5, 0, 50, 20 }, { 0, 28, 60, 164 } },
        { "vertical, box right", 1.0f, S::LinearVertical, S::TextBoxRight, 100, 200, 40, 20, { 60, 106, 40, 20 }, { 0, 8, 60, 184 } },
        { "horizontal, no box", 1.0f, S::LinearHorizontal, S::NoTextBox, 100, 20, 40, 20, { 0, 0, 0, 0 }, { 8, 0, 84, 20 } },
        { "bar", 1.0f, S::LinearBar, S::TextBoxBelow, 100, 20, 40, 20, { 0, 0, 100, 20 }, { 1, 1, 98, 18 } },
        { "vertical bar", 1.0f, S::LinearBarVertical, S::TextBoxLeft, 30, 100, 40, 20, { 0, 0, 30, 100 }, { 1, 1, 28, 98 } },
        { "narrow, box right", 1.0f, S::Rotary, S::TextBoxRight, 40, 50, 80, 20, { 30, 17, 10, 20 }, { 0, 0, 30, 50 } },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        lf.scale = c.scale;
        S slider (c.style, c.position);
        // The constructor takes only the box position, so the box size is given here. The narrow
        // row asks for 80 in a width of 40: the slider keeps 30 and the box gets the remaining 10.
        slider.setTextBoxStyle (c.position, false, c.boxWidth, c.boxHeight);
        slider.setSize (c.width, c.height);

        const auto layout = lf.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.name << ": " << layout.textBoxBounds.toString();
        EXPECT_EQ (layout.sliderBounds, c.sliderBounds) << c.name << ": " << layout.sliderBounds.toString();
    }
}

TEST_F (LookAndFeelCustomTest, SliderTextBoxColoursDependOnTheBarStyle)
{
    // clang-format off
    struct Case { juce::Slider::SliderStyle style; juce::uint32 labelBackground, editorBackground; };
    // clang-format on
    const Case cases[] = {
        // The editor keeps the box colour at alpha 0.7: JUCE rounds 0.7 x 255 to 0xb2.
        { juce::Slider::LinearBar, 0x00000000, 0xb2141414 },
        { juce::Slider::LinearBarVertical, 0xff141414, 0xff141414 },
        { juce::Slider::RotaryHorizontalVerticalDrag, 0xff141414, 0xff141414 },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::TextBoxBelow);
        slider.setLookAndFeel (&lf);
        // A colour set on the slider must win over the table and reach the label both for display
        // and for editing. The background and outline are not set here, so they come from the
        // attached lf.
        slider.setColour (juce::Label::textColourId, Colour (0xff112233));
        std::unique_ptr<juce::Label> box (lf.createSliderTextBox (slider));

        // clang-format off
        EXPECT_EQ (hex (box->findColour (juce::Label::backgroundColourId)), hex (Colour (c.labelBackground))) << c.style;
        EXPECT_EQ (hex (box->findColour (juce::TextEditor::backgroundColourId)), hex (Colour (c.editorBackground))) << c.style;
        EXPECT_EQ (hex (box->findColour (juce::Label::textColourId)), "ff112233");
        EXPECT_EQ (hex (box->findColour (juce::Label::textWhenEditingColourId)), "ff112233");
        EXPECT_EQ (hex (box->findColour (juce::Label::outlineColourId)), "b2808080");
        EXPECT_EQ (hex (box->findColour (juce::Label::backgroundWhenEditingColourId)), "ff141414");
        EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), 16.0f);
        // clang-format on
    }
}

TEST_F (LookAndFeelCustomTest, FontsComeFromTheFontStore)
{
    lf.scale = 1.25f;
    const auto store = FontStore::getInstance();

    // The font asks for bold, yet the regular typeface must come back, so the requested style has
    // no say. Pointers are compared, so an equal typeface loaded separately would fail.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (30.0f, juce::Font::bold)), store->regular);
    EXPECT_EQ (lf.getPopupMenuFont().getTypefacePtr(), store->semiBold);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 20.0f);

    juce::ComboBox box;
    box.setSize (120, 30);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 20.0f);

    juce::Label label;
    // The label starts with a different font, so the typeface check below passes only if
    // positionComboBoxText replaces it.
    label.setFont (juce::Font (11.0f));
    lf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (4, 0, 120 - 20, 30 - 3));
    EXPECT_EQ (label.getFont().getTypefacePtr(), store->semiBold);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 20.0f);

    juce::Component component;
    EXPECT_TRUE (lf.createDropShadowerForComponent (component) == nullptr);
}
