/*
 * Pins the pixel layout of the overlay panel, the dialogs and the banner at scales 1, 1.25 and
 * 1.5, and checks that the scale reaches the look-and-feels. The expected values stand in tables
 * with one row per scale; a test builds the object, calls setScale and reads the bounds back. The
 * dialogs share one loop: dialogCases supplies functions that make a dialog and reach the controls
 * of its concrete type. Further tests cover repeated and changing scales, presses inside an
 * overlay and the banner's background colour.
 */
#include <gtest/gtest.h>

#include "overlays/InfoBanner.h"
#include "overlays/PresetDialogs.h"
#include "support/MessagePump.h"
#include "support/TestProcessor.h"

#include <functional>
#include <memory>

using namespace gravlow::test;
using R = juce::Rectangle<int>;

namespace
{
const float scales[] = { 1.0f, 1.25f, 1.5f };

/** Counts layouts and repaints of the overlay base. */
class CountingOverlay : public WindowOverlay
{
public:
    CountingOverlay() : WindowOverlay ("COUNT") {}
    void resized() override
    {
        // The base still does its own layout, so counting does not change the behaviour under
        // test.
        ++layouts;
        WindowOverlay::resized();
    }
    int layouts = 0;
};
} // namespace

TEST (OverlayGeometry, PanelGeometryFollowsTheScaleTruncated)
{
    struct Row
    {
        float scale;
        int width, height, edge, padding, contentWidth, contentHeight;
    };
    // The content is the panel less the padding on both sides: at 1.25 that is 525 - 2 * 18 = 489
    // wide and 250 - 2 * 18 = 214 high. Halves come out as the next whole pixel here, with a
    // padding of 14 * 1.25 = 17.5 giving 18 and an edge of 2.5 giving 3.
    const Row rows[] = {
        { 1.0f, 420, 200, 2, 14, 392, 172 },
        { 1.25f, 525, 250, 3, 18, 489, 214 },
        { 1.5f, 630, 300, 3, 21, 588, 258 },
    };

    for (const auto& row : rows)
    {
        WindowOverlay overlay ("PANEL");
        overlay.setScale (row.scale);
        EXPECT_EQ (overlay.panelWidth, row.width) << row.scale;
        EXPECT_EQ (overlay.panelHeight, row.height) << row.scale;
        EXPECT_EQ (overlay.panelEdge, row.edge) << row.scale;
        EXPECT_EQ (overlay.padding, row.padding) << row.scale;
        EXPECT_EQ (overlay.contentWidth, row.contentWidth) << row.scale;
        EXPECT_EQ (overlay.contentHeight, row.contentHeight) << row.scale;
        EXPECT_EQ (overlay.contentOrigin, juce::Point<int> (row.padding, 0)) << row.scale;
        EXPECT_EQ (overlay.panelInset, juce::Point<int> (0, 0)) << row.scale;
    }
}

TEST (OverlayGeometry, TheSameScaleAgainLaysNothingOutButStillReachesTheLookAndFeels)
{
    CountingOverlay overlay;
    overlay.setScale (1.25f);
    EXPECT_EQ (overlay.layouts, 1);

    // Both scales are put out of step by hand, so 1.25 can only return if the second call passes
    // the scale on before or despite skipping the layout.
    overlay.overlayButtonLookAndFeel.scale = 3.0f;
    overlay.overlaySymbolLookAndFeel.scale = 3.0f;
    overlay.setScale (1.25f);
    EXPECT_EQ (overlay.layouts, 1) << "no layout for an unchanged scale";
    EXPECT_EQ (overlay.overlayButtonLookAndFeel.scale, 1.25f);
    EXPECT_EQ (overlay.overlaySymbolLookAndFeel.scale, 1.25f);
}

TEST (OverlayGeometry, APressInsideAnOverlayNeverClosesIt)
{
    WindowOverlay overlay ("PANEL");
    overlay.setBounds (0, 0, 300, 100);
    bool closed = false;
    struct Listener : juce::ChangeListener
    {
        bool& flag;
        explicit Listener (bool& f) : flag (f) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { flag = true; }
    } listener (closed);
    overlay.addChangeListener (&listener);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The top left corner, the centre, and a point just past the last pixel, as the overlay covers
    // x 0 to 299 and y 0 to 99.
    for (auto point : { juce::Point<float> (0, 0), juce::Point<float> (150, 50), juce::Point<float> (300, 100) })
    {
        const auto now = juce::Time::getCurrentTime();
        overlay.mouseDown (juce::MouseEvent (source, point, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f,
                                             0.0f, 0.0f, &overlay, &overlay, now, point, now, 1, false));
    }
    // A change message is delivered later from the message queue, so its absence means something
    // only after the queue has had time to run.
    gravlow::test::pumpMessages (100);
    EXPECT_FALSE (closed);
    // The listener is declared after the overlay and so is destroyed first; the overlay must not
    // keep a pointer to it.
    overlay.removeChangeListener (&listener);
}

//==============================================================================
namespace
{
// The expected layout of one dialog at one scale. Buttons are placed from the right edge, with the
// gaps scaled and rounded on their own: in a name dialog at 1.25 the confirm button starts at 450
// - 18 - 150 = 282 and cancel at 282 - 3 - 100 = 179. Multiplying the x of the unscaled row can
// therefore miss by a pixel: 144 * 1.25 is 180.
struct DialogGeometry
{
    float scale;
    R bounds;
    R confirm;   // the confirm (or "Ok") button
    R cancel;    // empty for the one-button dialog
    R nameField; // empty for dialogs without one
};

// Describes one dialog class to the shared loop, which sees just a WindowOverlay.
struct DialogCase
{
    const char* name;
    // Gets both pointers, of which a dialog takes the one it needs or none. A new dialog is made
    // on each call and belongs to the caller.
    std::function<std::unique_ptr<WindowOverlay> (StateManager*, MorveltLabsAudioProcessor*)> make;
    // Must return a button for true; null for false means that the dialog has no cancel button.
    std::function<juce::Button*(WindowOverlay&, bool confirm)> button;
    // Left empty for a dialog without a name field, so it has to be tested before it is called.
    std::function<juce::TextEditor*(WindowOverlay&)> field;
    // False where overlayLookAndFeel stays at scale 1 whatever setScale is given.
    bool lookAndFeelFollowsScale;
    std::vector<DialogGeometry> rows;
};

// Fits dialogs with members named confirmButton and cancelButton. The cast is unchecked, so Dialog
// must be the very type that make creates in the same case.
template <typename Dialog>
juce::Button* confirmOrCancel (WindowOverlay& o, bool confirm)
{
    auto& d = static_cast<Dialog&> (o);
    // Both sides are cast to juce::Button* to give the conditional one type, even where the two
    // members are of different button classes.
    return confirm ? static_cast<juce::Button*> (&d.confirmButton) : static_cast<juce::Button*> (&d.cancelButton);
}

// Name dialogs: 360 x 140 units, the field at the right, confirm and cancel at the bottom right.
const std::vector<DialogGeometry> nameDialogRows = {
    { 1.0f, R (0, 0, 360, 140), R (226, 102, 120, 26), R (144, 102, 80, 26), R (114, 66, 230, 20) },
    { 1.25f, R (0, 0, 450, 175), R (282, 128, 150, 33), R (179, 128, 100, 33), R (142, 83, 288, 25) },
    { 1.5f, R (0, 0, 540, 210), R (339, 152, 180, 39), R (216, 152, 120, 39), R (171, 99, 345, 30) },
};

const std::vector<DialogCase>& dialogCases()
{
    // Built on the first call and shared by later ones. To cover another dialog, add an entry
    // here; the loop that reads the table needs no change.
    static const std::vector<DialogCase> cases = {
        { "add user preset",
          [] (StateManager* sm, MorveltLabsAudioProcessor*) {
              return std::make_unique<AddUserPresetOverlay> ("CREATE USER PRESET", sm);
          },
          confirmOrCancel<AddUserPresetOverlay>,
          [] (WindowOverlay& o) -> juce::TextEditor* { return &static_cast<AddUserPresetOverlay&> (o).nameEditor; },
          true, nameDialogRows },
        { "overwrite user preset",
          [] (StateManager* sm, MorveltLabsAudioProcessor*) {
              return std::make_unique<OverwriteUserPresetOverlay> (sm);
          },
          confirmOrCancel<OverwriteUserPresetOverlay>,
          [] (WindowOverlay& o) -> juce::TextEditor* {
              return &static_cast<OverwriteUserPresetOverlay&> (o).nameEditor;
          },
          true, nameDialogRows },
        { "rename instance",
          [] (StateManager*, MorveltLabsAudioProcessor* p) { return std::make_unique<EditInstanceNameOverlay> (p); },
          confirmOrCancel<EditInstanceNameOverlay>,
          [] (WindowOverlay& o) -> juce::TextEditor* { return &static_cast<EditInstanceNameOverlay&> (o).nameEditor; },
          true, nameDialogRows },
        { "delete user preset",
          [] (StateManager* sm, MorveltLabsAudioProcessor*) { return std::make_unique<DeleteUserPresetOverlay> (sm); },
          confirmOrCancel<DeleteUserPresetOverlay>,
          nullptr,
          false,
          { { 1.0f, R (0, 0, 320, 110), R (201, 73, 110, 26), R (119, 73, 80, 26), {} },
            { 1.25f, R (0, 0, 400, 138), R (251, 91, 138, 33), R (148, 91, 100, 33), {} },
            { 1.5f, R (0, 0, 480, 165), R (301, 109, 165, 39), R (178, 109, 120, 39), {} } } },
        { "overwrite default preset",
          [] (StateManager*, MorveltLabsAudioProcessor*) { return std::make_unique<OverwriteDefaultPresetOverlay>(); },
          confirmOrCancel<OverwriteDefaultPresetOverlay>,
          nullptr,
          true,
          { { 1.0f, R (0, 0, 330, 140), R (196, 102, 120, 26), R (114, 102, 80, 26), {} },
            { 1.25f, R (0, 0, 413, 175), R (245, 128, 150, 33), R (142, 128, 100, 33), {} },
            { 1.5f, R (0, 0, 495, 210), R (294, 152, 180, 39), R (171, 152, 120, 39), {} } } },
        { "revert default preset",
          [] (StateManager*, MorveltLabsAudioProcessor*) { return std::make_unique<RevertDefaultPresetOverlay>(); },
          confirmOrCancel<RevertDefaultPresetOverlay>,
          nullptr,
          true,
          { { 1.0f, R (0, 0, 360, 140), R (241, 103, 110, 26), R (159, 103, 80, 26), {} },
            { 1.25f, R (0, 0, 450, 175), R (301, 128, 138, 33), R (198, 128, 100, 33), {} },
            { 1.5f, R (0, 0, 540, 210), R (361, 154, 165, 39), R (238, 154, 120, 39), {} } } },
        { "cannot create preset",
          [] (StateManager*, MorveltLabsAudioProcessor*) { return std::make_unique<CannotCreatePresetOverlay>(); },
          [] (WindowOverlay& o, bool confirm) -> juce::Button* {
              // Null for cancel makes the loop skip that comparison, so the empty cancel
              // rectangles in the rows below are not checked.
              return confirm ? &static_cast<CannotCreatePresetOverlay&> (o).okButton : nullptr;
          },
          nullptr,
          true,
          { { 1.0f, R (0, 0, 320, 110), R (226, 74, 80, 22), {}, {} },
            { 1.25f, R (0, 0, 400, 138), R (282, 92, 100, 28), {}, {} },
            { 1.5f, R (0, 0, 480, 165), R (339, 111, 120, 33), {}, {} } } },
    };
    return cases;
}
} // namespace

TEST (OverlayGeometry, DialogSizesAndControlPositionsAtEveryScale)
{
    // Declared before the loops so that it outlives the dialogs, which are given pointers to it
    // and its stateManager.
    TestProcessor processor;
    for (const auto& c : dialogCases())
    {
        for (const auto& row : c.rows)
        {
            // A fresh dialog for each row keeps one scale from influencing the next; changing the
            // scale of a living dialog has its own test.
            auto dialog = c.make (&processor.stateManager, &processor);
            dialog->setScale (row.scale);
            const auto where = juce::String (c.name) + " at " + juce::String (row.scale);

            EXPECT_EQ (dialog->getBounds(), row.bounds) << where;
            EXPECT_EQ (c.button (*dialog, true)->getBounds(), row.confirm) << where;
            if (auto* cancel = c.button (*dialog, false))
                EXPECT_EQ (cancel->getBounds(), row.cancel) << where;
            if (c.field)
                EXPECT_EQ (c.field (*dialog)->getBounds(), row.nameField) << where;

            // For the delete dialog at 1.25 this expects 1.0 here and 1.25 in
            // overlayButtonLookAndFeel, so the two are compared separately.
            const float expectedScale = c.lookAndFeelFollowsScale ? row.scale : 1.0f;
            EXPECT_EQ (dialog->overlayLookAndFeel.scale, expectedScale) << where;
            EXPECT_EQ (dialog->overlayButtonLookAndFeel.scale, row.scale) << where;
            // Compares addresses: the confirm button has to draw with this dialog's own
            // overlayLookAndFeel, not merely with one of equal scale.
            EXPECT_EQ (&c.button (*dialog, true)->getLookAndFeel(), &dialog->overlayLookAndFeel) << where;
        }
    }
}

TEST (OverlayGeometry, ScalingAShownDialogMovesItsControlsAndKeepsItsPosition)
{
    TestProcessor processor;
    AddUserPresetOverlay dialog ("CREATE USER PRESET", &processor.stateManager);
    dialog.setTopLeftPosition (7, 9);
    // The scale goes down and up again to show that sizes are derived from the unscaled units each
    // time. If each scale were applied on top of the last, the confirm button would end 120 * 1.5
    // * 1.25 = 225 wide instead of 150.
    for (float s : { 1.5f, 1.0f, 1.25f })
    {
        dialog.setScale (s);
        EXPECT_EQ (dialog.getPosition(), juce::Point<int> (7, 9)) << s;
    }
    // The same rectangle as in the 1.25 row of the name dialogs, now reached by way of two other
    // scales.
    EXPECT_EQ (dialog.confirmButton.getBounds(), R (282, 128, 150, 33));
    // Font heights are not rounded to whole pixels: 14 * 1.25 stays 17.5.
    EXPECT_EQ (dialog.nameEditor.getFont().getHeight(), 14.0f * 1.25f);
}

//==============================================================================
TEST (BannerGeometry, TextAreaAndCloseButtonAtEveryScale)
{
    struct Row
    {
        float scale;
        R banner, text, close;
    };
    // The text area keeps its corner at (6, 3) while its size scales with the fraction dropped: 22
    // * 1.25 = 27.5 gives 27. The close button keeps equal gaps to the top and right edges,
    // growing from 3 to 4 to 5: at 1.25 its x is 750 - 25 - 4 = 721.
    const Row rows[] = {
        { 1.0f, R (0, 0, 600, 28), R (6, 3, 560, 22), R (577, 3, 20, 22) },
        { 1.25f, R (0, 0, 750, 35), R (6, 3, 700, 27), R (721, 4, 25, 27) },
        { 1.5f, R (0, 0, 900, 42), R (6, 3, 840, 33), R (865, 5, 30, 33) },
    };

    for (const auto& row : rows)
    {
        InfoBanner banner (juce::Colour (0xff336699u), "Notice", {}, 0);
        banner.setBounds (row.banner);
        banner.setScale (row.scale);
        // The bounds were set before the scale, so the layout is run once more to make sure that
        // what is read below reflects both.
        banner.resized();
        EXPECT_EQ (banner.getTextArea(), row.text) << row.scale;
        EXPECT_EQ (banner.closeButton.getBounds(), row.close) << row.scale;
        EXPECT_EQ (banner.symbolLookAndFeel.scale, row.scale) << row.scale;
    }
}

TEST (BannerGeometry, BackgroundMovesTwoThirdsTowardWhiteInSinglePrecision)
{
    struct Row
    {
        // Both are ARGB values with alpha in the top byte.
        juce::uint32 configured, drawn;
    };
    // A colour channel c becomes 255 - (255 - c) / 3 with the fraction dropped: 0x80 is 128, and
    // 255 - 42.33 = 212.67 gives 212, which is 0xd4. The last row steps through the fractions: 1
    // gives 170.33 and 2 gives 170.67, both drawn as 0xaa, while 3 gives exactly 171, 0xab.
    const Row rows[] = {
        { 0xff000000u, 0xffaaaaaau },                               // 255 - 85 is exactly 170 in single precision
        { 0xffffffffu, 0xffffffffu }, { 0x80000000u, 0x80aaaaaau }, // alpha stays
        { 0xffcdff80u, 0xffeeffd4u },                               // the latency notice's green-yellow
        { 0xff9acd32u, 0xffddeebau },                               // the update notice's green
        { 0x00010203u, 0x00aaaaabu },
    };
    for (const auto& row : rows)
        EXPECT_EQ (InfoBanner::getBackgroundColour (juce::Colour (row.configured)).getARGB(), row.drawn)
            << std::hex << row.configured;
}
