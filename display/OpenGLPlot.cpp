/*
 * Runs the GPU side of the plot: the constructor configures the context, and the context's
 * callbacks then build, use and free the buffers, texture and programs. Shader resources pass from
 * text to separate stages to linked programs, while pixel rows pass through a 24-bit fixed-point
 * code. The message and render threads share the layers and sizes under one lock, which JUCE lets
 * a thread take again while it holds it. Two counters outside that lock tell whether a requested
 * frame is still to be drawn.
 */
#include "display/OpenGLPlot.h"

#include "GravlowBinaryData.h"

using namespace juce::gl;

//==============================================================================
OpenGLPlot::StandardAttributes::StandardAttributes (juce::OpenGLShaderProgram& program)
{
    // The location is -1 when the linked program has no active attribute of that name; position
    // then stays null, and enable and disable do nothing.
    if (glGetAttribLocation (program.getProgramID(), "aPosition") >= 0)
        position = std::make_unique<juce::OpenGLShaderProgram::Attribute> (program, "aPosition");
}

void OpenGLPlot::StandardAttributes::enable (juce::OpenGLContext&)
{
    if (position == nullptr)
        return;

    // The null pointer is an offset of 0 into the vertex buffer bound at this moment, so the
    // buffer has to be bound before enable is called.
    glVertexAttribPointer (position->attributeID, 2, GL_FLOAT, GL_FALSE, 2 * sizeof (float), nullptr);
    glEnableVertexAttribArray (position->attributeID);
}

void OpenGLPlot::StandardAttributes::disable (juce::OpenGLContext&)
{
    if (position != nullptr)
        glDisableVertexAttribArray (position->attributeID);
}

//==============================================================================
OpenGLPlot::OpenGLPlot()
{
    // The context was attached by the base but has no native surface until the component is
    // shown, so its settings can still change here.
    juce::OpenGLPixelFormat format (8, 8, 16, 0);
    format.accumulationBufferRedBits = format.accumulationBufferGreenBits = 0;
    format.accumulationBufferBlueBits = format.accumulationBufferAlphaBits = 0;
    format.multisamplingLevel = 1;
    openGLContext.setPixelFormat (format);
    openGLContext.setMultisamplingEnabled (false);
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    // With continuous repainting off, a frame is drawn only when something triggers it, which is
    // what requestFrame does.
    openGLContext.setContinuousRepainting (false);
    openGLContext.setComponentPaintingEnabled (true);
}

OpenGLPlot::~OpenGLPlot()
{
    // Has to run while the members still exist: it detaches the context, and the render thread
    // frees the GL objects through shutdown.
    shutdownOpenGL();
}

//==============================================================================
void OpenGLPlot::addLayer (PlotLayer* layer)
{
    // The plot stores the bare pointer and does not own the layer, so a layer must outlive its use
    // here. Its position in the array is its texture row.
    if (layer == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    layer->attachedToPlot = true;
    layer->listeners.add (this); // ListenerList::add ignores duplicates
    layer->setVisible (false);
    layers.add (layer);
}

void OpenGLPlot::setMask (int newFadeLeft, int newFadeRight, int newFadeTop, int newFadeBottom, int newMarginLeft,
                          int newMarginRight, int newMarginTop, int newMarginBottom)
{
    const juce::ScopedLock sl (lock);

    // An unchanged mask leaves every field as it is.
    if (newFadeLeft == fadeLeft && newFadeRight == fadeRight && newFadeTop == fadeTop && newFadeBottom == fadeBottom
        && newMarginLeft == marginLeft && newMarginRight == marginRight && newMarginTop == marginTop
        && newMarginBottom == marginBottom)
        return;

    marginTop = newMarginTop;
    marginBottom = newMarginBottom;
    // Negative fades become 0; margins have no such limit.
    fadeLeft = std::max (0, newFadeLeft);
    fadeRight = std::max (0, newFadeRight);
    fadeTop = std::max (0, newFadeTop);
    fadeBottom = std::max (0, newFadeBottom);

    if (newMarginLeft + newMarginRight > getWidth())
        newMarginLeft = newMarginRight = getWidth() - (newMarginLeft + newMarginRight) / 2;

    marginLeft = newMarginLeft;
    marginRight = newMarginRight;
}

void OpenGLPlot::resized()
{
    const juce::ScopedLock sl (lock);
    // The render thread reads these copies, because the component's own bounds may change on the
    // message thread in the middle of a frame.
    plotWidth = getWidth();
    plotHeight = getHeight();

    for (auto* layer : layers)
    {
        // Each layer takes its new size first, since generatePixelValues derives its column count
        // from the width. An attached layer notifies the plot synchronously, so
        // plotLayerValuesChanged runs inside this lock.
        layer->setBounds (plotArea);
        layer->generatePixelValues();
    }
}

//==============================================================================
void OpenGLPlot::initialise()
{
    const juce::ScopedLock sl (lock);

    // This only fills the data image in memory, so it can come before the texture exists. The
    // dirty flag below then marks that image as not yet in the new texture.
    for (auto* layer : layers)
        updateLayerData (layer);

    dataTexture = std::make_unique<juce::OpenGLTexture>();
    textureDirty = dataImage.isValid();

    // Both buffers must exist before updateGridLines runs, since that is where the subclass
    // supplies the grid geometry.
    lineBuffers.add (new GLVertexBuffer (openGLContext, false));
    lineBuffers.add (new GLVertexBuffer (openGLContext, false));
    updateGridLines();

    screenQuad = std::make_unique<GLVertexBuffer> (openGLContext, true);
    screenQuad->setFullScreenQuad();

    createShaders();
}

void OpenGLPlot::shutdown()
{
    // GL objects can only be freed while their context is current, which holds in this callback
    // and not in the destructor.
    const juce::ScopedLock sl (lock);

    if (dataTexture != nullptr)
        dataTexture->release();

    dataTexture.reset();
    rulerProgram.reset();
    lineProgram.reset();
    rulerAttributes.reset();
    lineAttributes.reset();
    rulerUniforms.reset();
    lineUniforms.reset();
    screenQuad.reset();

    // Emptying the array lets a later initialise put its two buffers at indices 0 and 1 again.
    while (! lineBuffers.isEmpty())
        lineBuffers.removeLast();
}

void OpenGLPlot::requestFrame()
{
    // Counted before the context hears of it: a frame that starts in between draws it.
    ++framesRequested;
    openGLContext.triggerRepaint();
}

void OpenGLPlot::renderOpenGL()
{
    // Requests from here on wait for the frame the context draws after this one.
    const int requested = framesRequested.load();
    // The count was taken before drawing, so a request that arrives during render stays pending.
    // With 5 requests counted and a sixth arriving meanwhile, 5 is stored and hasFramePending
    // remains true. Several requests made before a frame are all settled by that one frame.
    render();
    requestsDrawn.store (requested);
}

//==============================================================================
juce::String OpenGLPlot::getShaderText (const char* resourceName) const
{
    int size = 0;

    if (const auto* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
    {
        // The text ends at its zero terminator or at the end of the data, whichever comes first.
        const auto length = (int) strnlen (data, (size_t) size);
        return juce::String::fromUTF8 (data, length);
    }

    // buildProgram treats the empty string as a missing resource.
    return {};
}

OpenGLPlot::ShaderSources OpenGLPlot::splitShaderResource (const juce::String& text)
{
    // clang-format off
    enum class Section { none, vertex, fragment };
    // clang-format on

    ShaderSources sources;
    // Lines before the first marker belong to no stage and are dropped.
    auto section = Section::none;

    // A marker counts anywhere in a line, and the marker line itself is not copied. For example,
    // "#vertex___", "A", "#fragment___", "B" on four lines give "A" and "B", each with a line
    // feed.
    const auto takeLine = [&] (const juce::String& line) {
        if (line.contains ("#vertex___"))
            section = Section::vertex;
        else if (line.contains ("#fragment___"))
            section = Section::fragment;
        else if (section == Section::vertex)
            sources.vertex << line << "\n";
        else if (section == Section::fragment)
            sources.fragment << line << "\n";
    };

    const auto utf8 = text.toStdString();
    std::string line;
    bool insideQuotes = false;

    for (auto c : utf8)
    {
        // Each apostrophe flips the state, so an unpaired one joins the following lines, markers
        // included, until the next apostrophe. Working on bytes is sound because UTF-8 never uses
        // the codes of an apostrophe or line feed inside a longer character.
        if (c == '\'')
            insideQuotes = ! insideQuotes;

        if (c == '\n' && ! insideQuotes)
        {
            takeLine (juce::String::fromUTF8 (line.data(), (int) line.size()));
            line.clear();
        }
        else
        {
            line.push_back (c);
        }
    }

    // Takes a last line that has no line feed after it.
    if (! line.empty())
        takeLine (juce::String::fromUTF8 (line.data(), (int) line.size()));

    return sources;
}

std::unique_ptr<juce::OpenGLShaderProgram> OpenGLPlot::buildProgram (const char* resourceName)
{
    const auto text = getShaderText (resourceName);
    // Writes shaderErrorText without locking, so the caller must hold the lock, as createShaders
    // does.
    auto fail = [&] (const juce::String& why) -> std::unique_ptr<juce::OpenGLShaderProgram> {
        shaderError = true;
        shaderErrorText = juce::String (resourceName) + ": " + why;
        // A blank plot with no hint is the worst outcome: stop here in debug builds.
        jassertfalse;
        return {};
    };

    if (text.isEmpty())
        return fail ("resource missing");

    const auto sources = splitShaderResource (text);
    auto program = std::make_unique<juce::OpenGLShaderProgram> (openGLContext);

    // Evaluation stops at the first failing step, so getLastError describes that step and linking
    // is tried only when both stages compiled.
    if (! program->addVertexShader (sources.vertex) || ! program->addFragmentShader (sources.fragment)
        || ! program->link())
        return fail (program->getLastError());

    return program;
}

void OpenGLPlot::createShaders()
{
    const juce::ScopedLock sl (lock);
    shaderError = false;
    shaderErrorText.clear();

    // Program, attributes and uniforms are replaced together, because locations looked up in one
    // program do not apply to another. On failure all three stay as they were.
    if (auto program = buildProgram ("LineShader_shader"))
    {
        lineProgram = std::move (program);
        lineAttributes = std::make_unique<StandardAttributes> (*lineProgram);
        lineUniforms = std::make_unique<LineShaderUniforms> (*lineProgram);
    }

    if (auto program = buildProgram ("RulerShader_shader"))
    {
        rulerProgram = std::move (program);
        rulerAttributes = std::make_unique<StandardAttributes> (*rulerProgram);
        rulerUniforms = std::make_unique<RulerShaderUniforms> (*rulerProgram);
    }
}

juce::String OpenGLPlot::getShaderErrorText() const
{
    // The flag is atomic but the string is not, so copying the text needs the lock.
    const juce::ScopedLock sl (lock);
    return shaderErrorText;
}

//==============================================================================
juce::uint32 OpenGLPlot::encodeValue (float y) noexcept
{
    // Adding 200 lets rows above the plot's top edge be stored, and 512 steps per pixel keep
    // fractions. Row 100 becomes 300 x 512 = 153600. The largest code, 2^23, still fits three
    // bytes and decodes to row 16184.
    constexpr double maxCode = 8388608.0;
    const auto scaled = std::floor (((double) y + 200.0) * 512.0 + 0.5);

    // The comparison is written so that NaN ends up at 0 and is never cast.
    if (! (scaled > 0.0))
        return 0;

    return (juce::uint32) std::min (scaled, maxCode);
}

float OpenGLPlot::decodeValue (juce::uint32 v) noexcept
{
    // The three bytes are the code from high to low: 153600 splits into 2, 88 and 0, which gives
    // 300 - 200 = row 100 again.
    const auto r = (v >> 16) & 255u, g = (v >> 8) & 255u, b = v & 255u;
    return (float) ((double) (r * 65536u + g * 256u + b) / 512.0 - 200.0);
}
