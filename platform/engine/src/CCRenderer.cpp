/*
 * Gathers textured quads and triangles into shared vertex and index buffers and hands them to a
 * backend in render. They are split into batches by texture, blend function, program state and a
 * per-batch vertex limit. reserve decides whether a draw extends the last batch or opens a new
 * one, and makes room; the add methods then write right after it. Kept quads are referenced in
 * their owner's memory, held alive through _keptOwners until clearBatches, and copied in only when
 * a later draw extends their batch. Buffers keep their size across frames; only the counts reset.
 */
#include "CCRenderer.h"

#include <algorithm>
#include <cstring>

namespace cocos2d {

namespace {
template <typename T> void growTo(std::vector<T>& buffer, size_t needed) {
    // Growing to at least double keeps many small appends amortized linear; buffers never shrink.
    if (buffer.size() < needed)
        buffer.resize(std::max(needed, buffer.size() * 2));
}
} // namespace

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

uint32_t Renderer::reserve(Texture2D* texture, const BlendFunc& blendFunc,
                           GLProgramState* programState, size_t vertexCount, size_t indexCount) {
    // Extending needs the same texture, blend and program, and room for the new vertices under
    // kMaxBatchVertices.
    if (_batchingEnabled && _batchCount > 0) {
        Batch& last = _batches[_batchCount - 1];
        const size_t used = verticesIn(last);
        if (last.texture == texture && last.blendFunc == blendFunc &&
            last.programState == programState && used + vertexCount <= kMaxBatchVertices) {
            // Taken in first: the room below comes after its quads.
            if (last.kept != nullptr)
                takeInKeptQuads();
            growTo(_vertices, _vertexCount + vertexCount);
            growTo(_indices, _indexCount + indexCount);
            last.indexCount += static_cast<uint32_t>(indexCount);
            // The offset is relative to the batch's base vertex: a batch already holding 8
            // vertices returns 8, so the next quad's indices start at 8.
            return static_cast<uint32_t>(used);
        }
    }
    growTo(_vertices, _vertexCount + vertexCount);
    growTo(_indices, _indexCount + indexCount);
    // _batches.size() is capacity and _batchCount the number in use; when full it grows by half
    // plus one, e.g. from 4 to 7.
    if (_batches.size() == _batchCount)
        _batches.resize(_batchCount + 1 + _batchCount / 2);
    _batches[_batchCount++] = Batch{texture,
                                    blendFunc,
                                    programState,
                                    static_cast<uint32_t>(_indexCount),
                                    static_cast<uint32_t>(indexCount),
                                    static_cast<uint32_t>(_vertexCount),
                                    nullptr};
    // A new batch starts at the current ends of both buffers, so its indices count from 0.
    return 0;
}

void Renderer::takeInKeptQuads() {
    Batch& last = _batches[_batchCount - 1];
    // Six indices a quad: a kept batch with 12 indices holds 2 quads, copied as 8 vertices with
    // indices based at 0 and 4.
    const size_t quadCount = last.indexCount / 6;
    growTo(_vertices, _vertexCount + quadCount * 4);
    growTo(_indices, _indexCount + quadCount * 6);
    std::memcpy(&_vertices[_vertexCount], &last.kept->tl, quadCount * sizeof(V3F_C4B_T2F_Quad));
    uint16_t* index = &_indices[_indexCount];
    for (size_t q = 0; q < quadCount; ++q, index += 6)
        writeQuadIndices(index, static_cast<uint16_t>(q * 4));
    last.kept = nullptr;
    last.baseVertex = static_cast<uint32_t>(_vertexCount);
    last.firstIndex = static_cast<uint32_t>(_indexCount);
    _vertexCount += quadCount * 4;
    _indexCount += quadCount * 6;
}

void Renderer::addKeptQuads(Texture2D* texture, const BlendFunc& blendFunc,
                            GLProgramState* programState, const V3F_C4B_T2F_Quad* quads,
                            size_t quadCount, const std::shared_ptr<const void>& owner) {
    // Without batching each quad is copied in on its own, each opening its own batch.
    if (!_batchingEnabled) {
        for (size_t q = 0; q < quadCount; ++q)
            addTransformedQuads(texture, blendFunc, programState, &quads[q], 1);
        return;
    }
    constexpr size_t kMaxQuads = kMaxBatchVertices / 4;
    if (_batchCount > 0) {
        // What fits into an open batch of the same state joins it, as one by one.
        const Batch& open = _batches[_batchCount - 1];
        if (open.texture == texture && open.blendFunc == blendFunc &&
            open.programState == programState) {
            const size_t used = verticesIn(open);
            // Only whole quads that fit join: with 10 vertex slots left, 2 quads join and the rest
            // become kept batches.
            const size_t joining = std::min(quadCount, (kMaxBatchVertices - used) / 4);
            addTransformedQuads(texture, blendFunc, programState, quads, joining);
            quads += joining;
            quadCount -= joining;
        }
    }
    if (quadCount == 0)
        return;
    // One owner entry per call keeps the quads' memory valid until clearBatches, however many
    // batches point into it.
    _keptOwners.push_back(owner);
    while (quadCount > 0) {
        const size_t n = std::min(quadCount, kMaxQuads);
        if (_batches.size() == _batchCount)
            _batches.resize(_batchCount + 1 + _batchCount / 2);
        // First index and base vertex stay 0 until takeInKeptQuads copies these quads into the
        // buffers.
        _batches[_batchCount++] =
            Batch{texture, blendFunc, programState, 0, static_cast<uint32_t>(n * 6), 0, quads};
        quads += n;
        quadCount -= n;
    }
}

void Renderer::addQuads(Texture2D* texture, const BlendFunc& blendFunc,
                        GLProgramState* programState, const V3F_C4B_T2F_Quad* quads,
                        size_t quadCount, const Mat4& modelView) {
    appendQuads(texture, blendFunc, programState, quads, quadCount, &modelView);
}

void Renderer::addTransformedQuads(Texture2D* texture, const BlendFunc& blendFunc,
                                   GLProgramState* programState, const V3F_C4B_T2F_Quad* quads,
                                   size_t quadCount) {
    appendQuads(texture, blendFunc, programState, quads, quadCount, nullptr);
}

void Renderer::appendQuads(Texture2D* texture, const BlendFunc& blendFunc,
                           GLProgramState* programState, const V3F_C4B_T2F_Quad* quads,
                           size_t quadCount, const Mat4* modelView) {
    // Quads larger than one batch go in several.
    constexpr size_t kMaxQuads = kMaxBatchVertices / 4;
    while (quadCount > 0) {
        const size_t n = std::min(quadCount, kMaxQuads);
        // reserve may open a new batch, so first is 0 or the count already in the batch, and each
        // quad's indices are offset by it.
        const uint32_t first = reserve(texture, blendFunc, programState, n * 4, n * 6);
        if (modelView != nullptr)
            transformVertices(&quads->tl, n * 4, *modelView, &_vertices[_vertexCount]);
        else
            std::memcpy(&_vertices[_vertexCount], &quads->tl, n * sizeof(V3F_C4B_T2F_Quad));
        uint16_t* index = &_indices[_indexCount];
        for (size_t q = 0; q < n; ++q, index += 6)
            writeQuadIndices(index, static_cast<uint16_t>(first + q * 4));
        _vertexCount += n * 4;
        _indexCount += n * 6;
        quads += n;
        quadCount -= n;
    }
}

void Renderer::addTriangles(Texture2D* texture, const BlendFunc& blendFunc,
                            GLProgramState* programState, const V3F_C4B_T2F* vertices,
                            size_t vertexCount, const uint16_t* indices, size_t indexCount,
                            const Mat4& modelView) {
    // Unlike quads, triangles over one batch's vertex limit are not split, so such a draw is
    // dropped.
    if (vertexCount == 0 || indexCount == 0 || vertexCount > kMaxBatchVertices)
        return;
    const uint32_t first = reserve(texture, blendFunc, programState, vertexCount, indexCount);
    transformVertices(vertices, vertexCount, modelView, &_vertices[_vertexCount]);
    uint16_t* index = &_indices[_indexCount];
    // An index at or past vertexCount is written as this draw's first vertex.
    for (size_t i = 0; i < indexCount; ++i)
        index[i] = static_cast<uint16_t>(first + (indices[i] < vertexCount ? indices[i] : 0));
    _vertexCount += vertexCount;
    _indexCount += indexCount;
}

void Renderer::setProjection(const Mat4& projection) {
    // Queued geometry is drawn with the old projection before it changes.
    if (_batchCount > 0)
        render();
    _projection = projection;
}

void Renderer::render() {
    if (_batchCount > 0 && _backend != nullptr) {
        _backend->drawBatches(_projection, _vertices.data(), _vertexCount, _indices.data(),
                              _indexCount, _batches.data(), _batchCount);
    }
    // Statistics are counted even with no backend set.
    _drawCalls += _batchCount;
    _drawnVertices += _vertexCount;
    for (size_t b = 0; b < _batchCount; ++b) {
        // Kept quads are not in _vertexCount, so their vertices come from the index count: 12
        // indices add 8.
        if (_batches[b].kept != nullptr)
            _drawnVertices += _batches[b].indexCount / 6 * 4;
    }
    clearBatches();
}

void Renderer::clearBatches() {
    _vertexCount = 0;
    _indexCount = 0;
    _batchCount = 0;
    // Drops the references that kept the kept quads' memory alive.
    _keptOwners.clear();
}

void Renderer::resetStats() {
    _drawCalls = 0;
    _drawnVertices = 0;
}

void Renderer::setBackend(std::shared_ptr<RenderBackend> backend) {
    if (backend == _backend)
        return;
    // Batches queued before the switch are discarded, not drawn.
    clearBatches();
    _backend = std::move(backend);
}

} // namespace cocos2d
