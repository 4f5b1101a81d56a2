/*
 * Turns line segments or a full-screen quad into vertex and index data and moves it to the GPU. A
 * setter fills the write slot and post() swaps it with the pending one; uploadPendingVertices()
 * later swaps that with the read slot and copies it into the GL buffers, after which draw() can
 * use it. The swaps pass whole slots without copying, while indexCount, dirty and uploaded are
 * plain fields that rely on the owner's lock.
 */
#include "display/GLVertexBuffer.h"

using namespace juce::gl;

GLVertexBuffer::GLVertexBuffer (juce::OpenGLContext& owningContext, bool trianglesNotLines)
    : context (owningContext),
      isTriangles (trianglesNotLines)
{
    glGenBuffers (1, &vertexBufferId);
    glGenBuffers (1, &indexBufferId);
}

GLVertexBuffer::~GLVertexBuffer()
{
    glDeleteBuffers (1, &vertexBufferId);
    glDeleteBuffers (1, &indexBufferId);
}

void GLVertexBuffer::setLineVertices (const std::vector<LineSegment>& segments)
{
    writeSlot->vertices.clear();
    writeSlot->indices.clear();

    if (! isTriangles)
    {
        const auto count = std::min ((int) segments.size(), maxSegments);

        for (int k = 0; k < count; ++k)
        {
            const auto& s = segments[(size_t) k];
            writeSlot->vertices.insert (writeSlot->vertices.end(),
                                        { s.x1 + 0.5f, s.y1 + 0.5f, s.x2 + 0.5f, s.y2 + 0.5f });
            // Two vertices per segment, so segment 3 uses indices 6 and 7.
            writeSlot->indices.push_back ((juce::uint32) (2 * k));
            writeSlot->indices.push_back ((juce::uint32) (2 * k + 1));
        }
    }

    post();
}

void GLVertexBuffer::setFullScreenQuad()
{
    writeSlot->vertices.assign ({ -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f });
    writeSlot->indices.assign ({ 0, 2, 1, 0, 3, 2 });
    post();
}

void GLVertexBuffer::post()
{
    const auto newCount = (int) writeSlot->indices.size();

    // An in-place upload rewrites the vertices only and keeps the old allocation and indices,
    // which fits only while the count stays the same. Going from 10 to 12 segments changes 20
    // indices to 24 and forces a full upload.
    if (newCount != indexCount)
        uploaded = false;

    indexCount = newCount;
    writeSlot->ready = true;
    writeSlot = pendingSlot.exchange (writeSlot);
    dirty = true;
    context.triggerRepaint();
}

void GLVertexBuffer::uploadPendingVertices()
{
    // Marks the slot as spent before it goes back to pending. A second call without a new post
    // then gets an unready slot and uploads nothing.
    readSlot->ready = false;
    readSlot = pendingSlot.exchange (readSlot);

    if (! readSlot->ready || readSlot->vertices.empty())
        return;

    glBindBuffer (GL_ARRAY_BUFFER, vertexBufferId);
    const auto vertexBytes = (GLsizeiptr) (readSlot->vertices.size() * sizeof (float));

    if (uploaded)
    {
        glBufferSubData (GL_ARRAY_BUFFER, 0, vertexBytes, readSlot->vertices.data());
        lastUploadInPlace = true;
    }
    else
    {
        glBufferData (GL_ARRAY_BUFFER, vertexBytes, readSlot->vertices.data(), GL_DYNAMIC_DRAW);
        glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBufferId);
        glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) ((size_t) indexCount * sizeof (juce::uint32)),
                      readSlot->indices.data(), GL_DYNAMIC_DRAW);
        lastUploadInPlace = false;
    }

    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);

    std::vector<float>().swap (readSlot->vertices);
    std::vector<juce::uint32>().swap (readSlot->indices);
    dirty = false;
    uploaded = true;
}

void GLVertexBuffer::bindBuffers()
{
    glBindBuffer (GL_ARRAY_BUFFER, vertexBufferId);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBufferId);
}

void GLVertexBuffer::unbindBuffers()
{
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLVertexBuffer::drawElements()
{
    glDrawElements (isTriangles ? GL_TRIANGLES : GL_LINES, indexCount, GL_UNSIGNED_INT, nullptr);
}
