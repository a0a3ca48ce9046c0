#pragma once

// Text texture atlas: pages (one image each) and the named regions packed into them.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

enum class spAtlasFormat { Alpha, Intensity, LuminanceAlpha, RGB565, RGBA4444, RGB888, RGBA8888 };

enum class spAtlasFilter {
    Nearest,
    Linear,
    MipMap,
    MipMapNearestNearest,
    MipMapLinearNearest,
    MipMapNearestLinear,
    MipMapLinearLinear
};

enum class spAtlasWrap { ClampToEdge, Repeat };

struct spAtlasPage {
    // The image as written in the atlas, and its path relative to the atlas file's folder.
    std::string name;
    std::string imagePath;
    // From the "size" line; when it is missing, the texture loader fills it in.
    int width = 0;
    int height = 0;
    spAtlasFormat format = spAtlasFormat::RGBA8888;
    spAtlasFilter minFilter = spAtlasFilter::Nearest;
    spAtlasFilter magFilter = spAtlasFilter::Nearest;
    spAtlasWrap uWrap = spAtlasWrap::ClampToEdge;
    spAtlasWrap vWrap = spAtlasWrap::ClampToEdge;
    // The loaded texture; null when the image could not be loaded.
    void* rendererObject = nullptr;
};

struct spAtlasRegion {
    std::string name;
    const spAtlasPage* page = nullptr;
    // Position in the page and packed size, as the image stands (before any rotation).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Texture coordinates of the packed rectangle in the page (v grows downward).
    float u = 0;
    float v = 0;
    float u2 = 0;
    float v2 = 0;
    // Whitespace stripping: the image's size before packing and where the packed part sits in
    // it, measured from its bottom-left corner.
    int offsetX = 0;
    int offsetY = 0;
    int originalWidth = 0;
    int originalHeight = 0;
    int index = -1;
    // Stored turned 90 degrees counter-clockwise in the page.
    bool rotate = false;
};

// Loads and frees the page images. load() may set the page's width and height.
class spAtlasTextureLoader {
public:
    virtual ~spAtlasTextureLoader() = default;
    // False when the image cannot be loaded; the page then has no texture.
    virtual bool load(spAtlasPage& page, const std::string& path) = 0;
    virtual void unload(spAtlasPage& page) = 0;
};

struct spAtlas {
    spAtlas() = default;
    spAtlas(const spAtlas&) = delete;
    spAtlas& operator=(const spAtlas&) = delete;
    ~spAtlas();

    // The first region of that name, or null.
    const spAtlasRegion* findRegion(const std::string& name) const;

    std::vector<std::unique_ptr<spAtlasPage>> pages;
    std::vector<spAtlasRegion> regions;
    spAtlasTextureLoader* loader = nullptr;
};

// Parses atlas text; page images are looked up under dir (empty, or ending in "/"). Null, with
// the reason in *error, for text that does not parse.
std::unique_ptr<spAtlas> spAtlas_create(const char* text, size_t length, const std::string& dir,
                                        spAtlasTextureLoader* loader, std::string* error);
// Reads the atlas through the file layer.
std::unique_ptr<spAtlas> spAtlas_createFromFile(const std::string& path,
                                                spAtlasTextureLoader* loader, std::string* error);
