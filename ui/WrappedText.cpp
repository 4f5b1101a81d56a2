#include "ui/WrappedText.h"

namespace WrappedText
{
namespace
{
/** As the text editor splits its text: a line break (CR, LF or CR LF), a run of other blanks,
    or a run of non-blank characters. */
bool isLineBreak (juce::juce_wchar c) noexcept
{
    return c == '\r' || c == '\n';
}

bool isBlank (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isWhitespace (c) && ! isLineBreak (c);
}

/** The editor's own test of a position against the wrap width. */
bool reachesPast (float x, float wrapWidth) noexcept
{
    return x - 0.0001f >= wrapWidth;
}
} // namespace

juce::String forTextEditor (const juce::String& text, const juce::Font& font, float wrapWidth, int maximumLines)
{
    const float width = juce::jmax (1.0f, wrapWidth);
    const int lineLimit = juce::jmax (1, maximumLines);

    juce::MemoryOutputStream out;
    bool changed = false, cut = false;
    int lines = 1;
    float x = 0.0f;

    // A new line for what follows; false when the limit is reached.
    const auto newLine = [&] {
        if (lines >= lineLimit)
            return false;
        ++lines;
        x = 0.0f;
        return true;
    };

    auto p = text.getCharPointer();
    while (! p.isEmpty() && ! cut)
    {
        const auto start = p;
        const auto c = *p;

        if (isLineBreak (c))
        {
            ++p;
            if (c == '\r' && *p == '\n')
                ++p;
            if (! newLine())
            {
                cut = true;
                break;
            }
            out << juce::String (start, p);
            continue;
        }

        if (isBlank (c))
        {
            while (isBlank (*p))
                ++p;
            const juce::String blanks (start, p);
            // Blanks never wrap; past the line's end they count only up to it.
            x = juce::jmin (x + font.getStringWidthFloat (blanks), width);
            out << blanks;
            continue;
        }

        while (! p.isEmpty() && ! juce::CharacterFunctions::isWhitespace (*p))
            ++p;
        const juce::String word (start, p);
        const float wordWidth = font.getStringWidthFloat (word);

        if (! reachesPast (x + wordWidth, width))
        {
            x += wordWidth;
            out << word;
            continue;
        }

        if (x > 0.0f && ! newLine())
        {
            cut = true;
            break;
        }

        if (! reachesPast (wordWidth, width))
        {
            x = wordWidth;
            out << word;
            continue;
        }

        // Too wide for any line: broken where each line is full, as the editor would break it.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (word, glyphs, offsets);

        auto pieceStart = word.getCharPointer();
        auto q = pieceStart;
        int pieceFirst = 0;
        for (int i = 0; ! q.isEmpty(); ++i)
        {
            const float right = offsets[i + 1] - offsets[pieceFirst];
            if (i > pieceFirst && reachesPast (right, width))
            {
                out << juce::String (pieceStart, q);
                if (! newLine())
                {
                    cut = true;
                    break;
                }
                out << '\n';
                changed = true;
                pieceStart = q;
                pieceFirst = i;
            }
            ++q;
        }
        if (! cut)
        {
            out << juce::String (pieceStart, q);
            x = offsets.getLast() - offsets[pieceFirst];
        }
    }

    if (! changed && ! cut)
        return text;

    auto result = out.toUTF8();
    if (cut)
        result = result.trimEnd() + " " + juce::String::charToString (0x2026);
    return result;
}
} // namespace WrappedText
