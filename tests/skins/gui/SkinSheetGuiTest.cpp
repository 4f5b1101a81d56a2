/*
 * Draws a sheet with one row of sample controls per skin, saves it as a picture, and probes a few
 * pixels to tell whether the skins paint as expected. The sheet owns the skins and the rows; each
 * row sets the scale on its skin, fills its controls, and then attaches the skin, which the
 * children find through their parent. Sizes are multiplied by the scale during layout, so the
 * snapshot is taken at factor one and its pixels are sheet coordinates. The probes find rows by
 * index, which makes the order in which rows are added part of the test.
 */
#include <gtest/gtest.h>

#include "skins/LfTextEditor.h"
#include "skins/LookAndFeelContextMenu.h"
#include "skins/LookAndFeelOverlay.h"
#include "skins/LookAndFeelOverlayButton.h"
#include "skins/LookAndFeelOverlayCheckbox.h"
#include "skins/LookAndFeelOverlaySymbol.h"
#include "skins/LookAndFeelToolbar.h"
#include "skins/LookAndFeelToolbarAB.h"
#include "skins/LookAndFeelToolbarSymbol.h"
#include "support/DesktopInput.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <memory>
#include <vector>

using namespace juce;

namespace
{
const String glyph (juce_wchar codePoint)
{
    return String::charToString (codePoint);
}

/** A few pop-up menu items drawn by a look-and-feel: plain, highlighted, ticked, separator,
    inactive and highlighted, with a sub-menu and with a shortcut. */
class MenuPreview : public Component
{
public:
    explicit MenuPreview (float s) : scale (s) {}

    void paint (Graphics& g) override
    {
        // No skin is set on the preview itself, so this finds the one set on the row that holds
        // it.
        auto& lf = getLookAndFeel();
        lf.drawPopupMenuBackground (g, getWidth(), getHeight());

        // Truncated to whole pixels: 22 at scale 1.0 and 33 at 1.5.
        const int itemHeight = (int) (22.0f * scale);
        auto r = getLocalBounds();
        // Each call cuts its strip off the top of what is left, so the items stack in the order of
        // the calls. A separator takes half a height, which makes the six items 5 x 22 + 11 = 121
        // pixels high at scale 1.0.
        const auto item = [&] (bool separator, bool active, bool highlighted, bool ticked, bool sub, const String& text,
                               const String& shortcut) {
            lf.drawPopupMenuItem (g, r.removeFromTop (separator ? itemHeight / 2 : itemHeight), separator, active,
                                  highlighted, ticked, sub, text, shortcut, nullptr, nullptr);
        };

        // clang-format off
        item (false, true,  false, false, false, "Copy state", "Ctrl+C");
        // This has to stay the second item: the test reads its fill colour one and a half item
        // heights below the menu's top.
        item (false, true,  true,  false, false, "Highlighted", {});
        item (false, true,  false, true,  false, "Ticked", {});
        item (true,  true,  false, false, false, {}, {});
        item (false, false, true,  false, false, "Inactive", {});
        item (false, true,  false, false, true,  "Sub-menu", {});
        // clang-format on
    }

private:
    float scale;
};

/** The dialog window's title bar as the look-and-feel draws it, with its close button. */
class TitleBarPreview : public Component
{
public:
    // The window is never put on the desktop. It only serves as the argument that the
    // look-and-feel's title bar methods ask for, and supplies the title.
    TitleBarPreview() : window ("Dialog title", Colours::grey, 0, false) {}

    void paint (Graphics& g) override
    {
        getLookAndFeel().drawDocumentWindowTitleBar (window, g, getWidth(), getHeight(), 0, getWidth(), nullptr, true);
    }

    void lookAndFeelChanged() override
    {
        // Called when a skin is attached to the row or taken off it. Resetting the pointer deletes
        // the previous button, which removes itself from its parent, so at most one child remains.
        close.reset (getLookAndFeel().createDocumentWindowButton (DocumentWindow::closeButton));
        if (close != nullptr)
        {
            addAndMakeVisible (*close);
            // The new button has no bounds yet, and the preview's own size may not change again,
            // so it is positioned here.
            resized();
        }
    }

    void resized() override
    {
        // The null pointers are the minimise and maximise buttons, which this preview does not
        // have; the last argument puts the buttons at the right.
        if (close != nullptr)
            getLookAndFeel().positionDocumentWindowButtons (window, 0, 0, getWidth(), getHeight(), nullptr, nullptr,
                                                            close.get(), false);
    }

private:
    DocumentWindow window;
    std::unique_ptr<Button> close;
};

/** One row of sample controls, all drawn by one look-and-feel at one scale. */
class SampleRow : public Component
{
public:
    SampleRow (const String& skinName, ScalableLookAndFeel& lookAndFeel, float s, Colour background, bool symbols)
        : name (skinName),
          lf (lookAndFeel),
          scale (s),
          panel (background),
          menu (s)
    {
        // The scale is set before the skin is attached, so that whatever the children build or
        // measure when they hear of the skin already uses it.
        lf.scale = s;

        // These code points lie in Unicode's private use area, so they show as pictures only in a
        // font that defines them. That is why only the rows of the symbol skins use them.
        button.setButtonText (symbols ? glyph (0xf013) : "Button");
        tickOn.setButtonText (symbols ? glyph (0xf061) : "Ticked");
        tickOn.setToggleState (true, dontSendNotification);
        tickOff.setButtonText (symbols ? glyph (0xf128) : "Tick box");
        disabled.setButtonText (symbols ? glyph (0xf060) : "Disabled");
        disabled.setEnabled (false);
        field.setText ("Text field", false);
        combo.addItem ("Combo box", 1);
        combo.setSelectedId (1, dontSendNotification);
        label.setText ("Label", dontSendNotification);

        for (Component* c : std::initializer_list<Component*> { &button, &tickOn, &tickOff, &disabled, &field, &combo,
                                                                &label, &menu, &title })
            addAndMakeVisible (c);

        // Set last, so every child hears of it (the title bar builds its close button then).
        setLookAndFeel (&lf);
    }

    // The skin belongs to the sheet, and a look-and-feel must not be destroyed while a component
    // still refers to it. The children are told of this change as well, so the title bar builds a
    // button once more, from the skin it then falls back to.
    ~SampleRow() override { setLookAndFeel (nullptr); }

    void paint (Graphics& g) override
    {
        g.fillAll (panel);
        // Derived from the background, so the name can be read on the light rows and the dark
        // ones.
        g.setColour (panel.contrasting (0.8f));
        g.setFont (12.0f * scale);
        g.drawText (name, getLocalBounds().removeFromLeft ((int) (150 * scale)).reduced ((int) (6 * scale)),
                    Justification::topLeft, true);
    }

    void resized() override
    {
        auto r = getLocalBounds().reduced ((int) (6 * scale));
        r.removeFromLeft ((int) (144 * scale));
        // Cuts a column of the given unscaled width off the left, plus a gap of 8. At scale 1.0
        // the columns start at x = 150, 258, 376, 504, 592 and 760, and the last ends at 980,
        // inside the 994 that the margin leaves of a 1000 pixel row.
        const auto take = [&] (int w) {
            auto a = r.removeFromLeft ((int) ((float) w * scale));
            r.removeFromLeft ((int) (8 * scale));
            return a;
        };
        const int controlHeight = (int) (24 * scale);

        auto column = take (100);
        button.setBounds (column.removeFromTop (controlHeight));
        column.removeFromTop ((int) (6 * scale));
        disabled.setBounds (column.removeFromTop (controlHeight));

        column = take (110);
        tickOn.setBounds (column.removeFromTop (controlHeight));
        column.removeFromTop ((int) (6 * scale));
        tickOff.setBounds (column.removeFromTop (controlHeight));

        column = take (120);
        field.setBounds (column.removeFromTop (controlHeight));
        column.removeFromTop ((int) (6 * scale));
        combo.setBounds (column.removeFromTop (controlHeight));

        column = take (80);
        label.setBounds (column.removeFromTop (controlHeight));

        // The menu takes the full height of the column, 138 pixels at scale 1.0, which leaves room
        // for its 121 pixels of items.
        menu.setBounds (take (160));
        title.setBounds (take (220).removeFromTop ((int) (32 * scale)));
    }

    const String name;
    // Refers to a skin owned by the sheet, so the skin has to outlive the row.
    ScalableLookAndFeel& lf;
    const float scale;
    const Colour panel;

    TextButton button;
    ToggleButton tickOn, tickOff;
    TextButton disabled;
    TextEditor field;
    ComboBox combo;
    Label label;
    MenuPreview menu;
    TitleBarPreview title;
};

/** Every skin once, at one scale. */
struct Sheet : public Component
{
    explicit Sheet (float s) : scale (s)
    {
        const Colour light (0xffdcdcdc), dark (0xff2b2b2b), white (0xffffffff);
        // The order of these calls gives the row indices that the test uses, such as 1 for the
        // overlay and 8 for the toolbar. A skin inserted in between shifts those after it.
        add ("LookAndFeelContextMenu", contextMenu, white, false);
        add ("LookAndFeelOverlay", overlay, light, false);
        add ("LfTextEditor", textEditor, light, false);
        add ("LfBubbleTextEditor", bubble, white, false);
        add ("LookAndFeelOverlayCheckbox", checkbox, light, false);
        add ("LookAndFeelOverlaySymbol", overlaySymbol, light, true);
        add ("LookAndFeelOverlayButton", overlayButton, light, false);
        add ("LookAndFeelBigLabel", bigLabel, light, false);
        add ("LookAndFeelToolbar", toolbar, dark, false);
        add ("LookAndFeelToolbarSymbol", toolbarSymbol, dark, true);
        add ("LookAndFeelToolbarAB", toolbarAB, dark, false);
        add ("LookAndFeelToolbarBA", toolbarBA, dark, false);

        // Comes after the rows are added, because the height follows from their number and the
        // resize lays them out. Twelve rows give 1000 x 1800 at scale 1.0 and 1500 x 2700 at 1.5.
        setSize ((int) (1000 * s), (int) ((float) rows.size() * rowHeight()));
    }

    float rowHeight() const { return 150.0f * scale; }

    // Each skin belongs to one row only, since the row writes its scale into the skin and attaches
    // it.
    void add (const String& name, ScalableLookAndFeel& lf, Colour background, bool symbols)
    {
        rows.push_back (std::make_unique<SampleRow> (name, lf, scale, background, symbols));
        addAndMakeVisible (*rows.back());
    }

    void resized() override
    {
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i]->setBounds (0, (int) ((float) i * rowHeight()), getWidth(), (int) rowHeight());
    }

    /** A point at a fraction of a control's size, in sheet coordinates. */
    Point<int> at (const Component& c, float fx, float fy) const
    {
        // For example, the overlay row's button is 100 x 24 at (150, 6) in a row at y = 150, so
        // the fractions 0.1 and 0.5 give (10, 12) in the button and (160, 168) in the sheet at
        // scale 1.0.
        return getLocalPoint (&c, Point<int> ((int) ((float) c.getWidth() * fx), (int) ((float) c.getHeight() * fy)));
    }

    const float scale;
    LookAndFeelContextMenu contextMenu;
    LookAndFeelOverlay overlay;
    LfTextEditor textEditor;
    LfBubbleTextEditor bubble;
    LookAndFeelOverlayCheckbox checkbox;
    LookAndFeelOverlaySymbol overlaySymbol;
    LookAndFeelOverlayButton overlayButton;
    LookAndFeelBigLabel bigLabel;
    LookAndFeelToolbar toolbar;
    LookAndFeelToolbarSymbol toolbarSymbol;
    LookAndFeelToolbarAB toolbarAB;
    LookAndFeelToolbarBA toolbarBA;
    // Declared after the skins, so the rows are destroyed first and can still detach from them.
    std::vector<std::unique_ptr<SampleRow>> rows;
};
} // namespace

TEST (SkinSheet, EverySkinDrawsItsSampleControlsAtBothScales)
{
    if (! gravlow::test::hasDisplay())
        GTEST_SKIP() << "no display";

    // As in the editor, the overlay skin is the process default while the sheet is drawn.
    LookAndFeelOverlay defaultSkin;
    LookAndFeel::setDefaultLookAndFeel (&defaultSkin);

    for (float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        Sheet sheet (scale);
        sheet.addToDesktop (0);
        sheet.setVisible (true);
        EXPECT_TRUE (gravlow::test::deliverPostedMessages());

        // The components paint into an image here, so windows that cover the sheet on the screen
        // do not matter. The factor stays at 1.0 because the layout is already scaled.
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 1.0f);
        const auto name = "skins_sheet_" + String (scale, 2) + ".png";
        // A fatal failure inside the helper would only end the helper; this wrapper makes it end
        // the test too.
        ASSERT_NO_FATAL_FAILURE (gravlow::test::saveArtefact (image, name));
        EXPECT_GT (gravlow::test::getArtefactFolder().getChildFile (name).getSize(), 1000);

        // Rows: 0 context menu, 1 overlay, 8 toolbar, 10 A/B, 11 B/A.
        const auto pixel = [&] (Point<int> p) { return image.getPixelAt (p.x, p.y); };

        // The overlay's button body is light grey, the toolbar's dark.
        EXPECT_GT (pixel (sheet.at (sheet.rows[1]->button, 0.1f, 0.5f)).getRed(), 0xd0);
        EXPECT_LT (pixel (sheet.at (sheet.rows[8]->button, 0.1f, 0.5f)).getRed(), 0x60);

        // The context menu's highlighted item fills with 0xffe0e0e0 near its right end.
        const auto menuPoint =
            sheet.at (sheet.rows[0]->menu, 0.95f, 0.0f) + Point<int> (0, (int) (22.0f * scale * 1.5f));
        EXPECT_EQ (pixel (menuPoint).getARGB(), 0xffe0e0e0u);

        // The overlay's ticked tick box has its black dot (8.5, 11.5) x scale-ish from the toggle's corner.
        const auto& tick = sheet.rows[1]->tickOn;
        // The row's place in the sheet plus the toggle's place in the row gives sheet coordinates.
        // The offset is cut to whole pixels: (8, 11) at scale 1.0 and (12, 15) at 1.5.
        const auto dot = sheet.rows[1]->getPosition() + tick.getPosition()
                         + Point<float> (15.0f * scale / 2.0f + 1.0f, 15.0f * scale / 2.0f + 4.0f).toInt();
        EXPECT_LT (pixel (dot).getRed(), 0x40);

        // The overlay title bar is near white at the top, with the dark close cross at its right.
        const auto& title = sheet.rows[1]->title;
        EXPECT_GT (pixel (sheet.at (title, 0.5f, 0.05f)).getRed(), 0xf0);
        // The close button has to be the only child, because it is fetched by index next.
        ASSERT_EQ (title.getNumChildComponents(), 1);
        const auto* close = title.getChildComponent (0);
        EXPECT_LT (pixel (sheet.at (*close, 0.5f, 0.5f)).getRed(), 0x40);

        // A/B: the left half of the A/B button is brighter than the right, and the other way for B/A.
        const auto brightness = [&] (size_t row, float fx) {
            // Takes the brightest red value in the half of the toggle that starts at fx, not an
            // average, so a few bright pixels count however much dark background surrounds them.
            // At a width of 110 the halves are columns 0 to 54 and 55 to 109.
            int best = 0;
            const auto& button = sheet.rows[row]->tickOn;
            const auto origin = sheet.rows[row]->getPosition() + button.getPosition();
            for (int y = 0; y < button.getHeight(); ++y)
                for (int x = (int) ((float) button.getWidth() * fx);
                     x < (int) ((float) button.getWidth() * (fx + 0.5f)); ++x)
                    best = jmax (best, (int) image.getPixelAt (origin.x + x, origin.y + y).getRed());
            return best;
        };
        // The margin of 0x30, 48 of 255 steps, keeps small differences in edge smoothing from
        // deciding the result.
        EXPECT_GT (brightness (10, 0.0f), brightness (10, 0.5f) + 0x30);
        EXPECT_GT (brightness (11, 0.5f), brightness (11, 0.0f) + 0x30);

        sheet.removeFromDesktop();
    }

    LookAndFeel::setDefaultLookAndFeel (nullptr);
}
