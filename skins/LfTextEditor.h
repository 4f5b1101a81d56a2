#pragma once

#include "skins/LookAndFeelOverlay.h"

/** The overlay skin of the light text-entry fields (settings and share windows): a flat
    0xffeeeeee field without outline, labels in Regular 15 x scale with a 1-px black frame while
    at rest. Message thread only. */
class LfTextEditor : public LookAndFeelOverlay
{
public:
    /** The overlay colours, then the text-editor table over them. */
    LfTextEditor();
    ~LfTextEditor() override = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** Draws nothing. */
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** Regular 15 x scale. */
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LfTextEditor)
};

/** The overlay skin of the dynamic help tip's text: a white field without outline; labels drawn
    in black Regular 15 x scale (their own colour is not used) without a background, framed in
    black. Message thread only. */
class LfBubbleTextEditor : public LookAndFeelOverlay
{
public:
    /** The overlay colours, then the bubble table (79 pairs) over them. */
    LfBubbleTextEditor();
    ~LfBubbleTextEditor() override = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** Draws nothing. */
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** Regular 15 x scale. */
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LfBubbleTextEditor)
};
