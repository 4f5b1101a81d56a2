/*
 * Runs the settings window: a column of tabs selects which one of the pages sits in pageHolder,
 * and a marker shows on the "Updates" tab. The pages reach the window through the reference they
 * are built with: they send the editor messages and open reports or confirmations by it. Boxes are
 * modal but do not block; their answers come through callbacks. The last page chosen is static, so
 * a newly built window opens on it.
 */
#include "overlays/SettingsOverlay.h"

#include "framework/MorveltLabsAudioProcessor.h"
#include "framework/UpdateCheck.h"

namespace
{
// There is no default case, so a compiler that checks switches can point out an icon added without
// one; none leaves the switch for the final return.
juce::MessageBoxIconType toIconType (LocalDataReport::Icon icon)
{
    switch (icon)
    {
        // clang-format off
        case LocalDataReport::Icon::information: return juce::MessageBoxIconType::InfoIcon;
        case LocalDataReport::Icon::warning:     return juce::MessageBoxIconType::WarningIcon;
        case LocalDataReport::Icon::none:        break;
    }
    // clang-format on
    return juce::MessageBoxIconType::NoIcon;
}

/** The button of a box with that text, among the box's children. */
juce::TextButton* findBoxButton (juce::AlertWindow& box, const juce::String& text)
{
    // The first match wins, so the buttons of one box need different texts to be told apart.
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

// The position in this list is the page index, which also selects the tab and the entry in pages,
// so all of them have to keep the same order.
const juce::String SettingsOverlay::pageNames[SettingsOverlay::numPages] = { "Sliders",    "Graphics",   "Processing",
                                                                             "AAX Config", "Local Data", "Updates",
                                                                             "Help",       "About" };

// Shared by all windows that run from the same loaded binary, and back at the first page when that
// is loaded anew.
int SettingsOverlay::lastPage = 0;

//==============================================================================
SettingsOverlay::SettingsOverlay (const juce::String& titleToUse, int wrapperTypeToUse, StateManager* stateManagerToUse,
                                  const juce::File& makerFolder,
                                  std::unique_ptr<AdministratorRunner> administratorRunner)
    : SettingsOverlay (titleToUse, wrapperTypeToUse, stateManagerToUse, makerFolder,
                       std::make_unique<SettingsFolderAccess> (makerFolder, MorveltLabsAudioProcessor::productName,
                                                               std::move (administratorRunner)))
{}

// Both constructors end up here. The pages receive *this while the window is still being built, so
// their constructors may keep the reference but must not call the window through it. A null
// folderAccessToUse is replaced by a default one.
SettingsOverlay::SettingsOverlay (const juce::String& titleToUse, int wrapperTypeToUse, StateManager* stateManagerToUse,
                                  const juce::File& makerFolder,
                                  std::unique_ptr<SettingsFolderAccess> folderAccessToUse)
    : WindowOverlay (titleToUse),
      wrapperType (wrapperTypeToUse),
      stateManager (stateManagerToUse),
      localData (*this, pageLookAndFeels, makerFolder),
      folderAccess (folderAccessToUse != nullptr
                        ? std::move (folderAccessToUse)
                        : std::make_unique<SettingsFolderAccess> (makerFolder, MorveltLabsAudioProcessor::productName))
{
    for (int k = 0; k < numPages; ++k)
    {
        auto& tab = tabButtons[k];
        tab.setLookAndFeel (&overlayButtonLookAndFeel);
        tab.setMouseClickGrabsKeyboardFocus (false); // the focus mark only after Tab
        tab.setButtonText (pageNames[k]);
        tab.setRepaintsOnMouseActivity (true);
        tab.addListener (this);
        addAndMakeVisible (tab);
    }
    tabButtons[0].setToggleState (true, juce::dontSendNotification);

    addChildComponent (updateMarker);
    // The marker lies over the tab, so clicks have to pass through it to reach the button.
    updateMarker.setInterceptsMouseClicks (false, false);
    refreshUpdateMarker();

    addAndMakeVisible (pageHolder);

    // The size change runs resized(), which gives every page its bounds; this comes after the
    // children are added, and selectPage() then shows a page that is already laid out.
    setSize (units (460.0f), units (360.0f));
    selectPage (lastPage);
}

SettingsOverlay::~SettingsOverlay() = default;

//==============================================================================
void SettingsOverlay::setScale (float s)
{
    WindowOverlay::setScale (s);

    // Done before setBounds(), whose layout and repaint draw on these look-and-feels.
    for (auto* lookAndFeel : std::initializer_list<juce::ScalableLookAndFeel*> {
             &checkboxLookAndFeel, &bigLabelLookAndFeel, &overlayLookAndFeel, &symbolLookAndFeel })
        lookAndFeel->scale = s;

    // setBounds() runs resized() only if the size in pixels changes.
    setBounds (getX(), getY(), units (460.0f), units (360.0f));
    repaint();
}

void SettingsOverlay::resized()
{
    WindowOverlay::resized();

    // The tab column; the AAX tab has no place in it.
    int row = 0;
    const int tabX = units (15.0f), tabTop = units (15.0f), tabStep = units (23.0f);
    int updatesTabY = 0;
    for (int k = 0; k < numPages; ++k)
    {
        if (k == aaxConfigPage)
        {
            // Empty bounds keep the tab from being drawn or clicked, and as row is not advanced
            // the next tab moves up into its place.
            tabButtons[k].setBounds ({});
            continue;
        }
        const int y = tabTop + row++ * tabStep;
        tabButtons[k].setBounds (tabX, y, units (100.0f), units (22.0f));
        if (k == updatesPage)
            updatesTabY = y;
    }

    // At scale 1 "Updates" is the fifth placed tab, at y = 15 + 4 x 23 = 107 and 22 high; the
    // marker takes 113 to 123, which centres it vertically.
    updateMarker.setBounds (units (66.0f), updatesTabY + units (6.0f), units (10.0f), units (10.0f));

    // Every page fills the page area, shown or not, and lays itself out when its size changes.
    pageHolder.setBounds (units (120.0f), units (15.0f), getWidth() - units (135.0f), getHeight() - units (20.0f));
    for (auto* page : pages)
        page->setBounds (pageHolder.getLocalBounds());

    // The constructor's layout does not pass through setScale(), so the look-and-feel of the boxes
    // gets its scale here as well.
    overlayLookAndFeel.scale = scale;
}

juce::Font SettingsOverlay::getTextBlockFont() const
{
    return FontStore::getRegularFont (14.0f * scale);
}

//==============================================================================
void SettingsOverlay::selectPage (int index)
{
    // An index such as -1 or numPages falls back to the first page, which keeps the array accesses
    // below in range.
    if (! juce::isPositiveAndBelow (index, (int) numPages))
        index = 0;

    for (int k = 0; k < numPages; ++k)
        tabButtons[k].setToggleState (k == index, juce::dontSendNotification);

    // Removing a child does not delete it, so a hidden page keeps its state and still gets its
    // bounds from resized(). Counting down keeps the remaining indices valid.
    for (int i = pageHolder.getNumChildComponents(); --i >= 0;)
        pageHolder.removeChildComponent (i);

    pageHolder.addAndMakeVisible (*pages[(size_t) index]);
    currentPage = index;
    lastPage = index;
}

void SettingsOverlay::buttonClicked (juce::Button* button)
{
    for (int k = 0; k < numPages; ++k)
        if (button == &tabButtons[k])
            selectPage (k);
}

void SettingsOverlay::tellEditor (const juce::String& message)
{
    // The broadcaster posts the message, so the editor receives it after the click has been
    // handled.
    sendActionMessage (message);
}

void SettingsOverlay::asyncUrlTextLoaded (AsyncUrl*, const juce::String&)
{
    // The marker follows the stored check, not the loaded text, so a new version shows here only
    // if it has been stored by now.
    refreshUpdateMarker();
}

void SettingsOverlay::asyncUrlFailed (AsyncUrl*, const juce::String&)
{
    refreshUpdateMarker();
}

//==============================================================================
void SettingsOverlay::setUpdateStatus (const juce::String& errorText)
{
    // The status is described from stored values, so without a state manager the page keeps the
    // text it has.
    if (stateManager == nullptr)
        return;

    updates.showStatus (UpdateCheck::describeStatus (errorText, *stateManager, UpdateCheck::getNowMs()));
    refreshUpdateMarker();
}

void SettingsOverlay::refreshUpdateMarker()
{
    // The null test comes first and short-circuits, so a window without a state manager simply
    // hides the marker.
    const bool available =
        stateManager != nullptr
        && UpdateCheck::compareWithRunningVersion (UpdateCheck::readStoredCheck (*stateManager).version)
               .updateAvailable;
    updateMarker.setVisible (available);
}

void SettingsOverlay::setPackageFileChooser (std::unique_ptr<PackageFileChooser> chooser)
{
    localData.setPackageFileChooser (std::move (chooser));
}

//==============================================================================
void SettingsOverlay::showMessage (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed)
{
    showReport (report, std::move (onClosed));
}

void SettingsOverlay::showReport (const LocalDataReport& report, std::function<void (bool confirmed)> onClosed)
{
    auto* associated = report.overSettingsWindow ? this : nullptr;
    // No buttons are requested (count 0) because they are added below with their own results and
    // keys.
    auto* box = overlayLookAndFeel.createAlertWindow (report.title, report.message, {}, {}, {},
                                                      toIconType (report.icon), 0, associated);
    box->setLookAndFeel (&overlayLookAndFeel);
    box->addButton (report.buttonText.isEmpty() ? juce::String ("OK") : report.buttonText, 1,
                    juce::KeyPress (juce::KeyPress::returnKey));

    // The button gives 1; a box closed in another way, such as by Escape, gives 0 and reports
    // false. Callers that need no answer pass an empty function.
    showBox (box, [onClosed = std::move (onClosed)] (int result) {
        if (onClosed)
            onClosed (result == 1);
    });
}

void SettingsOverlay::showConfirmation (const LocalDataConfirmation& confirmation,
                                        std::function<void (bool confirmed)> onAnswer)
{
    auto* box = overlayLookAndFeel.createAlertWindow (confirmation.title, confirmation.message, {}, {}, {},
                                                      juce::MessageBoxIconType::QuestionIcon, 0, this);
    box->setLookAndFeel (&overlayLookAndFeel);
    // Only this button yields 1, so every other way of closing the box counts as a refusal.
    box->addButton (confirmation.confirmButton, 1);
    box->addButton (confirmation.cancelButton, 0, juce::KeyPress (juce::KeyPress::returnKey),
                    juce::KeyPress (juce::KeyPress::escapeKey));

    // Neither a key nor the focus may confirm: the confirm button takes no focus and has no
    // shortcut, so Return (and the space bar) reach Cancel.
    auto* confirm = findBoxButton (*box, confirmation.confirmButton);
    auto* cancel = findBoxButton (*box, confirmation.cancelButton);
    if (confirm != nullptr)
        confirm->setWantsKeyboardFocus (false);

    showBox (box, [onAnswer = std::move (onAnswer)] (int result) {
        if (onAnswer)
            onAnswer (result == 1);
    });

    // A component can take the focus only while it is showing, so this has to wait until showBox()
    // has opened the box.
    if (cancel != nullptr)
        cancel->grabKeyboardFocus();
}

void SettingsOverlay::showBox (juce::AlertWindow* box, std::function<void (int result)> onResult)
{
    // openBoxes owns the box, which is why enterModalState() is told (last argument) not to delete
    // it; boxes still open go away with the window.
    openBoxes.add (box);

    juce::Component::SafePointer<SettingsOverlay> self (this);
    box->enterModalState (
        true, juce::ModalCallbackFunction::create ([self, box, onResult = std::move (onResult)] (int result) {
            // A box closed with its window answers nobody.
            if (self == nullptr)
                return;
            // Deletes the box before the answer is passed on, because onResult may open the next
            // box, as the two deletion questions do. Nothing uses the window after onResult, so
            // the callback may also close it.
            self->openBoxes.removeObject (box);
            if (onResult)
                onResult (result);
        }),
        false);
}
