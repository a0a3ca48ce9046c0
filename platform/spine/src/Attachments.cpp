/*
 * Fits attachments to atlas regions and places their vertices in world space. setRegion stores the
 * page's renderer object and turns the region's packing data into texture coordinates: offsets,
 * stripped size, rotation and u/v bounds. A region attachment also precomputes its four local
 * corners, already scaled, rotated and moved by its own x and y, so width, height, scale, rotation
 * and position must be set before setRegion is called. The computeWorldVertices methods run local
 * points through bone world matrices via transformPoints. Meshes add a slot's deform values when
 * their count matches, and skinned meshes blend several weighted bones per vertex.
 */
#include "spine/Attachments.h"

#include "MathUtil.h"
#include "spine/Atlas.h"
#include "spine/Skeleton.h"

namespace {

// Local (x, y) pairs, plus their deltas when given, through the bone's world transform, offset
// by (x, y).
void transformPoints(const float* local, const float* deltas, int count, float x, float y,
                     const spBone& bone, float* world) {
    // count is a number of floats, not points, and i steps over x, y pairs; deltas, when given, is
    // read at the same indices as local.
    for (int i = 0; i < count; i += 2) {
        const float vx = deltas != nullptr ? local[i] + deltas[i] : local[i];
        const float vy = deltas != nullptr ? local[i + 1] + deltas[i + 1] : local[i + 1];
        world[i] = vx * bone.m00 + vy * bone.m01 + bone.worldX + x;
        world[i + 1] = vx * bone.m10 + vy * bone.m11 + bone.worldY + y;
    }
}

} // namespace

// Example: an attachment of width 100 and scaleX 1 fitted to a region whose original width is 200
// gets regionScaleX 0.5. Then offsetX 20 puts localX at -50 + 10 = -40, and a packed width of 160
// ends at localX2 = 40. A zero original size collapses the quad instead of dividing by zero.
void spRegionAttachment::setRegion(const spAtlasRegion& region) {
    rendererObject = region.page->rendererObject;
    // The attachment's size is the image's before whitespace stripping; the packed part sits
    // at the region's offset inside it.
    const float originalWidth = float(region.originalWidth);
    const float originalHeight = float(region.originalHeight);
    const float regionScaleX = originalWidth > 0 ? width / originalWidth * scaleX : 0;
    const float regionScaleY = originalHeight > 0 ? height / originalHeight * scaleY : 0;
    const float localX = -width / 2 * scaleX + float(region.offsetX) * regionScaleX;
    const float localY = -height / 2 * scaleY + float(region.offsetY) * regionScaleY;
    const float localX2 = localX + float(region.width) * regionScaleX;
    const float localY2 = localY + float(region.height) * regionScaleY;
    float sine;
    float cosine;
    spine_math::sinCosDegrees(rotation, sine, cosine);
    // Corners run (min x, min y), (min x, max y), (max x, max y), (max x, min y); the uv table
    // below follows the same order.
    const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        offset[i] = corners[i] * cosine - corners[i + 1] * sine + x;
        offset[i + 1] = corners[i] * sine + corners[i + 1] * cosine + y;
    }
    // Per corner, whether it takes u2 rather than u and v2 rather than v. A region stored turned
    // counter-clockwise has the image's top edge running up the page's left edge.
    static const bool far[2][2][4] = {{{false, false, true, true}, {true, false, false, true}},
                                      {{true, false, false, true}, {true, true, false, false}}};
    // rotate picks the row for unrotated or rotated packing, and each row gives one flag per
    // corner for u and for v.
    const bool(&uFar)[4] = far[region.rotate][0];
    const bool(&vFar)[4] = far[region.rotate][1];
    for (int corner = 0; corner < 4; ++corner) {
        uvs[corner * 2] = uFar[corner] ? region.u2 : region.u;
        uvs[corner * 2 + 1] = vFar[corner] ? region.v2 : region.v;
    }
}

void spRegionAttachment::computeWorldVertices(float x, float y, const spBone& bone,
                                              float* worldVertices) const {
    transformPoints(offset, nullptr, 8, x, y, bone, worldVertices);
}

// regionUVs are fractions of the whole original image. Each one becomes a pixel position in that
// image, is moved into the packed part by removing the stripped margins, is divided by the packed
// size, and is then mapped into [u, u2] by [v, v2].
void spMeshBase::setRegion(const spAtlasRegion& region) {
    rendererObject = region.page->rendererObject;
    uvs.resize(regionUVs.size());
    const float width = float(region.width);
    const float height = float(region.height);
    // Where the packed part starts in the image, measured from its top-left corner.
    const float left = float(region.offsetX);
    // offsetY counts from the bottom, so the top margin is whatever remains above the packed part.
    // For example, original height 100, offsetY 10 and height 80 give top 10, and a regionUV y of
    // 0.5 lands at py 40, which is fy 0.5.
    const float top = float(region.originalHeight - region.offsetY - region.height);
    const float du = region.u2 - region.u;
    const float dv = region.v2 - region.v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        const float px = regionUVs[i] * float(region.originalWidth) - left;
        const float py = regionUVs[i + 1] * float(region.originalHeight) - top;
        const float fx = width > 0 ? px / width : 0;
        const float fy = height > 0 ? py / height : 0;
        // In a rotated region the image's x runs down the page and its y across, so the fractions
        // swap and x is reversed.
        if (region.rotate) {
            uvs[i] = region.u + du * fy;
            uvs[i + 1] = region.v + dv * (1 - fx);
        } else {
            uvs[i] = region.u + du * fx;
            uvs[i + 1] = region.v + dv * fy;
        }
    }
}

void spMeshAttachment::computeWorldVertices(float x, float y, const spSlot& slot,
                                            float* worldVertices) const {
    // Deform offsets apply only when they cover every vertex float; otherwise the setup vertices
    // are used as they are, for example after setAttachment has cleared them.
    const std::vector<float>& deform = slot.attachmentVertices;
    transformPoints(vertices.data(), deform.size() == vertices.size() ? deform.data() : nullptr,
                    int(vertices.size()), x, y, *slot.bone, worldVertices);
}

// bones is a packed list holding, for each vertex, its influence count followed by that many bone
// indices. weights holds x, y and weight per influence in the same order, and deform, when it has
// two floats per influence, adds to each influence's local x and y. Each vertex is the weighted
// sum of its influences' world positions, plus (x, y).
void spSkinnedMeshAttachment::computeWorldVertices(float x, float y, const spSkeleton& skeleton,
                                                   const spSlot& slot, float* worldVertices) const {
    const std::vector<float>& deform = slot.attachmentVertices;
    const bool deformed = deform.size() == size_t(influenceCount()) * 2;
    size_t b = 0;
    size_t influence = 0;
    const int count = vertexCount();
    for (int v = 0; v < count; ++v) {
        const int influences = bones[b++];
        float wx = x;
        float wy = y;
        for (int i = 0; i < influences; ++i, ++influence) {
            const spBone& bone = skeleton.bones[size_t(bones[b++])];
            float vx = weights[influence * 3];
            float vy = weights[influence * 3 + 1];
            const float weight = weights[influence * 3 + 2];
            if (deformed) {
                vx += deform[influence * 2];
                vy += deform[influence * 2 + 1];
            }
            wx += (vx * bone.m00 + vy * bone.m01 + bone.worldX) * weight;
            wy += (vx * bone.m10 + vy * bone.m11 + bone.worldY) * weight;
        }
        worldVertices[v * 2] = wx;
        worldVertices[v * 2 + 1] = wy;
    }
}

void spBoundingBoxAttachment::computeWorldVertices(float x, float y, const spBone& bone,
                                                   float* worldVertices) const {
    transformPoints(vertices.data(), nullptr, int(vertices.size()), x, y, bone, worldVertices);
}
