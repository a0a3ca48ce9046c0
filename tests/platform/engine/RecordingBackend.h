#pragma once

#include "cocos2d.h"

#include <vector>

// Keeps what a renderer hands over at its last render.
class RecordingBackend : public cocos2d::RenderBackend {
public:
    void drawBatches(const cocos2d::Mat4&, const cocos2d::V3F_C4B_T2F* vertices, size_t vertexCount,
                     const uint16_t* indices, size_t indexCount,
                     const cocos2d::Renderer::Batch* batches, size_t batchCount) override {
        this->vertices.assign(vertices, vertices + vertexCount);
        this->indices.assign(indices, indices + indexCount);
        this->batches.assign(batches, batches + batchCount);
    }
    std::vector<cocos2d::V3F_C4B_T2F> vertices;
    std::vector<uint16_t> indices;
    std::vector<cocos2d::Renderer::Batch> batches;
};
