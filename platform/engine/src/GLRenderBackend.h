#pragma once

// The GL side of the renderer and the offscreen framebuffer of window-less views. Internal to
// the engine.
#include "CCRenderer.h"

#include <deque>
#include <vector>

namespace cocos2d {

class GLDevice;

// Draws batches with the device's context into whatever framebuffer is bound.
class GLRenderBackend : public RenderBackend {
public:
    // The process's backend, or null without a GL device.
    static std::shared_ptr<GLRenderBackend> get();
    explicit GLRenderBackend(GLDevice* device);
    ~GLRenderBackend() override;

    void drawBatches(const Mat4& projection, const V3F_C4B_T2F* vertices, size_t vertexCount,
                     const uint16_t* indices, size_t indexCount, const Renderer::Batch* batches,
                     size_t batchCount) override;

private:
    GLDevice* _device;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    // Kept quads go through their own buffer; the quad pattern's indices are written once.
    GLuint _keptBuffer = 0;
    GLuint _quadIndexBuffer = 0;
};

// A framebuffer with an RGBA colour texture, resized on demand.
class OffscreenTarget {
public:
    explicit OffscreenTarget(GLDevice* device) : _device(device) {}
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // Binds the framebuffer at the given size; false when it cannot be made.
    bool bind(int width, int height);
    // Reads the whole target, top row first.
    bool read(std::vector<unsigned char>& rgba, int& width, int& height);
    bool hasFrame() const { return _framebuffer != 0; }

private:
    void destroy();

    GLDevice* _device;
    GLuint _framebuffer = 0;
    GLuint _colorTexture = 0;
    int _width = 0;
    int _height = 0;
};

// Paces frames where nothing swaps buffers: the GL driver queues the commands of a frame and
// may rasterise them later, so without a wait the CPU side runs ahead and the queue (with each
// frame's vertex data) grows without bound. After each frame a fence goes in, and the oldest is
// waited for while more than kFramesInFlight are out; without fences each frame is finished.
class FramePacer {
public:
    static constexpr size_t kFramesInFlight = 2;

    explicit FramePacer(GLDevice* device) : _device(device) {}
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    void frameDone();

private:
    GLDevice* _device;
    std::deque<GLsync> _fences;
};

// Reads the bound framebuffer's rectangle (origin bottom-left) as RGBA, top row first.
void readFramebuffer(GLDevice* device, int x, int y, int width, int height,
                     std::vector<unsigned char>& rgba);

} // namespace cocos2d
