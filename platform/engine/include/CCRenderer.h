#pragma once

#include "CCMath.h"
#include "ccTypes.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cocos2d {

class GLProgramState;
class RenderBackend;
class Texture2D;

// Quads are read as runs of four vertices.
static_assert(sizeof(V3F_C4B_T2F_Quad) == 4 * sizeof(V3F_C4B_T2F), "a quad is four vertices");

// Batching renderer. Nodes hand it geometry while they are visited; it transforms the vertices
// on the CPU into one buffer and joins consecutive draws of the same texture, blend function and
// program state into one draw call. render() sends the batches to the backend with the current
// projection. Buffers are reused from frame to frame.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // texture may be null (untextured programs); programState null takes the textured default.
    void addQuads(Texture2D* texture, const BlendFunc& blendFunc, GLProgramState* programState,
                  const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4& modelView);
    // Quads already in world coordinates: copied as they are.
    void addTransformedQuads(Texture2D* texture, const BlendFunc& blendFunc,
                             GLProgramState* programState, const V3F_C4B_T2F_Quad* quads,
                             size_t quadCount);
    // The same for one quad: what every sprite hands over, so joining the open batch is inline.
    void addTransformedQuad(Texture2D* texture, const BlendFunc& blendFunc,
                            GLProgramState* programState, const V3F_C4B_T2F_Quad& quad) {
        if (_batchCount > 0 && _batchingEnabled) {
            Batch& open = _batches[_batchCount - 1];
            const size_t used = _vertexCount - open.baseVertex;
            if (open.kept == nullptr && open.texture == texture &&
                open.programState == programState && open.blendFunc == blendFunc &&
                used + 4 <= kMaxBatchVertices && _vertexCount + 4 <= _vertices.size() &&
                _indexCount + 6 <= _indices.size()) {
                V3F_C4B_T2F* out = &_vertices[_vertexCount];
                out[0] = quad.tl;
                out[1] = quad.bl;
                out[2] = quad.tr;
                out[3] = quad.br;
                writeQuadIndices(&_indices[_indexCount], static_cast<uint16_t>(used));
                open.indexCount += 6;
                _vertexCount += 4;
                _indexCount += 6;
                return;
            }
        }
        addTransformedQuads(texture, blendFunc, programState, &quad, 1);
    }
    // Quads in world coordinates that a node keeps from frame to frame: drawn from where they
    // are, without a copy, when they open a batch of their own. They join a batch of the same
    // state that is open (copied then), so batches and draw calls are those of the same quads
    // added one by one. owner holds the quads: the renderer keeps it until the batches are drawn
    // or dropped, and whoever changes the quads meanwhile must write a copy instead.
    void addKeptQuads(Texture2D* texture, const BlendFunc& blendFunc, GLProgramState* programState,
                      const V3F_C4B_T2F_Quad* quads, size_t quadCount,
                      const std::shared_ptr<const void>& owner);
    void addTriangles(Texture2D* texture, const BlendFunc& blendFunc, GLProgramState* programState,
                      const V3F_C4B_T2F* vertices, size_t vertexCount, const uint16_t* indices,
                      size_t indexCount, const Mat4& modelView);

    // The projection of the batches that follow; the pending ones are drawn first.
    void setProjection(const Mat4& projection);
    const Mat4& getProjection() const { return _projection; }

    // Sends the pending batches to the backend and empties them.
    void render();
    // Drops the pending batches without drawing.
    void clearBatches();

    // Off: one draw call per draw (for comparisons).
    void setBatchingEnabled(bool enabled) { _batchingEnabled = enabled; }
    bool isBatchingEnabled() const { return _batchingEnabled; }

    // Counts since the last resetStats.
    size_t getDrawCalls() const { return _drawCalls; }
    size_t getDrawnVertices() const { return _drawnVertices; }
    void resetStats();

    // Where the batches go; the null backend (nothing drawn) by default.
    void setBackend(std::shared_ptr<RenderBackend> backend);
    RenderBackend* getBackend() const { return _backend.get(); }

    // out = in with the positions taken through t; colours and texture coordinates copied.
    // Each coordinate is ((t0 * x + t1 * y) + t2 * z) + t3 in single precision: the same bits
    // whether the lanes are computed one by one or side by side. Inline: a sprite's four
    // vertices are transformed where they are asked for.
    static void transformVertices(const V3F_C4B_T2F* in, size_t count, const Mat4& t,
                                  V3F_C4B_T2F* out) {
#if defined(__SSE2__)
        // The matrix's columns: x, y and z of a vertex at once.
        const __m128 c0 = _mm_loadu_ps(&t.m[0]);
        const __m128 c1 = _mm_loadu_ps(&t.m[4]);
        const __m128 c2 = _mm_loadu_ps(&t.m[8]);
        const __m128 c3 = _mm_loadu_ps(&t.m[12]);
        for (size_t i = 0; i < count; ++i) {
            const Vec3& p = in[i].vertices;
            const __m128 xy =
                _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y)));
            const __m128 r = _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(c2, _mm_set1_ps(p.z))), c3);
            // Read before the position's four lanes overwrite the colour (in may be out).
            const Color4B colors = in[i].colors;
            const Tex2F texCoords = in[i].texCoords;
            _mm_storeu_ps(&out[i].vertices.x, r);
            out[i].colors = colors;
            out[i].texCoords = texCoords;
        }
#else
        // Copied out of the matrix: the stores below are floats too, and would otherwise make
        // the compiler read every entry again for each vertex.
        const float m0 = t.m[0], m1 = t.m[1], m2 = t.m[2], m4 = t.m[4], m5 = t.m[5], m6 = t.m[6];
        const float m8 = t.m[8], m9 = t.m[9], m10 = t.m[10], m12 = t.m[12], m13 = t.m[13],
                    m14 = t.m[14];
        for (size_t i = 0; i < count; ++i) {
            const Vec3& p = in[i].vertices;
            out[i].vertices =
                Vec3(m0 * p.x + m4 * p.y + m8 * p.z + m12, m1 * p.x + m5 * p.y + m9 * p.z + m13,
                     m2 * p.x + m6 * p.y + m10 * p.z + m14);
            out[i].colors = in[i].colors;
            out[i].texCoords = in[i].texCoords;
        }
#endif
    }

    struct Batch {
        Texture2D* texture;
        BlendFunc blendFunc;
        GLProgramState* programState;
        uint32_t firstIndex;
        uint32_t indexCount;
        // Index values are relative to this vertex.
        uint32_t baseVertex;
        // Null for a batch in the renderer's buffers. Otherwise the batch is indexCount / 6
        // quads kept elsewhere, from here on, drawn with the quad index pattern (writeQuadIndices
        // from vertex 0 on); firstIndex and baseVertex are 0.
        const V3F_C4B_T2F_Quad* kept;
    };

    // tl, bl, tr, br from vertex v on: two triangles sharing the bl-tr diagonal.
    static void writeQuadIndices(uint16_t* index, uint16_t v) {
        index[0] = v;
        index[1] = static_cast<uint16_t>(v + 1);
        index[2] = static_cast<uint16_t>(v + 2);
        index[3] = static_cast<uint16_t>(v + 3);
        index[4] = static_cast<uint16_t>(v + 2);
        index[5] = static_cast<uint16_t>(v + 1);
    }
    // Index values are 16-bit: a batch spans at most this many vertices.
    static constexpr size_t kMaxBatchVertices = size_t{UINT16_MAX} + 1;

private:
    // Room for vertexCount more vertices and indexCount more indices in the batch of this
    // state, opened when needed; returns the batch's first free vertex, relative to its base.
    uint32_t reserve(Texture2D* texture, const BlendFunc& blendFunc, GLProgramState* programState,
                     size_t vertexCount, size_t indexCount);
    // Through modelView, or copied when it is null.
    void appendQuads(Texture2D* texture, const BlendFunc& blendFunc, GLProgramState* programState,
                     const V3F_C4B_T2F_Quad* quads, size_t quadCount, const Mat4* modelView);
    // The vertices a batch spans: its kept quads', or the renderer's from its base on (only the
    // last batch is still growing).
    size_t verticesIn(const Batch& batch) const {
        return batch.kept != nullptr ? batch.indexCount / 6 * 4 : _vertexCount - batch.baseVertex;
    }
    // Copies the last batch's kept quads into the renderer's buffers, so that more can join it.
    void takeInKeptQuads();

    std::shared_ptr<RenderBackend> _backend;
    // Sized to their high-water mark; the counts say how much is in use.
    std::vector<V3F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
    std::vector<Batch> _batches;
    size_t _vertexCount = 0;
    size_t _indexCount = 0;
    size_t _batchCount = 0;
    // What holds the pending kept quads.
    std::vector<std::shared_ptr<const void>> _keptOwners;
    Mat4 _projection;
    bool _batchingEnabled = true;
    size_t _drawCalls = 0;
    size_t _drawnVertices = 0;
};

// Where a renderer's batches are drawn. vertices and indices are the renderer's buffers, which
// batches without kept quads index.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void drawBatches(const Mat4& projection, const V3F_C4B_T2F* vertices,
                             size_t vertexCount, const uint16_t* indices, size_t indexCount,
                             const Renderer::Batch* batches, size_t batchCount) = 0;
};

} // namespace cocos2d
