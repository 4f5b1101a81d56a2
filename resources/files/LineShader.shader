Curve program of the analyser plot: draws the filter curve, both spectra with their fills and
glows, the crosshair, the DC bars and the border fades in one pass over a full-screen quad.
The curves come from the data texture: one row per layer, one texel per pixel column, each texel
an unsigned fixed-point pixel row (9 fraction bits, offset by 200 pixels) in R, G and B.
#vertex___
#version 330

in vec2 aPosition;

out vec2 plotPosition;

void main()
{
    gl_Position = vec4 (aPosition, 0.0, 1.0);
    // 0 .. 1 from the top-left corner, y growing downward.
    plotPosition = vec2 (aPosition.x * 0.5 + 0.5, 0.5 - aPosition.y * 0.5);
}
#fragment___
#version 330

uniform vec2 resolution;
uniform vec4 dataTexResolution;
uniform sampler2D dataTexture;
uniform vec3 dividePos;
uniform vec4 divideColAbove;
uniform vec4 divideColBelow;
uniform vec4 mainLineColour;
uniform vec2 mainLineThickness;
uniform vec4 fftLineColour;
uniform vec2 fftLineThickness;
uniform vec4 backgroundColour;
uniform vec3 plotMinY;
uniform vec3 plotMaxY;
uniform vec3 plotMinX;
uniform vec3 plotMaxX;
uniform vec4 maskH;
uniform vec4 maskV;
uniform vec3 lineAlpha;
uniform vec3 mousePosAndAlpha;
uniform vec2 dcLevel;

in vec2 plotPosition;

out vec4 fragmentColour;

// smoothstep that also takes falling or equal edges (a hard step at equal edges).
float ramp (float edge0, float edge1, float x)
{
    if (edge0 == edge1)
        return x < edge0 ? 0.0 : 1.0;

    float t = clamp ((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

float usedColumns()
{
    return max (1.0, dataTexResolution.x);
}

// The value of a pixel column of a row, as a fraction of the plot height. texelFetch reads the
// exact bytes (the texture filter would blend neighbouring texels) but ignores the edge clamp,
// so the column is clamped here to the columns that hold data.
float getValue (float column, int row)
{
    int lastColumn = int (usedColumns()) - 1;
    int x = clamp (int (column), 0, lastColumn);
    int y = int (dataTexResolution.w) - 1 - row;
    vec3 bytes = floor (texelFetch (dataTexture, ivec2 (x, y), 0).rgb * 255.0 + 0.5);
    float pixels = (bytes.r * 65536.0 + bytes.g * 256.0 + bytes.b) / 512.0 - 200.0;
    return pixels / resolution.y;
}

float curveAt (float x, int row)
{
    float c = x * usedColumns();
    float lo = floor (c);
    float hi = ceil (c);

    if (lo == hi)
        return getValue (lo, row);

    return mix (getValue (lo, row), getValue (hi, row), c - lo);
}

float segmentDistanceSquared (vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float lengthSquared = dot (ab, ab);
    float t = lengthSquared > 0.0 ? clamp (dot (p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    vec2 d = p - (a + t * ab);
    return dot (d, d);
}

// Distance from p to the polyline of a row near p.x, both axes in units of the plot height.
float lineSDF (vec2 p, int row, float thickness)
{
    if (lineAlpha[row] == 0.0)
        return 0.0;

    float aspect = resolution.y / resolution.x;
    float unit = thickness / resolution.y * 1.5;
    float columns = usedColumns();
    float c = p.x * columns;
    float left = floor (c);
    float right = ceil (c);

    if (right == left)
        right = left + 1.0;

    vec2 s0 = vec2 ((left - 1.0) / columns / aspect, getValue (left - 1.0, row));
    vec2 s1 = vec2 (left / columns / aspect, getValue (left, row));
    vec2 s2 = vec2 (right / columns / aspect, getValue (right, row));
    vec2 s3 = vec2 ((right + 1.0) / columns / aspect, getValue (right + 1.0, row));

    float threshold = 10.0 * unit;
    float highest = max (max (s0.y, s1.y), max (s2.y, s3.y));
    float lowest = min (min (s0.y, s1.y), min (s2.y, s3.y));

    if (p.y > highest + threshold || p.y < lowest - threshold)
        return threshold;

    vec2 q = vec2 (p.x / aspect, p.y);
    float d = min (segmentDistanceSquared (q, s1, s2),
                   min (segmentDistanceSquared (q, s0, s1), segmentDistanceSquared (q, s3, s2)));
    return sqrt (d);
}

float drawLine (vec2 p, int row, float thickness)
{
    return 1.0 - ramp (0.0, thickness / resolution.y * 1.5, lineSDF (p, row, thickness));
}

vec3 shiftTowardDividers (vec3 colour, float beyond, float below)
{
    colour = mix (colour, divideColAbove.rgb, beyond);
    return mix (colour, divideColBelow.rgb, below);
}

void main()
{
    vec2 p = plotPosition;
    vec2 P = p * resolution;
    float width = resolution.x;
    float height = resolution.y;
    vec2 mouse = mousePosAndAlpha.xy;
    float hover = mousePosAndAlpha.z;
    float spectrumThickness = fftLineThickness.x;
    float mainThickness = mainLineThickness.x;

    // Crosshair: a vertical line below the mouse and a horizontal line left of it, each fading
    // out past the mouse, weakened close to the mouse itself.
    float column = floor (P.x);
    float pixelRow = floor (P.y);
    float vertical = column == floor (mouse.x) ? 1.0 - ramp (0.5, height, mouse.y - pixelRow) : 0.0;
    float horizontal = pixelRow == floor (mouse.y) ? 1.0 - ramp (0.5, width / 4.0, column - mouse.x) : 0.0;
    float grow = 200.0 - 200.0 * hover;
    float weight = max (vertical, horizontal)
                   * (0.4 + 0.6 * ramp (5.0 * spectrumThickness + grow, 30.0 * spectrumThickness + grow, distance (P, mouse)));

    // Outside the audible range the curves take the divider colours.
    float hx = dividePos.y / width;
    float lx = max (0.0, dividePos.x) / width;
    float beyond = ramp (0.9 * hx, 1.2 * hx, p.x);
    float below = 1.0 - ramp (0.8 * lx, 1.2 * lx, p.x);

    float border = ramp (4.0, 1.0, P.x) + 1.0 - ramp (1.0, 4.0, width - P.x);

    float mask = ramp (maskH.x, maskH.z, P.x) * (1.0 - ramp (maskH.w, maskH.y, P.x))
                 * ramp (maskV.x, maskV.z, P.y) * (1.0 - ramp (maskV.w, maskV.y, P.y));
    mask = 0.1 + 0.9 * mask;
    float maskComplement = 1.0 - mask;

    vec3 spectrumRgb = shiftTowardDividers (fftLineColour.rgb, beyond, below) + vec3 (0.3 * max (beyond, below));
    vec4 spectrumColour = vec4 (spectrumRgb, fftLineColour.a);
    vec4 dcColour = fftLineColour;

    vec4 colour = vec4 (0.0);

    // Spectra, rows 1 and 2: a line and a fill below it that is strongest near the line.
    bool spectraInside = P.y > min (plotMinY[1], plotMinY[2])
                         && ((P.x >= plotMinX[1] && P.x <= plotMaxX[1]) || (P.x >= plotMinX[2] && P.x <= plotMaxX[2]));

    if (spectraInside)
    {
        float alphas[2];

        for (int row = 1; row <= 2; ++row)
        {
            float v = curveAt (p.x, row);
            float underneath = p.y >= v ? 1.0 : 0.0;
            float on = drawLine (p, row, spectrumThickness);
            float fill = 0.12 / max (2.0 * (0.05 + p.y - v), 0.01);
            fill = 0.18 + fill * fill;
            alphas[row - 1] = max (underneath * lineAlpha[row] * 0.5 * fill, on * lineAlpha[row] * 0.8);
        }

        colour = max (mix (backgroundColour, spectrumColour, alphas[0]), spectrumColour * alphas[1]);
        dcColour = spectrumColour;
    }

    // The filter curve, row 0, with a glow that is stronger where the mask hides the rest.
    bool mainInside = P.y > plotMinY[0] && P.y < plotMaxY[0] && P.x >= plotMinX[0] && P.x <= plotMaxX[0];

    if (mainInside)
    {
        float d = lineSDF (p, 0, mainThickness);
        float unit = mainThickness / height * 2.0;
        float line = 1.0 - ramp (0.0, unit, d);
        float glow = pow (1.0 - ramp (0.0, 4.0 * unit, d), 1.5) * (0.4 + 0.6 * maskComplement);
        vec4 curveColour = vec4 (shiftTowardDividers (mainLineColour.rgb, beyond, below), mainLineColour.a);
        colour = mix (colour, curveColour, max (line, glow) * lineAlpha[0]);
    }

    colour *= 1.0 - border;

    float crosshair = weight * hover;
    colour.rgb = mix (colour.rgb, vec3 (0.9), crosshair);
    colour.a = max (crosshair * 0.8, colour.a);

    colour.a *= mask;

    // DC bars in the left strip: input first, then output.
    if (P.x < 8.0 * spectrumThickness)
    {
        for (int s = 0; s < 2; ++s)
        {
            float dc = dcLevel[s];
            float bar = P.y > dc - 1.0 ? 0.3 : 0.0;
            bar = max (bar, 1.0 - ramp (0.0, 3.0 * spectrumThickness, abs (P.y - dc)))
                  * lineAlpha[s + 1]
                  * (0.3 + 0.7 * ramp (-20.0 * spectrumThickness, 20.0 * spectrumThickness, dividePos.z - P.y));
            colour.rgb = mix (colour.rgb, dcColour.rgb, bar);
            colour.a = max (bar, colour.a);
        }
    }

    // Dither, then back from linear light to the display encoding.
    float noise = fract (sin (dot (P, vec2 (12.9898, 78.233))) * 43758.5453);
    vec3 dithered = max (colour.rgb + vec3 ((noise * 2.0 - 1.0) * 0.5 / 255.0), vec3 (0.0));
    fragmentColour = vec4 (pow (dithered, vec3 (1.0 / 2.2)), colour.a);
}
