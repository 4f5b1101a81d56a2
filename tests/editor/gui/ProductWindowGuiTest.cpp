#include "EditorOnScreen.h"
#include "support/DesktopInput.h"
#include "support/PendingWindowEvents.h"

// The product editor's window as a user meets it: the context menu from a right click with its
// product commands, the corner dragged with the mouse, fullscreen from the menu and left again,
// and a host that closes the editor while it is fullscreen.

using namespace gravlow::test;

namespace
{
/** The product editor, recording the menu results it is handed. */
class MenuRecordingEditor : public KzrHighmereAudioProcessorEditor
{
public:
    using KzrHighmereAudioProcessorEditor::KzrHighmereAudioProcessorEditor;

    void menuItemChosen (int result, juce::Component* source) override
    {
        chosen.push_back (result);
        KzrHighmereAudioProcessorEditor::menuItemChosen (result, source);
    }

    std::vector<int> chosen;
};

/** A mouse event as the windowing layer delivers it: the process-wide button state is set first
    (a menu window watches that state between its timer ticks), then the event goes to the peer. */
void sendButtonEvent (juce::Component& topLevel, juce::Point<float> position, juce::ModifierKeys buttons)
{
    auto& mods = juce::ModifierKeys::currentModifiers;
    mods = mods.withoutMouseButtons().withFlags (buttons.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);
    sendMouseEvent (topLevel, position, buttons);
}

/** The product editor in a window of its own (or in a host's window) at a UI scale. */
struct ProductWindowScreen : ProductEditorOnScreen<MenuRecordingEditor>
{
    explicit ProductWindowScreen (float scale) : ProductEditorOnScreen (scale, true) {}

    ~ProductWindowScreen()
    {
        // The editor goes before the host's window that holds it.
        juce::PopupMenu::dismissAllActiveMenus();
        deliverPostedMessages();
        editor.reset();
        hostWindow.reset();
    }

    void showAlone()
    {
        showOnDesktop (*editor);
        waitForCurtain();
    }

    /** The start-up cover takes the mouse until the editor's first frames have lifted it. */
    void waitForCurtain()
    {
        pumpMessages (generousTimeoutMs, [this] { return editor->frameCount >= 6; });
        ASSERT_GE (editor->frameCount, 6);
    }

    /** The editor inside a host's window, as a plug-in window holds it. */
    void showInHostWindow()
    {
        hostWindow = std::make_unique<juce::Component>();
        hostWindow->setSize (editor->getWidth(), editor->getHeight());
        hostWindow->addAndMakeVisible (*editor);
        showOnDesktop (*hostWindow, { 60, 60 });
        waitForCurtain();
    }

    /** A right click on the plot, away from the controls; returns the menu window that opens. */
    juce::Component* openContextMenu()
    {
        auto& top = *editor->getTopLevelComponent();
        deliverPendingWindowEvents (top);
        // The last menu's window goes away asynchronously; until it has, it would be taken for the
        // new one.
        pumpMessages (generousTimeoutMs, [] { return findDesktopWindow ("menu") == nullptr; });
        // A menu closes itself while no window of the process has the focus.
        giveFocusTo (top);
        const auto at =
            top.getLocalPoint (editor.get(), juce::Point<int> (editor->scaled (300.0f), editor->scaled (150.0f)))
                .toFloat();
        return rightClickForMenu (top, at);
    }

    /** Waits until the window has kept its place on the screen for 200 ms (or has gone). */
    static void waitForSteadyScreenPosition (juce::Component::SafePointer<juce::Component>& window)
    {
        if (window == nullptr)
            return;
        auto last = window->getScreenPosition();
        auto steadySince = juce::Time::getMillisecondCounter();
        pumpMessages (generousTimeoutMs, [&] {
            if (window == nullptr)
                return true;
            const auto now = juce::Time::getMillisecondCounter();
            if (const auto position = window->getScreenPosition(); position != last)
            {
                last = position;
                steadySince = now;
            }
            return now - steadySince >= 200;
        });
    }

    /** Clicks the item with this id in the open menu, as a user does: the pointer onto it, a
        pause, the left button down and up (the menu watches the button between its timer
        ticks). Waits for the result to reach the editor. */
    void chooseItem (juce::Component& menu, int id)
    {
        // The menu's window holds one row per item of the menu it shows, in order.
        const auto shown = editor->buildContextMenu (editor->buildProductMenu ({}));
        int row = 0, found = -1;
        for (juce::PopupMenu::MenuItemIterator it (shown); it.next(); ++row)
            if (it.getItem().itemID == id && ! it.getItem().isSectionHeader)
                found = row;
        ASSERT_GE (found, 0) << "item " << id << " is not in the menu";

        editor->chosen.clear();
        auto* item = menu.getChildComponent (found);
        ASSERT_NE (item, nullptr);

        const auto at = menu.getLocalPoint (item, item->getLocalBounds().getCentre()).toFloat();
        // The menu may close itself between two events (its timer watches the button state),
        // so each event goes only to a menu window that is still there.
        juce::Component::SafePointer<juce::Component> window (&menu);
        const auto sendIfOpen = [&] (juce::ModifierKeys buttons) {
            if (window != nullptr)
                sendButtonEvent (*window, at, buttons);
        };
        // A menu window may still move into its place on the screen after it opened, and the menu
        // reads the pointer's screen position: once the window has kept its place for a while,
        // the pointer goes onto the item twice.
        waitForSteadyScreenPosition (window);
        sendIfOpen ({});
        pumpMessages (350);
        sendIfOpen ({});
        pumpMessages (150);
        sendIfOpen (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        pumpMessages (100);
        sendIfOpen ({});
        pumpMessages (generousTimeoutMs, [this] { return ! editor->chosen.empty(); });
        pumpMessages (100);
        ASSERT_EQ (editor->chosen, std::vector<int> { id });
    }

    std::unique_ptr<juce::Component> hostWindow;
};
} // namespace

TEST (ProductWindowGui, TheContextMenuAtEachScaleCarriesOutTheProductCommands)
{
    SKIP_WITHOUT_DISPLAY();
    for (float scale : { 1.0f, 1.5f })
    {
        ProductWindowScreen screen (scale);
        screen.showAlone();
        auto& e = *screen.editor;
        auto& p = *screen.processor;

        auto* menu = screen.openContextMenu();
        ASSERT_NE (menu, nullptr) << scale;
        const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
        saveArtefact (image, "product-context-menu-" + juce::String (scale, 2) + ".png");
        // A white menu with dark captions; the product's items and the base's make it tall.
        EXPECT_GE (image.getPixelAt (3, image.getHeight() / 2).getBrightness(), 0.95f) << scale;
        EXPECT_GE (menu->getHeight(), (int) (300.0f * scale)) << scale;

        screen.chooseItem (*menu, MenuRecordingEditor::fixedLatencyMenuItem);
        EXPECT_TRUE (p.getProductParameter (P::fixedLatency).getBoolValue()) << scale;

        const auto percentText = e.slopeSlider.getTextFromValue (e.slopeSlider.getValue());
        menu = screen.openContextMenu();
        ASSERT_NE (menu, nullptr);
        screen.chooseItem (*menu, MenuRecordingEditor::slopeInDecibelsMenuItem);
        juce::String decibel;
        p.stateManager.getSetting ("filterslope", "decibel", {}, decibel);
        EXPECT_EQ (decibel, "1");
        EXPECT_NE (e.slopeSlider.getTextFromValue (e.slopeSlider.getValue()), percentText);
        EXPECT_TRUE (e.slopeSlider.getTextFromValue (e.slopeSlider.getValue()).contains ("dB"));
    }
}

TEST (ProductWindowGui, DraggingTheCornerResizesTheWindowAndAReopenedEditorKeepsTheSize)
{
    SKIP_WITHOUT_DISPLAY();
    ProductWindowScreen screen (1.0f);
    screen.showAlone();
    auto& e = *screen.editor;

    const juce::Point<float> corner ((float) e.getWidth() - 4.0f, (float) e.getHeight() - 4.0f);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    sendMouseEvent (e, corner, {});
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor));
    sendMouseEvent (e, corner, left);
    for (int step = 1; step <= 10; ++step)
        sendMouseEvent (e, corner + juce::Point<float> (12.0f, 8.0f) * (float) step, left);
    sendMouseEvent (e, corner + juce::Point<float> (120.0f, 80.0f), {});
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        const auto knobArea = e.getLocalArea (&e.frequencySlider, e.frequencySlider.getLocalBounds());
        return e.getWidth() == 800 && e.getHeight() == 619
               && brightestIn (captureScreen (e.getScreenBounds()), knobArea) > 120;
    }));
    EXPECT_EQ (e.getWidth(), 800);
    EXPECT_EQ (e.getHeight(), 619);
    EXPECT_EQ (e.resizeHandle.getRight(), e.display.plot.getWidth());

    const auto shot = captureScreen (e.getScreenBounds());
    ASSERT_TRUE (shot.isValid());
    saveArtefact (shot, "product-window-resized.png");
    EXPECT_EQ (shot.getWidth(), 800);
    // The knobs moved with the larger window and are drawn there.
    const auto knob = e.getLocalArea (&e.frequencySlider, e.frequencySlider.getLocalBounds());
    EXPECT_GT (brightestIn (shot, knob), 120);

    // The bottom edge alone changes only the height.
    const juce::Point<float> bottom (300.0f, (float) e.getHeight() - 3.0f);
    sendMouseEvent (e, bottom, {});
    sendMouseEvent (e, bottom, left);
    sendMouseEvent (e, bottom.translated (0.0f, -60.0f), left);
    sendMouseEvent (e, bottom.translated (0.0f, -60.0f), {});
    EXPECT_EQ (e.getWidth(), 800);
    EXPECT_EQ (e.getHeight(), 559);

    // Closed and opened again: the same size.
    screen.editor.reset();
    EXPECT_TRUE (deliverPostedMessages());
    screen.editor = std::make_unique<MenuRecordingEditor> (*screen.processor);
    EXPECT_EQ (screen.editor->getWidth(), 800);
    EXPECT_EQ (screen.editor->getHeight(), 559);
}

TEST (ProductWindowGui, FullscreenFromTheMenuShowsItsOwnMenuAndIsLeftFromTheMenuOrWithEscape)
{
    SKIP_WITHOUT_DISPLAY();
    ProductWindowScreen screen (1.5f);
    screen.showInHostWindow();
    auto& e = *screen.editor;
    const auto before = e.getBounds();

    auto* menu = screen.openContextMenu();
    ASSERT_NE (menu, nullptr);
    screen.chooseItem (*menu, MenuRecordingEditor::fullscreenMenuItem);
    ASSERT_TRUE (e.isFullscreen);
    const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (e.getWidth(), main->totalArea.getWidth());
    EXPECT_EQ (e.getHeight(), main->totalArea.getHeight());
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), &e);
    EXPECT_TRUE (e.isAlwaysOnTop());

    // The menu in fullscreen: no scale section, the size items disabled.
    menu = screen.openContextMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (e.scalingAllowed);
    const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
    saveArtefact (image, "product-context-menu-fullscreen.png");
    EXPECT_GE (image.getPixelAt (3, image.getHeight() / 2).getBrightness(), 0.95f);
    screen.chooseItem (*menu, MenuRecordingEditor::exitFullscreenMenuItem);
    EXPECT_FALSE (e.isFullscreen);
    EXPECT_EQ (e.getParentComponent(), screen.hostWindow.get());
    EXPECT_EQ (e.getBounds(), before);
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);

    // The next menu has the scale section again; fullscreen once more, then Escape.
    menu = screen.openContextMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (e.scalingAllowed);
    screen.chooseItem (*menu, MenuRecordingEditor::fullscreenMenuItem);
    ASSERT_TRUE (e.isFullscreen);
    EXPECT_TRUE (pressKey (e, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (e.isFullscreen);
    EXPECT_EQ (e.getBounds(), before);
    EXPECT_FALSE (e.isAlwaysOnTop());
}

TEST (ProductWindowGui, TheHostClosesTheEditorWhileItIsFullscreen)
{
    SKIP_WITHOUT_DISPLAY();
    // The host deletes the editor first and then its window, or its window first.
    for (bool windowFirst : { false, true })
    {
        ProductWindowScreen screen (1.0f);
        screen.showInHostWindow();
        auto& e = *screen.editor;
        e.enterFullscreen();
        ASSERT_TRUE (e.isFullscreen);
        ASSERT_TRUE (waitUntilOnScreen (e));

        if (windowFirst)
        {
            screen.hostWindow.reset();
            pumpMessages (100);
            EXPECT_TRUE (e.isFullscreen);
        }
        screen.editor.reset();
        EXPECT_TRUE (deliverPostedMessages());
        screen.hostWindow.reset();
        EXPECT_TRUE (pumpMessagesUntil ([] { return juce::Desktop::getInstance().getKioskModeComponent() == nullptr; })
                     && deliverPostedMessages());

        EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr) << windowFirst;
        EXPECT_EQ (findDesktopWindow ("menu"), nullptr);
    }
}
