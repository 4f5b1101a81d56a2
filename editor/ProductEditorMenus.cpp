/*
 * Builds the product's context menu entries and carries out the chosen ones. Item ids tie the two
 * halves together: buildProductMenu assigns them, and menuItemChosen decodes them and passes what
 * it does not finish to the base editor. Parameter choices go through setParameterWithHistory,
 * while display choices are stored as "0" or "1" in the state manager. Ticks and enabled states
 * are read afresh at each build, so a command has no menu to update.
 */
#include "editor/KzrHighmereAudioProcessorEditor.h"

#include "engine/SlopeParameter.h"

#include <cmath>
#include <cstdlib>
#include <limits>

// The product's part of the context menu and its commands.

namespace
{
using P = KzrHighmereAudioProcessor;

/** The leading decimal integer of a setting's text; 0 when it is missing or not a number. */
int storedInteger (StateManager& sm, const juce::String& section, const juce::String& key)
{
    // Text stays empty if the call leaves it alone, and strtol reads that as 0. "12px" gives 12,
    // and 3000000000 is limited to 2147483647 where long is wider than int.
    juce::String text;
    sm.getSetting (section, key, {}, text);
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) std::numeric_limits<int>::min(), (long) std::numeric_limits<int>::max(), value);
}

/** Turns an on/off setting over ("1" when it read 0, else "0"); returns the new state. */
bool toggleSetting (StateManager& sm, const juce::String& section, const juce::String& key)
{
    // A missing or unreadable setting counts as off, so its first toggle turns it on; any non-zero
    // number counts as on.
    const bool on = storedInteger (sm, section, key) == 0;
    sm.setSetting (section, key, on ? "1" : "0");
    return on;
}
} // namespace

juce::PopupMenu KzrHighmereAudioProcessorEditor::buildProductMenu (const juce::PopupMenu& incoming)
{
    // Works on a copy: the caller's menu stays as it was, and its items come before the product's.
    juce::PopupMenu menu (incoming);
    auto& p = audioProcessor;
    auto& sm = *stateManager;

    menu.addItem (fixedLatencyMenuItem, "Fixed Latency (Click Free A/B-ing)", true,
                  p.getProductParameter (P::fixedLatency).getBoolValue());
    menu.addSeparator();

    auto& energy = p.getProductParameter (P::filterEnergyFactor);
    juce::PopupMenu energyMenu;
    // Listed from the highest value down. The id carries the value itself, so menuItemChosen gets
    // it back by subtracting the base.
    for (int v = energy.getIntMaximum(); v >= energy.getIntMinimum(); --v)
        energyMenu.addItem (energyFactorMenuItemBase + v, energy.getTextForValue (v) + "%", true,
                            v == energy.getIntValue());
    menu.addSubMenu ("Filtered Energy Factor", energyMenu, true);
    menu.addSeparator();

    const int smoothing = p.getProductParameter (P::analyzerSmoothing).getIntValue();
    juce::PopupMenu smoothingMenu;
    smoothingMenu.addItem (smoothingMenuItemBase + 0, "Raw", true, smoothing == 0);
    smoothingMenu.addItem (smoothingMenuItemBase + 1, "1/12 oct", true, smoothing == 1);
    smoothingMenu.addItem (smoothingMenuItemBase + 2, "1/3 oct", true, smoothing == 2);
    menu.addSubMenu ("Analyzer Smoothing", smoothingMenu, true);

    menu.addItem (slopeInDecibelsMenuItem, "Filter Slope in dB", true,
                  storedInteger (sm, "filterslope", "decibel") != 0);
    menu.addItem (fastAnimationsMenuItem, "Fast Animations", true, storedInteger (sm, "animations", "fast") != 0);
    menu.addItem (highContrastMenuItem, "High Contrast", true, storedInteger (sm, "highcontrast", "active") != 0);
    menu.addSeparator();

    menu.addSectionHeader ("Plugin Size");
    if (isFullscreen)
        menu.addItem (exitFullscreenMenuItem, "Exit Fullscreen");
    else
        menu.addItem (fullscreenMenuItem, "Fullscreen");
    // The three size commands are disabled in fullscreen, where the window's bounds are the
    // screen's and saving them would store the screen size as the default.
    menu.addItem (resetSizeMenuItem, "Reset Plugin Size To Default", ! isFullscreen);

    juce::PopupMenu defaultsMenu;
    defaultsMenu.addItem (saveDefaultSizeMenuItem, "Use This Plugin's Size As New Default", ! isFullscreen);
    // Also disabled while no usable default is stored, as there is then nothing to revert.
    defaultsMenu.addItem (revertDefaultSizeMenuItem, "Revert To Factory Settings",
                          ! isFullscreen && ! storedDefaultSizeIsNone());
    menu.addSubMenu ("Defaults", defaultsMenu, ! isFullscreen);
    menu.addSeparator();

    return menu;
}

void KzrHighmereAudioProcessorEditor::showContextMenu (const juce::MouseEvent& e, juce::PopupMenu& incoming)
{
    auto menu = buildProductMenu (incoming);
    // Set at each opening, since fullscreen may have changed since the last one, and before the
    // base takes over.
    scalingAllowed = ! isFullscreen;
    MorveltLabsEditor::showContextMenu (e, menu);
}

void KzrHighmereAudioProcessorEditor::menuItemChosen (int result, juce::Component* source)
{
    auto& p = audioProcessor;
    auto& sm = *stateManager;

    const auto setToValue = [&p] (int index, int value) {
        // The history call takes a normalised value, so the parameter's own integer has to be
        // converted first.
        p.setParameterWithHistory (index, p.getProductParameter (index).convertToNormalised (value));
    };

    auto& energy = p.getProductParameter (P::filterEnergyFactor);
    // The limits come from the parameter, as in the menu loop, so the two stay in step if its
    // range changes. This test runs first: an id shared with another command would be taken as an
    // energy factor.
    if (result >= energyFactorMenuItemBase + energy.getIntMinimum()
        && result <= energyFactorMenuItemBase + energy.getIntMaximum())
    {
        setToValue (P::filterEnergyFactor, result - energyFactorMenuItemBase);
        return;
    }
    // The 2 matches the three smoothing items in buildProductMenu; a further mode needs its item
    // there and a wider range here.
    if (result >= smoothingMenuItemBase && result <= smoothingMenuItemBase + 2)
    {
        setToValue (P::analyzerSmoothing, result - smoothingMenuItemBase);
        return;
    }

    switch (result)
    {
        case fixedLatencyMenuItem:
            // For an on/off parameter the normalised values are simply 0 and 1, so no conversion
            // is needed.
            p.setParameterWithHistory (P::fixedLatency,
                                       p.getProductParameter (P::fixedLatency).getBoolValue() ? 0.0f : 1.0f);
            return;

        case slopeInDecibelsMenuItem:
        {
            const bool decibels = toggleSetting (sm, "filterslope", "decibel");
            // The setting is already stored here; the parameter and slider must follow at once,
            // since nothing else in this command applies it to them.
            if (auto* slope = dynamic_cast<SlopeParameter*> (&p.getProductParameter (P::slope)))
            {
                slope->decibelMode = decibels;
                // The base's setSnapPoints takes one list as it is; the slope's own would read a
                // "percent|dB" pair.
                slope->Parameter::setSnapPoints (decibels ? slope->decibelSnapPercents : slope->percentSnapPoints);
                // The slope's value has not changed, only its unit, so the slider has to be told
                // to renew its text.
                slopeSlider.updateText();
            }
            break; // the base ignores it
        }

        case fastAnimationsMenuItem:
            toggleSetting (sm, "animations", "fast");
            return; // the display follows in its next frame

        case highContrastMenuItem: toggleSetting (sm, "highcontrast", "active"); return;

        case fullscreenMenuItem: enterFullscreen(); return;

        case exitFullscreenMenuItem: exitFullscreen(); return;

        case resetSizeMenuItem:
        {
            // The scale is reset first, so the default size is loaded and applied at scale 1.
            setScale (1.0f);
            const auto size = loadDefaultEditorSize();
            applyEditorSize (size.x, size.y);
            return;
        }

        case saveDefaultSizeMenuItem:
            // Stored in design units without the toolbar, the form storedDefaultSizeIsNone
            // compares with its minimums. At a scale of 1.5, a width of 1200 is stored as 800. The
            // toolbar comes off before the division because its height is not scaled.
            saveDefaultEditorSize ((int) std::lround (getWidth() / uiScale),
                                   (int) std::lround ((getHeight() - toolbarHeight) / uiScale));
            return;

        // Zeros lie below both minimums, so storedDefaultSizeIsNone then reports no default. The
        // open window keeps its size until it is reset.
        case revertDefaultSizeMenuItem: saveDefaultEditorSize (0, 0); return;

        default: break;
    }

    // Reached by the slope command and by ids not handled above, such as those of items the base
    // adds.
    MorveltLabsEditor::menuItemChosen (result, source);
}
