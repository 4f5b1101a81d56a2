Grid-line program of the analyser plot: colours line geometry with a fade mask at the plot edges.
Two sections follow, one per stage, each starting with its marker line.
#vertex___
#version 330

in vec2 aPosition;

uniform vec2 resolution;
uniform vec2 position;

out vec2 pixelPosition;

void main()
{
    // Plot-area pixels to plot pixels, one pixel down, then to clip space with y growing downward.
    vec2 pixel = aPosition + position + vec2 (0.0, 1.0);
    pixelPosition = pixel;
    gl_Position = vec4 (2.0 * pixel.x / resolution.x - 1.0, 1.0 - 2.0 * pixel.y / resolution.y, 0.0, 1.0);
}
#fragment___
#version 330

uniform vec4 lineColour;
uniform vec4 maskH;
uniform vec4 maskV;
uniform vec4 mousePosAndAlpha;

in vec2 pixelPosition;

out vec4 fragmentColour;

// smoothstep that also takes falling or equal edges (a hard step at equal edges).
float ramp (float edge0, float edge1, float x)
{
    if (edge0 == edge1)
        return x < edge0 ? 0.0 : 1.0;

    float t = clamp ((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

float edgeMask (vec4 mask, float x)
{
    return ramp (mask.x, mask.z, x) * (1.0 - ramp (mask.w, mask.y, x));
}

void main()
{
    float mask = edgeMask (maskH, pixelPosition.x) * edgeMask (maskV, pixelPosition.y);
    fragmentColour = vec4 (lineColour.rgb, lineColour.a * mask);
}
