/*
 * Turns the renderer's batches into GL draws on the one device context, renders window-less views
 * into an offscreen framebuffer and reads it back, and paces frames where nothing swaps buffers.
 * GLRenderBackend streams the renderer's vertices and indices into two buffers, sends kept quads
 * through a third, and draws them with a quad index pattern written once at construction.
 * OffscreenTarget makes its texture and framebuffer in bind and remakes them when the size
 * changes; read needs an earlier successful bind. Texture, program, blend and framebuffer changes
 * go through GLDevice's state cache, so raw GL calls for them would leave that cache stale.
 */
#include "GLRenderBackend.h"

#include "CCConsole.h"
#include "CCGLProgram.h"
#include "CCGLProgramState.h"
#include "CCTexture2D.h"
#include "GLDevice.h"

#include <cstring>

namespace cocos2d {

// While GLDevice::get returns null the static stays null, so each later call tries to make the
// backend again.
std::shared_ptr<GLRenderBackend> GLRenderBackend::get() {
    static std::shared_ptr<GLRenderBackend> backend;
    if (backend == nullptr) {
        if (GLDevice* device = GLDevice::get())
            backend = std::make_shared<GLRenderBackend>(device);
    }
    return backend;
}

GLRenderBackend::GLRenderBackend(GLDevice* device) : _device(device) {
    const GLFunctions& gl = device->gl();
    gl.GenBuffers(1, &_vertexBuffer);
    gl.GenBuffers(1, &_indexBuffer);
    gl.GenBuffers(1, &_keptBuffer);
    gl.GenBuffers(1, &_quadIndexBuffer);
    // Six indices per four vertices; quad q starts at vertex q*4, so quad 2 gets base 8.
    std::vector<uint16_t> pattern(Renderer::kMaxBatchVertices / 4 * 6);
    for (size_t q = 0; q < pattern.size() / 6; ++q)
        Renderer::writeQuadIndices(&pattern[q * 6], static_cast<uint16_t>(q * 4));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(pattern.size() * sizeof(uint16_t)), pattern.data(),
                  GL_STATIC_DRAW);
    // Enabled once for the context; drawBatches only points these three arrays at the bound
    // buffer.
    for (GLuint attribute : {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR,
                             GLProgram::VERTEX_ATTRIB_TEX_COORD})
        gl.EnableVertexAttribArray(attribute);
}

GLRenderBackend::~GLRenderBackend() {
    const GLFunctions& gl = _device->gl();
    gl.DeleteBuffers(1, &_vertexBuffer);
    gl.DeleteBuffers(1, &_indexBuffer);
    gl.DeleteBuffers(1, &_keptBuffer);
    gl.DeleteBuffers(1, &_quadIndexBuffer);
}

// Each batch picks its program, projection, texture and blend, binds its vertex source, points the
// attributes at its first vertex and draws its index range.
void GLRenderBackend::drawBatches(const Mat4& projection, const V3F_C4B_T2F* vertices,
                                  size_t vertexCount, const uint16_t* indices, size_t indexCount,
                                  const Renderer::Batch* batches, size_t batchCount) {
    const GLFunctions& gl = _device->gl();
    // The renderer's buffers are uploaded for the first batch that reads them; kept quads each
    // time their batch comes, and drawn with the quad pattern.
    bool uploaded = false;
    const void* bound = nullptr;
    // bound holds the last source pointer, so consecutive batches from the same kept array skip
    // the rebind and upload.
    const auto bindSource = [&](const Renderer::Batch& batch) {
        const void* source = batch.kept != nullptr ? static_cast<const void*>(batch.kept)
                                                   : static_cast<const void*>(vertices);
        if (source == bound)
            return;
        bound = source;
        if (batch.kept != nullptr) {
            gl.BindBuffer(GL_ARRAY_BUFFER, _keptBuffer);
            // Size in whole quads: a kept batch of 12 indices uploads 2 quads.
            gl.BufferData(GL_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(batch.indexCount / 6 * sizeof(V3F_C4B_T2F_Quad)),
                          batch.kept, GL_STREAM_DRAW);
            // Kept batches index through the static pattern, which also replaces the element
            // binding left by renderer batches.
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
            return;
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        // The renderer's arrays are uploaded at most once per call; switching back after a kept
        // batch only rebinds them.
        if (!uploaded) {
            gl.BufferData(GL_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(vertexCount * sizeof(V3F_C4B_T2F)), vertices,
                          GL_STREAM_DRAW);
            gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(indexCount * sizeof(uint16_t)), indices,
                          GL_STREAM_DRAW);
            uploaded = true;
        }
    };

    GLProgramState* defaultState = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Programs whose projection is set in this call.
    GLuint projected[8] = {};
    size_t projectedCount = 0;
    for (size_t b = 0; b < batchCount; ++b) {
        const Renderer::Batch& batch = batches[b];
        GLProgramState* state = batch.programState != nullptr ? batch.programState : defaultState;
        // A batch with no state or an unlinked program is skipped and draws nothing.
        if (state == nullptr || !state->getGLProgram()->isLinked())
            continue;
        GLProgram* program = state->getGLProgram();
        // Made current first because UniformMatrix4fv writes to the program in use.
        _device->useProgram(program->getProgram());
        bool isProjected = false;
        for (size_t i = 0; i < projectedCount; ++i)
            isProjected = isProjected || projected[i] == program->getProgram();
        if (!isProjected) {
            gl.UniformMatrix4fv(program->getProjectionMatrixLocation(), 1, GL_FALSE, projection.m);
            if (projectedCount < sizeof(projected) / sizeof(projected[0]))
                projected[projectedCount++] = program->getProgram();
        }
        state->applyUniforms();
        gl.ActiveTexture(GL_TEXTURE0);
        _device->bindTexture(batch.texture != nullptr ? batch.texture->getName() : 0);
        _device->setBlendFunc(batch.blendFunc.src, batch.blendFunc.dst);

        bindSource(batch);
        // The attributes start at the batch's first vertex, so its 16-bit indices count from
        // baseVertex rather than from the start of the buffer.
        const size_t base = batch.baseVertex * sizeof(V3F_C4B_T2F);
        constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
        gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                               reinterpret_cast<const void*>(base));
        gl.VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                               reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, colors)));
        gl.VertexAttribPointer(
            GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<const void*>(base + offsetof(V3F_C4B_T2F, texCoords)));
        // The offset into the bound element buffer is in bytes: firstIndex 30 starts 60 bytes in.
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_SHORT,
                        reinterpret_cast<const void*>(batch.firstIndex * sizeof(uint16_t)));
    }
}

OffscreenTarget::~OffscreenTarget() {
    destroy();
}

// The framebuffer is unbound before deletion so the device cache never holds a deleted name; the
// zeroed size makes the next bind rebuild.
void OffscreenTarget::destroy() {
    if (_framebuffer != 0) {
        _device->bindFramebuffer(0);
        _device->gl().DeleteFramebuffers(1, &_framebuffer);
        _framebuffer = 0;
    }
    _device->deleteTexture(_colorTexture);
    _colorTexture = 0;
    _width = _height = 0;
}

bool OffscreenTarget::bind(int width, int height) {
    // Sizes above the device's texture limit are refused before any GL object is made.
    if (width <= 0 || height <= 0 || width > _device->getMaxTextureSize() ||
        height > _device->getMaxTextureSize())
        return false;
    if (_framebuffer != 0 && width == _width && height == _height) {
        _device->bindFramebuffer(_framebuffer);
        return true;
    }
    destroy();
    const GLFunctions& gl = _device->gl();
    gl.GenTextures(1, &_colorTexture);
    _device->bindTexture(_colorTexture);
    // Null data reserves storage without filling it.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter samples mipmaps, which this texture lacks; without these lines
    // it could not be sampled.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.GenFramebuffers(1, &_framebuffer);
    _device->bindFramebuffer(_framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _colorTexture, 0);
    // On failure destroy leaves the target empty, so hasFrame returns false.
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log("Offscreen framebuffer of %dx%d is not complete", width, height);
        destroy();
        return false;
    }
    _width = width;
    _height = height;
    return true;
}

bool OffscreenTarget::read(std::vector<unsigned char>& rgba, int& width, int& height) {
    if (_framebuffer == 0)
        return false;
    // readFramebuffer reads whatever framebuffer is bound, so this one is bound first.
    _device->bindFramebuffer(_framebuffer);
    width = _width;
    height = _height;
    readFramebuffer(_device, 0, 0, _width, _height, rgba);
    return true;
}

FramePacer::~FramePacer() {
    // Fences exist only when the device has them, so DeleteSync is not called otherwise.
    for (GLsync fence : _fences)
        _device->gl().DeleteSync(fence);
}

void FramePacer::frameDone() {
    const GLFunctions& gl = _device->gl();
    if (!_device->hasFences()) {
        // Without fences, blocks until the GPU has run every queued command.
        gl.Finish();
        return;
    }
    // The APPLE names carry the same values as the core ones.
    _fences.push_back(gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE_APPLE, 0));
    // With a limit of 2, the third fence pushed makes the loop wait for the first frame's fence.
    while (_fences.size() > kFramesInFlight) {
        // Bounded, so that a stalled driver slows the loop without stopping it.
        constexpr GLuint64 kWaitNanoseconds = 1000000000;
        // One second at most; the wait's result is not checked and the fence is deleted either
        // way. The flush bit sends queued commands so the fence can signal.
        gl.ClientWaitSync(_fences.front(), GL_SYNC_FLUSH_COMMANDS_BIT_APPLE, kWaitNanoseconds);
        gl.DeleteSync(_fences.front());
        _fences.pop_front();
    }
}

void readFramebuffer(GLDevice* device, int x, int y, int width, int height,
                     std::vector<unsigned char>& rgba) {
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    device->gl().ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL gives the bottom row first.
    std::vector<unsigned char> swap(row);
    // Swaps rows pairwise from both ends: height 5 swaps 0 with 4 and 1 with 3, leaving row 2;
    // heights 0 and 1 swap nothing.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = rgba.data() + static_cast<size_t>(top) * row;
        unsigned char* b = rgba.data() + static_cast<size_t>(bottom) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
}

} // namespace cocos2d
