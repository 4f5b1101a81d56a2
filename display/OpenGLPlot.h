#pragma once

#include "display/GLVertexBuffer.h"
#include "display/PlotLayer.h"
#include "display/ShaderUniforms.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>

/**
    The component that draws plot layers on the GPU, on the OpenGL render thread.

    It owns an OpenGL 3.2 core context that draws only on request, packs the registered layers'
    pixel values into a small data texture (one row per layer, see encodeValue), keeps line lists
    for the grid, and builds its two programs from the embedded shader resources. The subclass
    supplies the frame (render), the grid geometry (updateGridLines) and the texture writer
    (updateLayerData).

    Threads: layer changes, resizing and the owner's writes happen on the message thread; the
    context calls initialise, render and shutdown on its render thread. `lock` guards everything
    the two share: hold it while writing any plain member below or any field of an attached layer.
*/
class OpenGLPlot : public juce::OpenGLAppComponent, public PlotLayer::Listener
{
public:
    /** A vertex-attribute binding of a program. */
    struct Attributes
    {
        virtual ~Attributes() = default;
        virtual void enable (juce::OpenGLContext&) = 0;
        virtual void disable (juce::OpenGLContext&) = 0;
    };

    /** Binds "aPosition" as two floats per vertex, when the program has it. */
    struct StandardAttributes : Attributes
    {
        explicit StandardAttributes (juce::OpenGLShaderProgram& program);
        void enable (juce::OpenGLContext&) override;
        void disable (juce::OpenGLContext&) override;

        std::unique_ptr<juce::OpenGLShaderProgram::Attribute> position;
    };

    /** The two stages of a shader resource. */
    struct ShaderSources
    {
        juce::String vertex, fragment;
    };

    OpenGLPlot();
    ~OpenGLPlot() override;

    /** Message thread: registers a layer at the next texture row, attaches and hides it. */
    void addLayer (PlotLayer* layer);

    /** Message thread: the plot's fade mask in pixels (margins fitted to the width). */
    void setMask (int newFadeLeft, int newFadeRight, int newFadeTop, int newFadeBottom, int newMarginLeft,
                  int newMarginRight, int newMarginTop, int newMarginBottom);

    /** Rewrites the layer's row of the data image (message thread, or render thread from
        initialise; both under the lock). */
    virtual void updateLayerData (PlotLayer*) {}

    /** Rebuilds the grid line lists after a change of range or size. */
    virtual void updateGridLines() {}

    /** Render thread: builds the programs from their resources. A program that fails keeps the
        previous one of its kind; the failure is reported through hasShaderError. */
    virtual void createShaders();

    void paint (juce::Graphics&) override {}
    void resized() override;
    void initialise() override;
    void shutdown() override;
    void render() override {}

    void plotLayerValuesChanged (PlotLayer*) override {}
    void plotLayerHighlightChanged (PlotLayer*) override {}
    void plotLayerMaskChanged (PlotLayer*) override {}

    /** Asks the context for a frame (any thread), counted so that hasFramePending can tell when
        it is drawn. */
    void requestFrame();

    /** True until every frame asked for with requestFrame has been drawn (any thread). */
    bool hasFramePending() const noexcept { return framesRequested.load() != requestsDrawn.load(); }

    /** True when the last createShaders had a resource missing, a stage that did not compile or
        a program that did not link (any thread). */
    bool hasShaderError() const noexcept { return shaderError.load(); }

    /** The compile or link log of the last failure (takes the lock). */
    juce::String getShaderErrorText() const;

    /** Splits a shader resource into its stages: lines after a "#vertex___" marker line go to
        the vertex stage, after "#fragment___" to the fragment stage, each followed by a line
        feed; a line feed inside single quotes does not end a line. */
    static ShaderSources splitShaderResource (const juce::String& text);

    /** Texture encoding of a pixel row y: floor ((y + 200) x 512 + 0.5), limited to
        0 .. 8388608 (NaN reads as the lowest value). */
    static juce::uint32 encodeValue (float y) noexcept;
    /** The pixel row of an encoded value. */
    static float decodeValue (juce::uint32 v) noexcept;

    // Plain members written by the owner under `lock`.
    juce::Rectangle<int> plotArea;
    float fMax = 40000.0f, fMin = 20.0f;
    float dBMax = 10.0f, dBMin = -100.0f;
    bool crosshairEnabled = false;
    int fadeLeft = 0, fadeRight = 0, fadeTop = 0, fadeBottom = 0;
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    float highDividerX = 0.0f;  ///< x of 20 kHz, pixels
    float lowDividerX = 0.0f;   ///< x of 20 Hz, pixels
    float levelDividerY = 0.0f; ///< y of -60 dB, pixels
    juce::Colour backgroundColour { juce::Colours::transparentBlack };

    const int textureWidth = 1024, textureHeight = 4;
    int usedWidth = 0;
    int rowsUsed = 0;
    bool textureDirty = false;
    int lastFrameMs = 0;

    juce::Array<PlotLayer*> layers;
    juce::Image dataImage;

    juce::CriticalSection lock;

protected:
    /** The text of a shader resource, empty when absent. */
    virtual juce::String getShaderText (const char* resourceName) const;

    /** The plot's size as the message thread last set it (read these on the render thread,
        never the component's own bounds). */
    int plotWidth = 0, plotHeight = 0;

    std::unique_ptr<juce::OpenGLShaderProgram> rulerProgram, lineProgram;
    std::unique_ptr<Attributes> rulerAttributes, lineAttributes;
    std::unique_ptr<RulerShaderUniforms> rulerUniforms;
    std::unique_ptr<LineShaderUniforms> lineUniforms;
    std::unique_ptr<juce::OpenGLTexture> dataTexture;
    juce::OwnedArray<GLVertexBuffer> lineBuffers;
    std::unique_ptr<GLVertexBuffer> screenQuad;

private:
    std::unique_ptr<juce::OpenGLShaderProgram> buildProgram (const char* resourceName);
    void renderOpenGL() override;

    std::atomic<int> framesRequested { 0 }, requestsDrawn { 0 };

    std::atomic<bool> shaderError { false };
    juce::String shaderErrorText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLPlot)
};
