#include "ChunkGeometry.h"

#include <algorithm>
#include <cmath>

namespace chunkscene {

namespace {

// A view edge in whole pixels. Before the map (and NaN) it is 0; beyond any map it stops at the
// largest count, so that no float reaches an integer it does not fit.
uint32_t pixelEdge(float edge) {
    if (!(edge > 0))
        return 0;
    if (edge >= 4294967296.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(edge);
}

// The chunks [first, end) that the edges touch along one axis, within count chunks.
void chunkSpan(float near, float far, uint32_t count, uint32_t* first, uint32_t* end) {
    const uint32_t nearEdge = pixelEdge(near);
    const uint32_t farEdge = pixelEdge(far);
    // A chunk past the map's last one would name a chunk of the next row.
    const uint32_t limit = std::min(count, kMaxChunkCoordinate + 1);
    *first = std::min(nearEdge / kChunkSize, limit);
    *end = std::min(chunkCount(farEdge), limit);
}

} // namespace

uint32_t chunkCount(uint32_t pixels) {
    return static_cast<uint32_t>((uint64_t{pixels} + kChunkSize - 1) / kChunkSize);
}

uint16_t gridCellCount(uint32_t pixels, uint32_t cellPixels) {
    const float cells = std::ceil(static_cast<float>(pixels) / static_cast<float>(cellPixels));
    return cells >= 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(cells);
}

std::string chunkFileName(const std::string& folder, uint64_t index) {
    std::string name;
    const std::string number = std::to_string(index);
    name.reserve(folder.size() + 1 + number.size() + 4);
    name.append(folder).append("/").append(number).append(".jpg");
    return name;
}

ViewRect viewRect(const cocos2d::Size& window, const cocos2d::Vec2& offset,
                  const cocos2d::Vec2& position, uint32_t mapWidth, uint32_t mapHeight) {
    const float halfWidth = window.width / 2 + offset.x;
    const float halfHeight = window.height / 2 + offset.y;
    // The lower bound first, so that the upper one wins on a map smaller than the view.
    const float centreX =
        std::min(std::max(position.x, halfWidth), static_cast<float>(mapWidth) - halfWidth);
    const float centreY =
        std::min(std::max(-position.y, halfHeight), static_cast<float>(mapHeight) - halfHeight);
    return {centreX - halfWidth, centreY - halfHeight, window.width, window.height};
}

ChunkRange visibleChunks(const ViewRect& view, uint32_t columns, uint32_t rows) {
    ChunkRange range;
    chunkSpan(view.x, view.x + view.width, columns, &range.firstColumn, &range.columnEnd);
    chunkSpan(view.y, view.y + view.height, rows, &range.firstRow, &range.rowEnd);
    return range;
}

} // namespace chunkscene
