#include "ui/TextClipboard.h"

bool TextClipboard::isAvailable()
{
    // The display list stays empty while the windowing system has no connection.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void TextClipboard::copyText (const juce::String& text)
{
    if (isAvailable())
        juce::SystemClipboard::copyTextToClipboard (text);
}

juce::String TextClipboard::getText()
{
    return isAvailable() ? juce::SystemClipboard::getTextFromClipboard() : juce::String();
}
