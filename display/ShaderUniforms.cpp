/*
 * Looks up the uniforms of two linked shader programs by name, once, so that drawing code can keep
 * them as objects instead of searching by string. Both constructors fill their members through
 * findUniform, which leaves a null pointer for a name the program does not use. Each name has to
 * match the GLSL spelling exactly, since a misspelt one gives null just as a removed uniform does.
 */
#include "display/ShaderUniforms.h"

std::unique_ptr<juce::OpenGLShaderProgram::Uniform> findUniform (juce::OpenGLShaderProgram& program, const char* name)
{
    // OpenGL returns -1 for a name that is not an active uniform. The test comes first because
    // JUCE's Uniform constructor asserts on such a name in debug builds.
    if (juce::gl::glGetUniformLocation (program.getProgramID(), name) < 0)
        return {};

    return std::make_unique<juce::OpenGLShaderProgram::Uniform> (program, name);
}

LineShaderUniforms::LineShaderUniforms (juce::OpenGLShaderProgram& program)
    : resolution (findUniform (program, "resolution")),
      dataTexResolution (findUniform (program, "dataTexResolution")),
      dataTexture (findUniform (program, "dataTexture")),
      dividePos (findUniform (program, "dividePos")),
      divideColAbove (findUniform (program, "divideColAbove")),
      divideColBelow (findUniform (program, "divideColBelow")),
      mainLineColour (findUniform (program, "mainLineColour")),
      mainLineThickness (findUniform (program, "mainLineThickness")),
      fftLineColour (findUniform (program, "fftLineColour")),
      fftLineThickness (findUniform (program, "fftLineThickness")),
      backgroundColour (findUniform (program, "backgroundColour")),
      plotMinY (findUniform (program, "plotMinY")),
      plotMaxY (findUniform (program, "plotMaxY")),
      plotMinX (findUniform (program, "plotMinX")),
      plotMaxX (findUniform (program, "plotMaxX")),
      maskH (findUniform (program, "maskH")),
      maskV (findUniform (program, "maskV")),
      lineAlpha (findUniform (program, "lineAlpha")),
      mousePosAndAlpha (findUniform (program, "mousePosAndAlpha")),
      dcLevel (findUniform (program, "dcLevel"))
{}

RulerShaderUniforms::RulerShaderUniforms (juce::OpenGLShaderProgram& program)
    : resolution (findUniform (program, "resolution")),
      position (findUniform (program, "position")),
      lineColour (findUniform (program, "lineColour")),
      maskH (findUniform (program, "maskH")),
      maskV (findUniform (program, "maskV")),
      mousePosAndAlpha (findUniform (program, "mousePosAndAlpha"))
{}
