/*
 * Exercises OpenGLPlot's static functions without creating a plot. One pair packs a plot value
 * into a 24-bit fixed-point code and unpacks it again; the other function cuts a combined shader
 * resource into vertex and fragment source. The last test runs the embedded resources through the
 * same splitter, so a change to the marker rules affects both shader tests.
 */
#include <gtest/gtest.h>

#include "display/OpenGLPlot.h"

#include "GravlowBinaryData.h"

TEST (OpenGLPlotTexture, EncodingMatchesTheTextureFormat)
{
    // clang-format off
    struct Case { float y; juce::uint32 code; float decoded; };
    // clang-format on
    const Case cases[] {
        { -200.0f, 0u, -200.0f },
        { -1000.0f, 0u, -200.0f },
        { 0.0f, 102400u, 0.0f },
        { 100.25f, 153728u, 100.25f },
        { 16184.0f, 8388608u, 16184.0f },
        { 1.0e9f, 8388608u, 16184.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0u, -200.0f },
        { std::numeric_limits<float>::infinity(), 8388608u, 16184.0f },
    };

    for (const auto& c : cases)
    {
        const auto code = OpenGLPlot::encodeValue (c.y);
        EXPECT_EQ (code, c.code) << "y = " << c.y;
        EXPECT_FLOAT_EQ (OpenGLPlot::decodeValue (code), c.decoded) << "y = " << c.y;
    }

    // R, G, B of the examples.
    EXPECT_EQ (OpenGLPlot::encodeValue (0.0f) >> 16, 1u);
    EXPECT_EQ ((OpenGLPlot::encodeValue (0.0f) >> 8) & 255u, 144u);
    // 153728 = 2 · 65536 + 88 · 256 + 128, so the three bytes are 2, 88 and 128.
    EXPECT_EQ ((OpenGLPlot::encodeValue (100.25f) >> 8) & 255u, 88u);
    EXPECT_EQ (OpenGLPlot::encodeValue (100.25f) & 255u, 128u);

    // One code step is 1/512, so rounding to the nearest code misses by at most 1/1024.
    for (float y = -200.0f; y < 16184.0f; y += 13.37f)
        ASSERT_NEAR (OpenGLPlot::decodeValue (OpenGLPlot::encodeValue (y)), y, 1.0 / 1024.0) << y;
}

TEST (OpenGLPlotShaders, ResourceSplitsIntoStages)
{
    // Text before the first marker is dropped, a marker counts anywhere in its line, even inside a
    // comment, and a stage may be resumed later. The unterminated last line gains a line feed.
    const auto split = OpenGLPlot::splitShaderResource (
        "ignored\nalso ignored\n#vertex___\na\n#fragment___\nb\n\n// #vertex___ here\nc");
    EXPECT_EQ (split.vertex, juce::String ("a\nc\n"));
    EXPECT_EQ (split.fragment, juce::String ("b\n\n"));

    // A line feed between single quotes stays inside its line.
    const auto quoted = OpenGLPlot::splitShaderResource ("#fragment___\nx 'y\nz' w\nnext");
    EXPECT_EQ (quoted.fragment, juce::String ("x 'y\nz' w\nnext\n"));
}

TEST (OpenGLPlotShaders, EmbeddedProgramsHaveBothStagesInVersion330)
{
    for (auto name : { "LineShader_shader", "RulerShader_shader" })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto split = OpenGLPlot::splitShaderResource (juce::String::fromUTF8 (data, size));
        EXPECT_TRUE (split.vertex.startsWith ("#version 330\n")) << name;
        EXPECT_TRUE (split.fragment.startsWith ("#version 330\n")) << name;
        EXPECT_TRUE (split.vertex.contains ("aPosition")) << name;
    }

    int size = 0;
    EXPECT_EQ (BinaryData::getNamedResource ("HandleShader_shader", size), nullptr);
}
