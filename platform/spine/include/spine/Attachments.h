#pragma once

// What a slot shows: a textured quad, a mesh (optionally weighted to several bones) or a
// bounding polygon. Attachments are read-only data shared by every skeleton.
#include <string>
#include <vector>

struct spAtlasRegion;
struct spBone;
struct spSkeleton;
struct spSlot;

enum class spAttachmentType { Region, Mesh, SkinnedMesh, BoundingBox };

struct spAttachment {
    explicit spAttachment(spAttachmentType type, std::string name)
        : type(type), name(std::move(name)) {}
    virtual ~spAttachment() = default;

    const spAttachmentType type;
    const std::string name;
};

// A quad: four corners, each an (x, y) pair, in the order bottom-left, top-left, top-right,
// bottom-right.
struct spRegionAttachment : spAttachment {
    explicit spRegionAttachment(std::string name)
        : spAttachment(spAttachmentType::Region, std::move(name)) {}

    // Works out the corners and texture coordinates from the placement fields and the region.
    void setRegion(const spAtlasRegion& region);
    // The corners in the bone's world space, offset by (x, y).
    void computeWorldVertices(float x, float y, const spBone& bone, float* worldVertices) const;

    std::string path;
    float x = 0;
    float y = 0;
    float scaleX = 1;
    float scaleY = 1;
    float rotation = 0;
    float width = 0;
    float height = 0;
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    float offset[8] = {};
    float uvs[8] = {};
    void* rendererObject = nullptr;
};

// Shared part of the two mesh kinds: texture coordinates, triangles and outline.
struct spMeshBase : spAttachment {
    using spAttachment::spAttachment;

    // Maps the region-relative coordinates into the page.
    void setRegion(const spAtlasRegion& region);
    int vertexCount() const { return int(regionUVs.size() / 2); }

    std::string path;
    // Texture coordinates in the image (0..1, v downward), and mapped into the page.
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<unsigned short> triangles;
    // The first hullLength / 2 vertices outline the mesh.
    int hullLength = 0;
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    void* rendererObject = nullptr;
};

// Vertices in the slot bone's space.
struct spMeshAttachment : spMeshBase {
    explicit spMeshAttachment(std::string name)
        : spMeshBase(spAttachmentType::Mesh, std::move(name)) {}

    // Vertex positions plus the slot's deformation offsets, when it has them for this mesh.
    void computeWorldVertices(float x, float y, const spSlot& slot, float* worldVertices) const;

    std::vector<float> vertices;
};

// Each vertex is a weighted sum of positions in several bones' spaces.
struct spSkinnedMeshAttachment : spMeshBase {
    explicit spSkinnedMeshAttachment(std::string name)
        : spMeshBase(spAttachmentType::SkinnedMesh, std::move(name)) {}

    // Influences plus the slot's deformation offsets (one (x, y) pair per influence).
    void computeWorldVertices(float x, float y, const spSkeleton& skeleton, const spSlot& slot,
                              float* worldVertices) const;
    int influenceCount() const { return int(weights.size() / 3); }

    // Per vertex: its influence count, then that many bone indices.
    std::vector<int> bones;
    // Per influence: x, y in the bone's space and the weight.
    std::vector<float> weights;
};

struct spBoundingBoxAttachment : spAttachment {
    explicit spBoundingBoxAttachment(std::string name)
        : spAttachment(spAttachmentType::BoundingBox, std::move(name)) {}

    void computeWorldVertices(float x, float y, const spBone& bone, float* worldVertices) const;

    std::vector<float> vertices;
};
