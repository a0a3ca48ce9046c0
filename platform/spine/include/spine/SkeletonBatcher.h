#pragma once

// Turns a posed skeleton into triangles for the renderer: the region and mesh attachments of
// its slots in draw order, coloured by tint, skeleton, slot and attachment, in runs that share a
// texture and blend mode. The buffers are kept from one build to the next, so a warmed-up
// batcher allocates nothing.
#include "ccTypes.h"
#include "spine/Skeleton.h"

#include <cstdint>
#include <vector>

namespace spine {

// Consecutive triangles drawn with one texture and blend mode; indices count from firstVertex.
struct SkeletonBatch {
    void* texture;
    spBlendMode blendMode;
    bool premultipliedAlpha;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndex;
    uint32_t indexCount;
};

class SkeletonBatcher {
public:
    // Whether a page texture holds colours multiplied by alpha (vertex colours then are too).
    using PremultipliedTest = bool (*)(const void* texture);

    explicit SkeletonBatcher(PremultipliedTest premultiplied = nullptr)
        : _premultiplied(premultiplied) {}

    // tint: red, green, blue and alpha multiplied into every colour.
    void build(const spSkeleton& skeleton, const float tint[4]);

    const cocos2d::V3F_C4B_T2F* vertices() const { return _vertices.data(); }
    size_t vertexCount() const { return _vertexCount; }
    const uint16_t* indices() const { return _indices.data(); }
    size_t indexCount() const { return _indexCount; }
    const std::vector<SkeletonBatch>& batches() const { return _batches; }

private:
    void add(void* texture, spBlendMode blendMode, const float* positions, const float* uvs,
             int vertexCount, const unsigned short* triangles, int indexCount, const float* color);

    PremultipliedTest _premultiplied;
    // Sized to their high-water mark; the counts say how much is in use.
    std::vector<cocos2d::V3F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
    size_t _vertexCount = 0;
    size_t _indexCount = 0;
    std::vector<SkeletonBatch> _batches;
    std::vector<float> _world;
};

} // namespace spine
