/*
 * Turns a posed skeleton into vertex and index arrays grouped into batches that share a texture
 * and blend mode. build walks the slots in draw order, computes each attachment's world vertices
 * and multiplies the tint, skeleton, slot and attachment colours, then calls add, which appends
 * vertices and 16-bit indices and opens a new batch when the texture, blend mode or vertex budget
 * changes. The vertex and index buffers only grow and are reused between builds; the counters mark
 * how much of them the current build has filled.
 */
#include "spine/SkeletonBatcher.h"

namespace spine {

namespace {

// Two triangles covering a region quad's four corners.
const unsigned short kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

} // namespace

void SkeletonBatcher::build(const spSkeleton& skeleton, const float tint[4]) {
    // Buffers keep their size; resetting the counts makes this build overwrite them from the
    // start.
    _vertexCount = 0;
    _indexCount = 0;
    _batches.clear();
    for (const spSlot* slot : skeleton.drawOrder) {
        // A slot that yields no world vertices is skipped before its attachment is read.
        const int vertexCount = spSlot_computeWorldVertices(skeleton, *slot, _world);
        if (vertexCount == 0)
            continue;
        const spAttachment* attachment = slot->attachment;
        float color[4] = {tint[0] * skeleton.r * slot->r, tint[1] * skeleton.g * slot->g,
                          tint[2] * skeleton.b * slot->b, tint[3] * skeleton.a * slot->a};
        const spBlendMode blendMode = slot->data->blendMode;
        // Any attachment type other than a region is read as a mesh base here.
        if (attachment->type == spAttachmentType::Region) {
            const auto& region = *static_cast<const spRegionAttachment*>(attachment);
            const float tinted[4] = {color[0] * region.r, color[1] * region.g, color[2] * region.b,
                                     color[3] * region.a};
            add(region.rendererObject, blendMode, _world.data(), region.uvs, vertexCount,
                kQuadTriangles, 6, tinted);
        } else {
            const auto& mesh = *static_cast<const spMeshBase*>(attachment);
            const float tinted[4] = {color[0] * mesh.r, color[1] * mesh.g, color[2] * mesh.b,
                                     color[3] * mesh.a};
            add(mesh.rendererObject, blendMode, _world.data(), mesh.uvs.data(), vertexCount,
                mesh.triangles.data(), int(mesh.triangles.size()), tinted);
        }
    }
}

void SkeletonBatcher::add(void* texture, spBlendMode blendMode, const float* positions,
                          const float* uvs, int vertexCount, const unsigned short* triangles,
                          int indexCount, const float* color) {
    // An attachment with no triangles adds nothing, not even an empty batch.
    if (indexCount == 0)
        return;
    // With premultiplied alpha the RGB channels are scaled by alpha: colour (1, 0.5, 0, 0.5)
    // becomes (0.5, 0.25, 0, 0.5).
    const bool premultiplied = _premultiplied != nullptr && _premultiplied(texture);
    const float alpha = color[3];
    const float scale = premultiplied ? alpha : 1.0f;
    const cocos2d::Color4B tint(
        cocos2d::Color4F(color[0] * scale, color[1] * scale, color[2] * scale, alpha));
    // Indices are 16 bits and count from the batch's first vertex: a full batch starts anew.
    if (_batches.empty() || _batches.back().texture != texture ||
        _batches.back().blendMode != blendMode ||
        _batches.back().vertexCount + uint32_t(vertexCount) > 65536) {
        // The new batch records where its vertices and indices begin in the shared buffers; its
        // counts start at zero and grow below.
        _batches.push_back(SkeletonBatch{texture, blendMode, premultiplied, uint32_t(_vertexCount),
                                         0, uint32_t(_indexCount), 0});
    }
    SkeletonBatch& batch = _batches.back();
    // Buffers grow only, never shrink, so capacity from earlier builds is reused.
    if (_vertices.size() < _vertexCount + size_t(vertexCount))
        _vertices.resize(_vertexCount + size_t(vertexCount));
    if (_indices.size() < _indexCount + size_t(indexCount))
        _indices.resize(_indexCount + size_t(indexCount));
    cocos2d::V3F_C4B_T2F* vertex = _vertices.data() + _vertexCount;
    for (int i = 0; i < vertexCount; ++i, ++vertex) {
        vertex->vertices = cocos2d::Vec3(positions[i * 2], positions[i * 2 + 1], 0.0f);
        vertex->colors = tint;
        vertex->texCoords = cocos2d::Tex2F(uvs[i * 2], uvs[i * 2 + 1]);
    }
    const uint32_t base = batch.vertexCount;
    uint16_t* index = _indices.data() + _indexCount;
    for (int i = 0; i < indexCount; ++i)
        index[i] = uint16_t(base + triangles[i]);
    _vertexCount += size_t(vertexCount);
    _indexCount += size_t(indexCount);
    batch.vertexCount += uint32_t(vertexCount);
    batch.indexCount += uint32_t(indexCount);
}

} // namespace spine
