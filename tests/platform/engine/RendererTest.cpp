/*
 * Tests the renderer's batching through a RecordingBackend, which keeps the last batches, vertices
 * and indices handed to it. Quads of one texture and blend func in a row share a batch, and each
 * batch indexes from its own first vertex. No batch spans more vertices than a 16-bit index
 * reaches. Quads handed over already transformed, or kept in a buffer of their own, must come out
 * as the same batches, indices and vertices the renderer makes when it transforms them itself. One
 * test also compares transformVertices bit for bit with its formula written out.
 */
#include "RecordingBackend.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

using namespace cocos2d;

namespace {

// These are the corners of the unit square at z 0; colours and texture coordinates stay zero.
V3F_C4B_T2F_Quad unitQuad() {
    V3F_C4B_T2F_Quad quad{};
    quad.bl.vertices = Vec3(0, 0, 0);
    quad.br.vertices = Vec3(1, 0, 0);
    quad.tl.vertices = Vec3(0, 1, 0);
    quad.tr.vertices = Vec3(1, 1, 0);
    return quad;
}

class RendererTest : public ::testing::Test {
protected:
    // Each test gets a fresh renderer drawing into its own recording backend.
    void SetUp() override { renderer.setBackend(backend); }

    void addQuad(Texture2D* texture, const BlendFunc& blend = BlendFunc::ALPHA_PREMULTIPLIED,
                 const Mat4& transform = Mat4::IDENTITY) {
        const V3F_C4B_T2F_Quad quad = unitQuad();
        renderer.addQuads(texture, blend, nullptr, &quad, 1, transform);
    }

    std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
    Renderer renderer;
    // Only their addresses count.
    Texture2D* a = reinterpret_cast<Texture2D*>(0x10);
    Texture2D* b = reinterpret_cast<Texture2D*>(0x20);
};

} // namespace

// Traced: the first two a quads share one batch of 12 indices, and b breaks it. The next a starts
// a new batch, and the same texture with ADDITIVE breaks again, so there are four batches and four
// draw calls.
TEST_F(RendererTest, ConsecutiveDrawsOfOneStateShareABatchInDrawingOrder) {
    addQuad(a);
    addQuad(a);
    addQuad(b);
    addQuad(a);
    addQuad(a, BlendFunc::ADDITIVE);
    renderer.render();
    ASSERT_EQ(backend->batches.size(), 4u);
    EXPECT_EQ(backend->batches[0].texture, a);
    EXPECT_EQ(backend->batches[0].indexCount, 12u);
    EXPECT_EQ(backend->batches[1].texture, b);
    EXPECT_EQ(backend->batches[2].texture, a);
    EXPECT_EQ(backend->batches[3].blendFunc, BlendFunc::ADDITIVE);
    EXPECT_EQ(renderer.getDrawCalls(), 4u);

    // With batching off, each quad is a batch of its own, even with equal state.
    renderer.setBatchingEnabled(false);
    addQuad(a);
    addQuad(a);
    renderer.render();
    EXPECT_EQ(backend->batches.size(), 2u);
}

TEST_F(RendererTest, VerticesAreTransformedAndIndexedPerBatch) {
    addQuad(a, BlendFunc::ALPHA_PREMULTIPLIED, Mat4::createTranslation(10, 20, 0));
    addQuad(b, BlendFunc::ALPHA_PREMULTIPLIED, Mat4::createScale(3, 3, 1));
    renderer.render();
    ASSERT_EQ(backend->vertices.size(), 8u);
    // Index 3 of each quad is its br corner. (1, 0, 0) moved by (10, 20) gives (11, 20, 0), and
    // scaled by 3 it gives (3, 0, 0).
    EXPECT_EQ(backend->vertices[3].vertices, Vec3(11, 20, 0)) << "br of the first quad";
    EXPECT_EQ(backend->vertices[7].vertices, Vec3(3, 0, 0)) << "br of the second quad";
    // Both batches index from their own first vertex.
    const std::vector<uint16_t> quadIndices = {0, 1, 2, 3, 2, 1};
    EXPECT_EQ(std::vector<uint16_t>(backend->indices.begin(), backend->indices.begin() + 6),
              quadIndices);
    EXPECT_EQ(std::vector<uint16_t>(backend->indices.begin() + 6, backend->indices.end()),
              quadIndices);
    // The second batch starts after the first quad's four vertices.
    EXPECT_EQ(backend->batches[1].baseVertex, 4u);
}

TEST(RendererTransform, VerticesTakeTheBitsOfTheFormulaWrittenOut) {
    // Rounding shows in every coordinate: no entry or vertex is a small integer.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    // Even rounds keep z at 0 and odd rounds give it a value, so the z column is exercised both
    // with and without a contribution.
    for (int round = 0; round < 200; ++round) {
        Mat4 t;
        for (float& m : t.m)
            m = value(random) / 7.0f;
        V3F_C4B_T2F in[5];
        for (V3F_C4B_T2F& v : in) {
            v.vertices = Vec3(value(random) / 3.0f, value(random) / 11.0f,
                              round % 2 == 0 ? 0.0f : value(random) / 13.0f);
            v.colors = Color4B(static_cast<uint8_t>(round), 2, 3, 4);
            v.texCoords = Tex2F(value(random), value(random));
        }
        V3F_C4B_T2F out[5];
        Renderer::transformVertices(in, 5, t, out);
        for (int i = 0; i < 5; ++i) {
            const Vec3& p = in[i].vertices;
            const float* m = t.m;
            // The sums are grouped left to right, with m[12], m[13] and m[14] added last. memcmp
            // compares bits, so a result from another grouping or from a fused multiply-add would
            // differ in some round.
            const Vec3 expected(((m[0] * p.x + m[4] * p.y) + m[8] * p.z) + m[12],
                                ((m[1] * p.x + m[5] * p.y) + m[9] * p.z) + m[13],
                                ((m[2] * p.x + m[6] * p.y) + m[10] * p.z) + m[14]);
            ASSERT_EQ(std::memcmp(&out[i].vertices, &expected, sizeof expected), 0)
                << "round " << round << ", vertex " << i;
            // Colours and texture coordinates are expected to pass through unchanged.
            EXPECT_EQ(std::memcmp(&out[i].colors, &in[i].colors, sizeof in[i].colors), 0);
            EXPECT_EQ(std::memcmp(&out[i].texCoords, &in[i].texCoords, sizeof in[i].texCoords), 0);
        }
    }
}

TEST_F(RendererTest, ABatchNeverSpansMoreVerticesThanSixteenBitIndicesReach) {
    // 20000 quads are 80000 vertices. A 16-bit index reaches 65536 vertices, that is 16384 quads,
    // so the run splits into 16384 quads and the remaining 3616, with the second batch starting at
    // vertex 65536.
    std::vector<V3F_C4B_T2F_Quad> quads(20000, unitQuad());
    renderer.addQuads(a, BlendFunc::ALPHA_PREMULTIPLIED, nullptr, quads.data(), quads.size(),
                      Mat4::IDENTITY);
    renderer.render();
    ASSERT_EQ(backend->batches.size(), 2u);
    EXPECT_EQ(backend->batches[0].indexCount, 16384u * 6);
    EXPECT_EQ(backend->batches[1].baseVertex, 16384u * 4);
    EXPECT_EQ(backend->vertices.size(), 80000u);
}

TEST_F(RendererTest, TriangleIndicesOutsideTheirVerticesAreNotFollowed) {
    const V3F_C4B_T2F_Quad quad = unitQuad();
    // 900 lies outside the four vertices handed over. The count of indices is expected to stay
    // six, with each of them below 4.
    const uint16_t indices[] = {0, 1, 2, 2, 1, 900};
    renderer.addTriangles(a, BlendFunc::ALPHA_PREMULTIPLIED, nullptr, &quad.tl, 4, indices, 6,
                          Mat4::IDENTITY);
    renderer.render();
    ASSERT_EQ(backend->indices.size(), 6u);
    for (uint16_t index : backend->indices)
        EXPECT_LT(index, 4u);
}

TEST_F(RendererTest, QuadsHandedOverTransformedOrKeptBatchLikeThoseTheRendererTransforms) {
    // Runs of one state, one long enough to cross the 16-bit limit where the vertex buffer is
    // not full, and runs of one state in a row, with and without batching; handed over
    // transformed one by one, or in runs kept elsewhere (all, or every other run).
    struct Run {
        Texture2D* texture;
        BlendFunc blend;
        size_t quads;
    };
    // The 20000 and 50000 runs of a follow each other with one state, so with batching they join
    // and then split at the 16384-quad limit. The two following b runs also share one state.
    const Run runs[] = {{b, BlendFunc::ALPHA_PREMULTIPLIED, 3},
                        {a, BlendFunc::ALPHA_PREMULTIPLIED, 20000},
                        {a, BlendFunc::ALPHA_PREMULTIPLIED, 50000},
                        {b, BlendFunc::ALPHA_PREMULTIPLIED, 2},
                        {b, BlendFunc::ALPHA_PREMULTIPLIED, 4},
                        {b, BlendFunc::ADDITIVE, 1},
                        {a, BlendFunc::ADDITIVE, 5}};
    enum class Handed { OneByOne, Kept, EveryOtherKept };
    const Mat4 move = Mat4::createTranslation(3, 4, 0);
    for (Handed handed : {Handed::OneByOne, Handed::Kept, Handed::EveryOtherKept}) {
        for (bool batching : {true, false}) {
            SCOPED_TRACE(testing::Message() << (batching ? "batching" : "one draw each")
                                            << ", handed " << static_cast<int>(handed));
            // Fresh, so that its buffers are only as large as this sequence makes them.
            Renderer renderer;
            auto backend = std::make_shared<RecordingBackend>();
            renderer.setBackend(backend);
            renderer.setBatchingEnabled(batching);
            auto expected = std::make_shared<RecordingBackend>();
            Renderer reference;
            reference.setBackend(expected);
            reference.setBatchingEnabled(batching);
            size_t drawn = 0;
            for (size_t r = 0; r < std::size(runs); ++r) {
                const Run& run = runs[r];
                // Kept hands over every run as kept quads, and EveryOtherKept only the odd runs,
                // so kept and transformed runs of one state meet each other.
                const bool keep =
                    handed == Handed::Kept || (handed == Handed::EveryOtherKept && r % 2 == 1);
                // This holds the run's quads transformed by move; its ownership goes to
                // addKeptQuads together with the data.
                auto moved = std::make_shared<std::vector<V3F_C4B_T2F_Quad>>(run.quads);
                for (size_t i = 0; i < run.quads; ++i, ++drawn) {
                    V3F_C4B_T2F_Quad quad = unitQuad();
                    // The running quad number goes into tl's red byte and br's green byte, so a
                    // quad in the wrong place or order shows up in the colour comparison.
                    quad.tl.colors.r = static_cast<uint8_t>(drawn);
                    quad.br.colors.g = static_cast<uint8_t>(drawn >> 8);
                    reference.addQuads(run.texture, run.blend, nullptr, &quad, 1, move);
                    // This applies the same transform as the reference, so positions are expected
                    // to match exactly.
                    Renderer::transformVertices(&quad.tl, 4, move, &(*moved)[i].tl);
                    if (!keep)
                        renderer.addTransformedQuad(run.texture, run.blend, nullptr, (*moved)[i]);
                }
                // Only the renderer holds them until it draws.
                if (keep)
                    renderer.addKeptQuads(run.texture, run.blend, nullptr, moved->data(), run.quads,
                                          moved);
            }
            reference.render();
            renderer.render();
            // Kept batches are checked for only when quads were kept and batching is on.
            if (handed != Handed::OneByOne && batching) {
                EXPECT_GT(backend->keptBatches, 0u);
            }
            // The batches are compared after RecordingBackend has rewritten kept batches into the
            // layout of batches drawn from the renderer's own buffers.
            ASSERT_EQ(backend->batches.size(), expected->batches.size());
            for (size_t i = 0; i < expected->batches.size(); ++i) {
                EXPECT_EQ(backend->batches[i].texture, expected->batches[i].texture);
                EXPECT_EQ(backend->batches[i].blendFunc, expected->batches[i].blendFunc);
                EXPECT_EQ(backend->batches[i].firstIndex, expected->batches[i].firstIndex);
                EXPECT_EQ(backend->batches[i].indexCount, expected->batches[i].indexCount);
                EXPECT_EQ(backend->batches[i].baseVertex, expected->batches[i].baseVertex);
            }
            EXPECT_EQ(backend->indices, expected->indices);
            ASSERT_EQ(backend->vertices.size(), expected->vertices.size());
            for (size_t i = 0; i < expected->vertices.size(); ++i) {
                ASSERT_EQ(backend->vertices[i].vertices, expected->vertices[i].vertices) << i;
                ASSERT_EQ(backend->vertices[i].colors, expected->vertices[i].colors) << i;
            }
            EXPECT_EQ(renderer.getDrawnVertices(), reference.getDrawnVertices());
        }
    }
}
