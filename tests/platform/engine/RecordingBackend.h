#pragma once

#include "cocos2d.h"

#include <vector>

// Keeps what a renderer hands over at its last render. Kept quads are written out in their
// batches' places, as the renderer writes quads added one by one, so that tests compare one form.
class RecordingBackend : public cocos2d::RenderBackend {
public:
    void drawBatches(const cocos2d::Mat4&, const cocos2d::V3F_C4B_T2F* vertices, size_t vertexCount,
                     const uint16_t* indices, size_t, const cocos2d::Renderer::Batch* batches,
                     size_t batchCount) override {
        using cocos2d::Renderer;
        this->vertices.clear();
        this->indices.clear();
        this->batches.assign(batches, batches + batchCount);
        keptBatches = 0;
        for (size_t b = 0; b < batchCount; ++b) {
            Renderer::Batch& batch = this->batches[b];
            const uint32_t base = static_cast<uint32_t>(this->vertices.size());
            if (batch.kept != nullptr) {
                ++keptBatches;
                const size_t quads = batch.indexCount / 6;
                this->vertices.insert(this->vertices.end(), &batch.kept->tl,
                                      &batch.kept->tl + quads * 4);
                batch.firstIndex = static_cast<uint32_t>(this->indices.size());
                for (size_t q = 0; q < quads; ++q) {
                    uint16_t pattern[6];
                    Renderer::writeQuadIndices(pattern, static_cast<uint16_t>(q * 4));
                    this->indices.insert(this->indices.end(), pattern, pattern + 6);
                }
                batch.kept = nullptr;
            } else {
                // Its vertices run to the next batch of the renderer's buffers.
                size_t end = vertexCount;
                for (size_t next = b + 1; next < batchCount; ++next) {
                    if (batches[next].kept == nullptr) {
                        end = batches[next].baseVertex;
                        break;
                    }
                }
                this->vertices.insert(this->vertices.end(), vertices + batch.baseVertex,
                                      vertices + end);
                const uint32_t first = static_cast<uint32_t>(this->indices.size());
                this->indices.insert(this->indices.end(), indices + batch.firstIndex,
                                     indices + batch.firstIndex + batch.indexCount);
                batch.firstIndex = first;
            }
            batch.baseVertex = base;
        }
    }
    std::vector<cocos2d::V3F_C4B_T2F> vertices;
    std::vector<uint16_t> indices;
    std::vector<cocos2d::Renderer::Batch> batches;
    // How many batches came as kept quads.
    size_t keptBatches = 0;
};
