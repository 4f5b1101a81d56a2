#include "overlays/KZRDialog.h"

KZRDialog::KZRDialog (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xffeeeeeeu), juce::DocumentWindow::closeButton, true)
{
    // The base put the window on the desktop with its own flags (a virtual call inside a base
    // constructor cannot reach ours): again with this window's flags, so it has no task-bar entry.
    juce::TopLevelWindow::addToDesktop();
    setResizable (false, false);
}

KZRDialog::~KZRDialog()
{
    juce::PopupMenu::dismissAllActiveMenus();
}

void KZRDialog::showOverlay (WindowOverlay* overlay, float uiScale, juce::Component* centreAround)
{
    jassert (overlay != nullptr);

    setScale (uiScale);
    overlay->setScale (uiScale);

    overlay->setBufferedToImage (true);
    setTitleBarTextCentred (false);
    setUsingNativeTitleBar (false);

    setContentOwned (overlay, true);

    setDropShadowEnabled (true);
    setOpaque (true);
    setAlwaysOnTop (true);

    // Placing the window needs a screen to place it on; without one (no display connection) it
    // stays where it is.
    const bool hasScreen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;

    if (hasScreen)
        centreWithSize (getWidth(), getHeight());
    setVisible (true);
    enterModalState (false, nullptr, false);

    if (hasScreen && centreAround != nullptr)
        centreAroundComponent (centreAround, getWidth(), getHeight());
}

void KZRDialog::setScale (float s)
{
    if (s == scale)
        return;

    scale = s;

    // The content keeps its size: the window grows or shrinks with its title bar.
    auto* content = getContentComponent();
    const int contentWidth = content != nullptr ? content->getWidth() : 0;
    const int contentHeight = content != nullptr ? content->getHeight() : 0;

    setTitleBarHeight ((int) (30.5f * s)); // lays the window out and repaints the title bar
    if (contentWidth > 0 && contentHeight > 0)
        setContentComponentSize (contentWidth, contentHeight);
}

void KZRDialog::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KZRDialog::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

WindowOverlay* KZRDialog::getOverlay() const
{
    return dynamic_cast<WindowOverlay*> (getContentComponent());
}

int KZRDialog::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void KZRDialog::closeButtonPressed()
{
    const juce::Component::SafePointer<KZRDialog> safeThis (this);

    int i = listeners.size();
    while (i > 0)
    {
        listeners.getUnchecked (i - 1)->dialogClosed (this);
        if (safeThis == nullptr || i < 2)
            return;

        --i;
        if (i > listeners.size())
        {
            // A callback removed listeners.
            i = listeners.size();
            if (i == 0)
                return;
        }
    }
}

bool KZRDialog::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return juce::DocumentWindow::keyPressed (key);

    auto* overlay = getOverlay();
    auto* cancel = overlay != nullptr ? overlay->getCancelButton() : nullptr;
    if (cancel != nullptr && cancel->isEnabled())
        cancel->triggerClick();
    else
        closeButtonPressed();
    return true;
}

void KZRDialog::focusGained (juce::Component::FocusChangeType)
{
    // Synchronously: the keys the window manager sends right after the focus are handled before
    // anything posted now would run, and would reach the window instead of the field.
    focusField();
}

void KZRDialog::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    // When the window comes to the front with one of its children already focused (a button the
    // framework focused as it showed the window), the window itself gains no focus: the field
    // takes it here instead, the first time the window is active.
    if (isActiveWindow() && ! fieldHasHadFocus)
        focusField();
}

void KZRDialog::focusField()
{
    if (auto* overlay = getOverlay())
        if (auto* field = overlay->getFieldToFocus(); field != nullptr && field->isShowing() && field->isEnabled())
        {
            field->grabKeyboardFocus();
            fieldHasHadFocus = fieldHasHadFocus || field->hasKeyboardFocus (true);
        }
}
