/*
 * Turns layer values and the display range into a data texture and line buffers, and draws them
 * with two shader programs. updateLayerData() encodes a layer's values into its row of dataImage,
 * and updateGridLines() posts the grid; drawFrame() then uploads what changed, advances the fades
 * and draws the grid first and the curves over it. The setters and drawFrame() share their state
 * under one lock. Frames are requested when something visible changed and, from drawFrame()
 * itself, for as long as a fade is moving.
 */
#include "display/MagnitudePlot.h"

#include "ui/ThemeColours.h"

using namespace juce::gl;

namespace
{
constexpr int layerCount = 3;
constexpr double frameIntervalSeconds = 0.010; // the editor's 100 frames per second
constexpr int maxStepsPerFrame = 100;          // a second of frames

void setUniform (const std::unique_ptr<juce::OpenGLShaderProgram::Uniform>& u, float a, float b)
{
    // A uniform that does not exist is skipped here, so drawFrame() can set its whole list without
    // testing each one.
    if (u != nullptr)
        u->set (a, b);
}

void setUniform (const std::unique_ptr<juce::OpenGLShaderProgram::Uniform>& u, float a, float b, float c)
{
    if (u != nullptr)
        u->set (a, b, c);
}

void setUniform (const std::unique_ptr<juce::OpenGLShaderProgram::Uniform>& u, float a, float b, float c, float d)
{
    if (u != nullptr)
        u->set (a, b, c, d);
}

void setUniform (const std::unique_ptr<juce::OpenGLShaderProgram::Uniform>& u, const std::array<float, 4>& v)
{
    setUniform (u, v[0], v[1], v[2], v[3]);
}

int nearestInt (double z)
{
    return (int) std::lround (z);
}
} // namespace

MagnitudePlot::MagnitudePlot()
{
    lineAlpha0.rate = lineAlpha1.rate = lineAlpha2.rate = slowLineRate;
    hoverAlpha.rate = slowHoverRate;
    // The same factor that setHighContrast (false) applies, so the initial colour matches that
    // state.
    backgroundColour = juce::Colour (baseBackground).withMultipliedBrightness (1.2f);
    juce::Desktop::getInstance().addGlobalMouseListener (&mouseTracker);
}

MagnitudePlot::~MagnitudePlot()
{
    // The desktop holds a plain pointer to mouseTracker, so the listener has to be taken off
    // before that member is destroyed.
    juce::Desktop::getInstance().removeGlobalMouseListener (&mouseTracker);
    // Stop the render thread before this part of the object goes.
    shutdownOpenGL();
}

//==============================================================================
void MagnitudePlot::setAnimationsFast (bool fast)
{
    // drawFrame() steps these values on the render thread, so rates change only under the lock. A
    // fade that is already running carries on from its current value at the new rate.
    const juce::ScopedLock sl (lock);
    animationsFast = fast;
    lineAlpha0.rate = lineAlpha1.rate = lineAlpha2.rate = fast ? fastRate : slowLineRate;
    hoverAlpha.rate = fast ? fastRate : slowHoverRate;
}

void MagnitudePlot::setHighContrast (bool on)
{
    const juce::ScopedLock sl (lock);
    highContrast = on;
    backgroundColour = juce::Colour (baseBackground).withMultipliedBrightness (on ? 1.0f : 1.2f);
}

void MagnitudePlot::updateMousePosition()
{
    // A null source component means that the point is in screen coordinates; the result is
    // relative to the plot, as the hover test in drawFrame() expects.
    const auto position = getLocalPoint (nullptr, juce::Desktop::getMousePosition());
    const juce::ScopedLock sl (lock);

    if (position == mousePosition)
        return;

    mousePosition = position;

    // With the crosshair off and its fade finished, the mouse position has no visible effect, so
    // moving the mouse costs no frames. While it is still fading out, it must keep following the
    // mouse.
    if (crosshairEnabled || hoverAlpha.current > 0.0)
        requestFrame();
}

std::array<float, 4> MagnitudePlot::linearise (juce::Colour colour) noexcept
{
    // Undoes a display gamma of 2.2, so 128 becomes about 0.22 rather than 0.5. Alpha is a
    // coverage rather than a brightness and is only divided by 255.
    const auto channel = [] (juce::uint8 c) { return (float) std::pow (c / 255.0, 2.2); };
    return { channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
             colour.getAlpha() / 255.0f };
}

float MagnitudePlot::dcBarPosition (const PlotLayer* layer) const noexcept
{
    // A missing layer gets a position far off the plot, so the uniform still has a defined value.
    return layer != nullptr ? layer->mapValueToPixel (layer->dcLevel) : -1000.0f;
}

//==============================================================================
void MagnitudePlot::updateLayerData (PlotLayer* layer)
{
    // Held for the whole update, because drawFrame() reads the image, the bounds and textureDirty,
    // and must not see a row that is half written.
    const juce::ScopedLock sl (lock);

    // Created on first use and cleared. A software image keeps its pixels in ordinary memory,
    // which lets the loop below compare each pixel with its previous content.
    if (! dataImage.isValid())
        dataImage = juce::Image (juce::Image::ARGB, textureWidth, textureHeight, true, juce::SoftwareImageType());

    rowsUsed = 3;

    const auto width = plotWidth;
    const auto height = (float) plotHeight;
    const auto margin = (int) (8.5f * scale);

    // A layer's index in the array is also its texture row. A pointer that is not in the array
    // changes no row and no bounds.
    for (int r = 0; r < std::min (layers.size(), dataImage.getHeight()); ++r)
    {
        if (layers[r] != layer)
            continue;

        const auto values = layer->values;
        const auto n = (int) values.size();
        usedWidth = std::min (n, textureWidth);

        // A row and bounds that come out as they were need no new frame.
        const auto boundsBefore = layer->curveBounds;
        const auto usedWidthBefore = usedWidth;
        bool rowChanged = false;

        auto& bounds = layer->curveBounds; // {minY, maxY, minX, maxX}
        bounds = { 9999999, -9999999, 0, 0 };

        int start = 0, end = 0;
        bool seenOnScreen = false;
        juce::Image::BitmapData row (dataImage, 0, r, textureWidth, 1, juce::Image::BitmapData::writeOnly);

        for (int j = 0; j < n; ++j)
        {
            const auto value = values[(size_t) j];

            // Values beyond the texture width get no pixel but still count in the bounds.
            if (j < textureWidth)
            {
                const auto code = encodeValue (value);
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (row.getPixelPointer (j, 0));
                const auto before = pixel->getNativeARGB();
                // The 24-bit code is split over red, green and blue, high byte first: 0x012345
                // gives 1, 35 and 69. Alpha stays at 255, so premultiplied and plain colours are
                // equal and the bytes survive unchanged.
                pixel->setARGB (255, (juce::uint8) (code >> 16), (juce::uint8) ((code >> 8) & 255),
                                (juce::uint8) (code & 255));
                rowChanged = rowChanged || pixel->getNativeARGB() != before;
            }

            // Bounds in whole pixels; a non-finite value is kept out of the integer conversion.
            const auto t = std::isfinite (value) ? (int) juce::jlimit (-1.0e7f, 1.0e7f, value) : 0;
            bounds[0] = std::min (bounds[0], t - margin);
            bounds[1] = std::max (bounds[1], t + margin);

            // Values are pixel rows counted downwards, so a value above height lies below the
            // bottom edge, and NaN is treated the same way. start ends on the last index before
            // the curve first appears, end on the last visible one. With height 400, the values
            // 500, 450, 300, 200, 420 give start 1 and end 3.
            if (value <= height)
            {
                seenOnScreen = true;
                end = j;
            }
            else if (! seenOnScreen)
            {
                start = j;
            }
        }

        if (n == 0)
        {
            // Without values the seeds above would remain, and the mapping below would divide by
            // zero.
            bounds = { 0, 0, 0, 0 };
        }
        else
        {
            // Maps the indices to pixels. With 5 values over a width of 500, start 1 and end 3
            // become 100 and 300, and a margin of 8 widens them to 92 and 308. The cast to double
            // keeps the division from truncating.
            bounds[2] = std::max (0, nearestInt ((double) start * width / n) - margin);
            bounds[3] = std::min (width + 1, nearestInt ((double) end * width / n) + margin);

            // When no value is on screen, start is the last index and end is 0. Such a reversed
            // range is collapsed to an empty one.
            if (bounds[2] >= bounds[3])
                bounds[2] = bounds[3] = 0;

            if (bounds[0] >= bounds[1])
                bounds[0] = bounds[1] = 0;
        }

        if (rowChanged || bounds != boundsBefore || usedWidth != usedWidthBefore)
        {
            textureDirty = true;
            requestFrame();
        }
    }
}

//==============================================================================
MagnitudePlot::GridGeometry MagnitudePlot::buildGrid (int width, int height, float uiScale, float minHz, float maxHz,
                                                      float minDecibels, float maxDecibels)
{
    GridGeometry grid;
    const auto W = (float) width, H = (float) height;
    // Vertical lines and the divider stop short of the bottom: at scale 1 and height 600 they end
    // at 470.
    const auto B = (float) height - (float) (int) (130.5f * uiScale);
    // NaN fails these comparisons. An infinite top must be refused as well, because the stepping
    // loop below would never reach its end.
    const bool frequencyAxisValid = minHz > 0.0f && maxHz > minHz && std::isfinite (maxHz);

    if (frequencyAxisValid && maxHz > 5.0f)
    {
        const auto logMin = std::log (minHz), logSpan = std::log (maxHz) - std::log (minHz);

        for (float f = 5.0f;;)
        {
            const auto x = (float) (int) (W * (std::log (f) - logMin) / logSpan) - 0.5f;

            // The loop starts at 5 Hz whatever the range, so frequencies left of minHz come out
            // negative and are dropped here. 20 Hz is left out because the dashed divider marks
            // it.
            if (x >= 0.0f && x <= W && f != 20.0f)
                grid.lines.push_back ({ x, 0.0f, x, B });

            // The same steps as the labels of HorizontalRuler; the two must change together.
            const auto step = f >= 50.0f ? 50.0f : f >= 10.0f ? 10.0f : 5.0f;

            if (! (maxHz > f + step))
                break;

            f += step;
        }
    }

    if (maxDecibels > minDecibels && std::isfinite (maxDecibels) && std::isfinite (minDecibels))
    {
        // Multiples of 10 dB inside the range, from the top down. A range of -37 to 5 dB gives 0,
        // -10, -20 and -30; with a height of 420 the line for -10 lies at 420 - 270 - 1 = 149. A
        // line exactly at the maximum would fall at -1 and is dropped.
        for (auto v = std::floor (maxDecibels / 10.0f) * 10.0f; v >= std::ceil (minDecibels / 10.0f) * 10.0f;
             v -= 10.0f)
        {
            const auto y = H - H * (v - minDecibels) / (maxDecibels - minDecibels) - 1.0f;

            if (y >= 0.0f && y <= H)
                grid.lines.push_back ({ 0.0f, y, W, y });
        }
    }

    if (frequencyAxisValid && B > 0.0f)
    {
        const auto x20 =
            (float) (int) (W * (std::log10 (20.0f) - std::log10 (minHz)) / (std::log10 (maxHz) - std::log10 (minHz)));
        const auto dashStep = 4.0f * uiScale;

        // Each dash is half a step long, with an equal gap after it. At scale 1 and B = 470 the
        // dashes start at 0, 4 and so on up to 468, which makes 118. The test of dashStep keeps a
        // zero scale from looping for ever.
        for (float y = 0.0f; y < B && dashStep > 0.0f; y += dashStep)
            grid.divider.push_back ({ x20, y, x20, y + 2.0f * uiScale });
    }

    return grid;
}

void MagnitudePlot::updateGridLines()
{
    const juce::ScopedLock sl (lock);

    // Nothing is posted while there are no line buffers.
    if (lineBuffers.isEmpty())
        return;

    const auto grid = buildGrid (plotWidth, plotHeight, scale, fMin, fMax, dBMin, dBMax);
    // The order matters: drawFrame() gives buffer 1, the divider, a stronger line than buffer 0.
    lineBuffers[0]->setLineVertices (grid.lines);

    if (lineBuffers.size() > 1)
        lineBuffers[1]->setLineVertices (grid.divider);
}

//==============================================================================
void MagnitudePlot::render()
{
    drawFrame();

    // The frame is drawn here, outside every lock, rather than in the buffer swap that follows,
    // which holds the window system's lock (a software renderer does all of its work there). In a
    // frame that paints the child components the context holds the message manager's lock around
    // this call: that frame lets it go first and draws in the swap.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        mm == nullptr || ! mm->currentThreadHasLockedMessageManager())
        glFinish();
}

void MagnitudePlot::drawFrame()
{
    // Held for the whole frame, so sizes, layers, bounds and uploaded data belong to the same
    // state. Message-side calls that take the lock wait until the frame's commands have been
    // issued.
    const juce::ScopedLock sl (lock);

    const auto W = (float) plotWidth, H = (float) plotHeight;
    const auto renderScale = openGLContext.getRenderingScale();
    // The viewport is in physical pixels, while the shader uniforms use logical ones: at a
    // rendering scale of 2, an 800 x 600 plot fills 1600 x 1200.
    glViewport (0, 0, juce::roundToInt (W * renderScale), juce::roundToInt (H * renderScale));
    glClearColor (backgroundColour.getFloatRed(), backgroundColour.getFloatGreen(), backgroundColour.getFloatBlue(),
                  backgroundColour.getFloatAlpha());
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable (GL_MULTISAMPLE);
    glDisable (GL_LINE_SMOOTH);
    glDisable (GL_DEPTH_TEST);

    // Animation targets from the layers and the sampled mouse position.
    const auto alphaOf = [this] (int i) {
        auto* l = layerAt (i);
        return l != nullptr ? (double) l->getLineAlpha() : 0.0;
    };
    const auto a1 = alphaOf (1), a2 = alphaOf (2);
    lineAlpha0.target = alphaOf (0);
    // When both spectra are at full alpha, the input fades to 0.5 so that the output stands out.
    // If the output is hidden or dimmed, the input goes back to its own alpha.
    lineAlpha1.target = a1 * a2 == 1.0 ? a1 / 2.0 : a1;
    lineAlpha2.target = a2;

    // The crosshair stays off over the bottom strip: at scale 1 and height 600 it shows for rows 0
    // to 459. A plot lower than the strip has no hover zone at all.
    const auto hoverBottom = std::max (0, plotHeight - (int) (140.5f * scale));
    const bool mouseOver =
        mousePosition.x >= 0 && mousePosition.x < plotWidth && mousePosition.y >= 0 && mousePosition.y < hoverBottom;
    hoverAlpha.target = crosshairEnabled && mouseOver ? 1.0 : 0.0;

    const auto now = (int) juce::Time::getMillisecondCounter();
    // Zero marks that no frame has been drawn yet, so the first one advances the animations by no
    // time instead of by the whole counter.
    const auto dt = lastFrameMs != 0 ? (now - lastFrameMs) / 1000.0 : 0.0;
    lastFrameMs = now;

    // A frame that took longer than the frame interval stands for the frames skipped meanwhile:
    // the animations take one step per interval that passed, as if those frames had been drawn,
    // so a slow renderer shows them where they would be and they still settle in time.
    const int steps = dt > frameIntervalSeconds ? std::min (maxStepsPerFrame, (int) (dt / frameIntervalSeconds)) : 1;
    // A gap of 35 ms gives three steps of 10 ms, and a gap of 4 ms one step of 4 ms. After two
    // seconds the cap limits the work to 100 steps.
    const auto stepDt = steps > 1 ? frameIntervalSeconds : dt;

    for (auto* value : { &lineAlpha0, &lineAlpha1, &lineAlpha2, &hoverAlpha })
        for (int i = 0; i < steps; ++i)
            value->step (stepDt);

    // If there is no texture yet, the flag stays set and a later frame makes the upload.
    if (textureDirty && dataTexture != nullptr && dataImage.isValid())
    {
        dataTexture->loadImage (dataImage);
        textureDirty = false;
    }

    const auto mouseX = (float) mousePosition.x, mouseY = (float) mousePosition.y;
    const auto hover = (float) hoverAlpha.current;

    // Grid lines.
    for (int i = 0; i < lineBuffers.size(); ++i)
    {
        auto* buffer = lineBuffers[i];

        // Must come before the uploaded test: a changed index count clears that flag, and only
        // this upload sets it again.
        if (buffer->isDirty())
            buffer->uploadPendingVertices();

        if (! buffer->isUploaded() || rulerProgram == nullptr || rulerAttributes == nullptr || rulerUniforms == nullptr)
            continue;

        // clang-format off
        rulerProgram->use();
        glPolygonMode (GL_FRONT_AND_BACK, GL_LINE);
        glLineWidth (1.0f);
        auto& u = *rulerUniforms;
        setUniform (u.resolution, W, H);
        setUniform (u.position, (float) plotArea.getX(), (float) plotArea.getY());
        // Each mask holds the two outer edges followed by the two inner ones, where the fade ends.
        // A left margin of 10 with a fade of 20 gives 10 and 30.
        setUniform (u.maskH, (float) marginLeft, W - (float) marginRight, (float) (marginLeft + fadeLeft), W - (float) (marginRight + fadeRight));
        setUniform (u.maskV, (float) marginTop, H - (float) marginBottom, (float) (marginTop + fadeTop), H - (float) (marginBottom + fadeBottom));
        setUniform (u.mousePosAndAlpha, mouseX, mouseY, hover, 0.0f);
        setUniform (u.lineColour, 240.0f / 255.0f, 240.0f / 255.0f, 240.0f / 255.0f, (i == 1 ? 59.0f : 32.0f) / 255.0f);
        buffer->draw (*rulerAttributes);
        // clang-format on
    }

    // The grid leaves line mode set; the curve pass may be skipped, and the framework's
    // compositing of the child components must see filled polygons again.
    glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);

    // Curves, in one pass over the full-screen quad.
    if (screenQuad != nullptr && screenQuad->isDirty())
        screenQuad->uploadPendingVertices();

    if (screenQuad != nullptr && lineProgram != nullptr && lineAttributes != nullptr && lineUniforms != nullptr
        && dataTexture != nullptr)
    {
        lineProgram->use();
        auto& u = *lineUniforms;

        // Zero-filled, so a missing layer has an empty range.
        std::array<std::array<int, 4>, layerCount> bounds {};
        for (int i = 0; i < layerCount; ++i)
            if (auto* l = layerAt (i))
                bounds[(size_t) i] = l->curveBounds;

        auto* curve = layerAt (0);
        // The input layer supplies the line colour, thickness and masks for both spectra. The
        // output layer adds only its bounds, alpha and DC level, so other style changes made to it
        // alone do not show.
        auto* input = layerAt (1);
        const auto highlight = linearise (ThemeColours::highlight);
        const auto mainThickness = curve != nullptr ? curve->lineThickness : 0.0f;
        const auto fftThickness = input != nullptr ? input->lineThickness : 0.0f;
        const auto background = linearise (backgroundColour);

        setUniform (u.resolution, W, H);
        // The part of the texture in use comes first, then its full size.
        setUniform (u.dataTexResolution, (float) usedWidth, (float) rowsUsed, (float) textureWidth,
                    (float) textureHeight);
        // Texture unit 0, the one made active before the texture is bound below.
        if (u.dataTexture != nullptr)
            u.dataTexture->set ((GLint) 0);
        // clang-format off
        setUniform (u.mousePosAndAlpha, mouseX, mouseY, hover);
        setUniform (u.dividePos, lowDividerX, highDividerX, levelDividerY);
        setUniform (u.divideColBelow, highlight);
        setUniform (u.divideColAbove, highlight);
        // One component per layer, in row order. The second index follows the order minY, maxY,
        // minX, maxX that updateLayerData() writes.
        setUniform (u.plotMinY, (float) bounds[0][0], (float) bounds[1][0], (float) bounds[2][0]);
        setUniform (u.plotMaxY, (float) bounds[0][1], (float) bounds[1][1], (float) bounds[2][1]);
        setUniform (u.plotMinX, (float) bounds[0][2], (float) bounds[1][2], (float) bounds[2][2]);
        setUniform (u.plotMaxX, (float) bounds[0][3], (float) bounds[1][3], (float) bounds[2][3]);
        setUniform (u.mainLineColour, linearise (curve != nullptr ? curve->lineColour : juce::Colours::transparentBlack));
        setUniform (u.mainLineThickness, mainThickness, 10.0f * mainThickness);
        setUniform (u.fftLineColour, linearise (input != nullptr ? input->lineColour : juce::Colours::transparentBlack));
        setUniform (u.fftLineThickness, fftThickness, 3.0f * fftThickness);
        setUniform (u.lineAlpha, (float) lineAlpha0.current, (float) lineAlpha1.current, (float) lineAlpha2.current);
        // clang-format on

        if (input != nullptr)
        {
            setUniform (u.maskH, (float) input->marginLeft, W - (float) input->marginRight,
                        (float) (input->marginLeft + input->fadeLeft),
                        W - (float) (input->marginRight + input->fadeRight));
            setUniform (u.maskV, (float) input->marginTop, H - (float) input->marginBottom,
                        (float) (input->marginTop + input->fadeTop),
                        H - (float) (input->marginBottom + input->fadeBottom));
        }
        else
        {
            // Without an input layer the mask covers the whole plot and has no fade.
            setUniform (u.maskH, 0.0f, W, 0.0f, W);
            setUniform (u.maskV, 0.0f, H, 0.0f, H);
        }

        setUniform (u.dcLevel, dcBarPosition (input), dcBarPosition (layerAt (2)));
        setUniform (u.backgroundColour, background[0], background[1], background[2], 0.0f);

        glActiveTexture (GL_TEXTURE0);
        dataTexture->bind();
        // With culling off, the quad is drawn whatever the winding of its triangles.
        glDisable (GL_CULL_FACE);
        glPolygonMode (GL_FRONT_AND_BACK, GL_FILL);
        screenQuad->draw (*lineAttributes);
        dataTexture->unbind();
    }

    // Keeps frames coming until each fade has settled; after that this method asks for no more.
    if (lineAlpha0.isMoving() || lineAlpha1.isMoving() || lineAlpha2.isMoving() || hoverAlpha.isMoving())
        requestFrame();
}
