#include "overlays/SettingsArtwork.h"

#include <vector>

namespace
{
using Point = juce::Point<float>;

/** A closed outline: a start point and segments (lines or cubic curves) that end back there. It
    can be added in either direction, so that with non-zero winding an outline either fills or,
    running the other way inside a filled one, cuts a hole. */
struct Outline
{
    struct Segment
    {
        bool curve = false;
        Point control1, control2, end;
    };

    Point start;
    std::vector<Segment> segments;

    void lineTo (Point end) { segments.push_back ({ false, {}, {}, end }); }
    void curveTo (Point c1, Point c2, Point end) { segments.push_back ({ true, c1, c2, end }); }

    /** Clockwise on the screen (y pointing down) fills; reversed cuts. */
    void addTo (juce::Path& path, bool reversed) const
    {
        path.startNewSubPath (start);
        if (! reversed)
        {
            for (const auto& s : segments)
                s.curve ? path.cubicTo (s.control1, s.control2, s.end) : path.lineTo (s.end);
        }
        else
        {
            for (size_t i = segments.size(); i-- > 0;)
            {
                const auto& s = segments[i];
                const auto to = i > 0 ? segments[i - 1].end : start;
                s.curve ? path.cubicTo (s.control2, s.control1, to) : path.lineTo (to);
            }
        }
        path.closeSubPath();
    }
};

/** A box with its own radius at each corner (top-left, top-right, bottom-right, bottom-left),
    clockwise from the top edge; the corners are quarter circles drawn as cubic curves. */
Outline roundedBox (float x, float y, float w, float h, float topLeft, float topRight, float bottomRight,
                    float bottomLeft)
{
    // The control points of a quarter circle sit this far from its ends, in radii.
    constexpr float k = 1.0f - 0.5523f;
    const float r = x + w, b = y + h;

    Outline o;
    o.start = { x + topLeft, y };
    o.lineTo ({ r - topRight, y });
    o.curveTo ({ r - topRight * k, y }, { r, y + topRight * k }, { r, y + topRight });
    o.lineTo ({ r, b - bottomRight });
    o.curveTo ({ r, b - bottomRight * k }, { r - bottomRight * k, b }, { r - bottomRight, b });
    o.lineTo ({ x + bottomLeft, b });
    o.curveTo ({ x + bottomLeft * k, b }, { x, b - bottomLeft * k }, { x, b - bottomLeft });
    o.lineTo ({ x, y + topLeft });
    o.curveTo ({ x, y + topLeft * k }, { x + topLeft * k, y }, { x + topLeft, y });
    return o;
}
} // namespace

namespace SettingsArtwork
{
juce::Path createMouseDrawing()
{
    // The body spans y 74 .. 475; the band between the buttons and the lower part is 20 thick
    // around 74 + 0.37 x 401 = 222.
    constexpr float top = 74.0f, bottom = 475.0f, width = 254.0f, line = 20.0f;
    constexpr float bandTop = 212.0f, bandBottom = 232.0f;

    juce::Path mouse;
    roundedBox (0.0f, top, width, bottom - top, 110.0f, 110.0f, 127.0f, 127.0f).addTo (mouse, false);

    // The cable: from the top centre up, curling to the right.
    Outline cable;
    cable.start = { 117.0f, top + 10.0f };
    cable.lineTo ({ 117.0f, 52.0f });
    cable.curveTo ({ 117.0f, 18.0f }, { 160.0f, 0.0f }, { 214.0f, 0.0f });
    cable.lineTo ({ 236.0f, 0.0f });
    cable.lineTo ({ 236.0f, 20.0f });
    cable.lineTo ({ 214.0f, 20.0f });
    cable.curveTo ({ 172.0f, 20.0f }, { 137.0f, 34.0f }, { 137.0f, 52.0f });
    cable.lineTo ({ 137.0f, top + 10.0f });
    cable.addTo (mouse, false);

    // The buttons, the lower part and the wheel slot, cut out.
    const float buttonTop = top + line, buttonHeight = bandTop - buttonTop;
    roundedBox (line, buttonTop, 105.0f - line, buttonHeight, 90.0f, 6.0f, 6.0f, 6.0f).addTo (mouse, true);
    roundedBox (149.0f, buttonTop, width - line - 149.0f, buttonHeight, 6.0f, 90.0f, 6.0f, 6.0f).addTo (mouse, true);
    roundedBox (line, bandBottom, width - 2.0f * line, bottom - line - bandBottom, 6.0f, 6.0f, 107.0f, 107.0f)
        .addTo (mouse, true);
    roundedBox (116.0f, 115.0f, 22.0f, 55.0f, 11.0f, 11.0f, 11.0f, 11.0f).addTo (mouse, true);

    return mouse;
}

juce::Path createLogo()
{
    juce::Path logo;

    // The frame.
    roundedBox (0.0f, 0.0f, 546.0f, 454.0f, 110.0f, 110.0f, 110.0f, 110.0f).addTo (logo, false);
    roundedBox (34.0f, 34.0f, 478.0f, 386.0f, 76.0f, 76.0f, 76.0f, 76.0f).addTo (logo, true);

    // The response: the stop band at the bottom left, a steep rise, the flat pass band.
    juce::Path response;
    response.startNewSubPath (92.0f, 360.0f);
    response.cubicTo (170.0f, 350.0f, 190.0f, 140.0f, 290.0f, 132.0f);
    response.lineTo (454.0f, 132.0f);
    juce::Path stroke;
    juce::PathStrokeType (30.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, response);
    logo.addPath (stroke);

    // The spectrum it passes.
    constexpr float barBottom = 392.0f, barWidth = 28.0f;
    const float barTops[] = { 190.0f, 232.0f, 206.0f, 252.0f };
    for (int i = 0; i < 4; ++i)
    {
        const float x = 280.0f + 50.0f * (float) i;
        roundedBox (x, barTops[i], barWidth, barBottom - barTops[i], 0.0f, 0.0f, 0.0f, 0.0f).addTo (logo, false);
    }

    return logo;
}
} // namespace SettingsArtwork
