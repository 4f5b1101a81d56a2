#pragma once

#include "display/ScalableComponent.h"
#include "ui/FontStore.h"

/**
    The product logo in the bottom-left corner of the display: the maker's mark above the product
    name "GRAVLOW" and the maker name "MORVELT LABS", each text with a soft shadow.

    Buffered to an image and ignores the mouse; it repaints only when its owner changes its scale
    or size. Message thread (painted by the plot's context under the message manager lock).
*/
class Logo : public ScalableComponent
{
public:
    Logo();
    ~Logo() override = default;

    void paint (juce::Graphics& g) override;

    /** The maker's mark, in its own coordinates (fitted into place when drawn): a rounded ring
        around a high-pass response curve that rises from the bottom left to a flat top. */
    static juce::Path createOutline();

    /** The area the mark is fitted into, keeping its proportions, at the current size and scale. */
    juce::Rectangle<int> getOutlineArea() const noexcept;

    static const juce::String productName; ///< "GRAVLOW"
    static const juce::String makerName;   ///< "MORVELT LABS"

    static constexpr juce::uint32 outlineColour = 0xe0f0f0f0;
    static constexpr juce::uint32 productNameColour = 0xe0f0f0f0;
    static constexpr juce::uint32 makerNameColour = 0xe0707070;
    static constexpr juce::uint32 shadowColour = 0x50000000;

private:
    // Keeps the shared typefaces alive while this component draws with them.
    FontStore::Holder fontStore;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};
