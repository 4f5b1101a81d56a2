#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <vector>

/** One grid or divider line in pixels relative to the plot area. */
struct LineSegment
{
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
};

/**
    A vertex buffer and an index buffer on the GPU, fed from the message thread through three
    staging slots: the writer fills its slot and swaps it with the pending one, the render thread
    swaps the pending one with its own and uploads it. Each slot belongs to one side at a time.

    Posts and uploads are made while the owning plot's lock is held, so the counters and flags
    are never read while they change. Construction and destruction happen on the render thread
    with the context current (they create and delete the GL buffer names).
*/
class GLVertexBuffer
{
public:
    GLVertexBuffer (juce::OpenGLContext& owningContext, bool trianglesNotLines);
    ~GLVertexBuffer();

    /** Message side: builds a line list (two vertices at pixel centres per segment, at most 65535
        segments) and posts it. A triangle buffer or empty input posts empty geometry. */
    void setLineVertices (const std::vector<LineSegment>& segments);

    /** Posts the two triangles that cover clip space. */
    void setFullScreenQuad();

    /** Render side: takes the newest posted geometry into the GPU buffers. */
    void uploadPendingVertices();

    /** Render side: draws the uploaded geometry with the bound program; `enableAttributes`
        and `disableAttributes` bracket the draw call. */
    template <typename Attributes>
    void draw (Attributes& attributes)
    {
        if (! uploaded || indexCount == 0)
            return;

        bindBuffers();
        attributes.enable (context);
        drawElements();
        attributes.disable (context);
        unbindBuffers();
    }

    bool isDirty() const noexcept { return dirty; }
    bool isUploaded() const noexcept { return uploaded; }
    int getIndexCount() const noexcept { return indexCount; }
    /** True when the last upload replaced the vertices in place (index count unchanged). */
    bool wasLastUploadInPlace() const noexcept { return lastUploadInPlace; }

    static constexpr int maxSegments = 65535;

private:
    struct Slot
    {
        std::vector<float> vertices; // x, y pairs
        std::vector<juce::uint32> indices;
        bool ready = false;
    };

    void post();
    void bindBuffers();
    void unbindBuffers();
    void drawElements();

    juce::OpenGLContext& context;
    const bool isTriangles;
    juce::uint32 vertexBufferId = 0, indexBufferId = 0;
    int indexCount = 0;
    Slot slots[3];
    Slot* writeSlot = &slots[0];
    std::atomic<Slot*> pendingSlot { &slots[1] };
    Slot* readSlot = &slots[2];
    bool dirty = false;
    bool uploaded = false;
    bool lastUploadInPlace = false;

    JUCE_DECLARE_NON_COPYABLE (GLVertexBuffer)
};
