#pragma once

#include <juce_opengl/juce_opengl.h>

#include <memory>

/** A uniform of a program, or null when the program does not declare it (or the compiler
    removed it as unused); every use of a null uniform is skipped. Render thread only. */
std::unique_ptr<juce::OpenGLShaderProgram::Uniform> findUniform (juce::OpenGLShaderProgram& program, const char* name);

/** The curve program's uniforms. */
struct LineShaderUniforms
{
    explicit LineShaderUniforms (juce::OpenGLShaderProgram& program);

    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> resolution, dataTexResolution, dataTexture, dividePos,
        divideColAbove, divideColBelow, mainLineColour, mainLineThickness, fftLineColour, fftLineThickness,
        backgroundColour, plotMinY, plotMaxY, plotMinX, plotMaxX, maskH, maskV, lineAlpha, mousePosAndAlpha, dcLevel;
};

/** The grid program's uniforms. */
struct RulerShaderUniforms
{
    explicit RulerShaderUniforms (juce::OpenGLShaderProgram& program);

    std::unique_ptr<juce::OpenGLShaderProgram::Uniform> resolution, position, lineColour, maskH, maskV,
        mousePosAndAlpha;
};
