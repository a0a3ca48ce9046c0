#pragma once

// Writers of skeletal-animation data: JSON skeletons and text atlases, the small sample that the
// tests pose, and generated skeletons of any size for benchmarks.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A JSON skeleton under construction. Entries take their extra fields as JSON object text; any
// part can be changed afterwards through a JSON pointer.
class SkeletonJsonWriter {
public:
    SkeletonJsonWriter();
    SkeletonJsonWriter(const SkeletonJsonWriter& other);
    SkeletonJsonWriter& operator=(const SkeletonJsonWriter& other);
    ~SkeletonJsonWriter();

    // parent "" for a root bone.
    SkeletonJsonWriter& bone(const std::string& name, const std::string& parent,
                             const std::string& fields = "{}");
    // attachment "" for none.
    SkeletonJsonWriter& slot(const std::string& name, const std::string& bone,
                             const std::string& attachment, const std::string& fields = "{}");
    SkeletonJsonWriter& ik(const std::string& name, const std::vector<std::string>& bones,
                           const std::string& target, const std::string& fields = "{}");
    SkeletonJsonWriter& attachment(const std::string& skin, const std::string& slot,
                                   const std::string& name, const std::string& json);
    SkeletonJsonWriter& event(const std::string& name, const std::string& json = "{}");
    SkeletonJsonWriter& animation(const std::string& name, const std::string& json);
    // Replaces or adds the value at a JSON pointer (for example "/bones/1/parent") with the
    // parsed JSON text, making the objects on the way.
    SkeletonJsonWriter& set(const std::string& pointer, const std::string& json);
    SkeletonJsonWriter& erase(const std::string& pointer);

    std::string text() const;

private:
    struct Document;
    std::unique_ptr<Document> _document;
};

// A text atlas: pages, each followed by its regions.
class AtlasWriter {
public:
    // With size, format RGBA8888, filter Nearest,Nearest and repeat none.
    AtlasWriter& page(const std::string& image, int width, int height);
    AtlasWriter& region(const std::string& name, int x, int y, int width, int height,
                        bool rotate = false);
    // Whitespace stripping of the last region: the image's size before packing and where the
    // packed part sits in it, from its bottom-left corner.
    AtlasWriter& stripped(int originalWidth, int originalHeight, int offsetX, int offsetY);
    // A line of its own, as written.
    AtlasWriter& line(const std::string& text);
    // The colours (rgba() of Images.h) of the last region's image: its left half and its right
    // half, as the image stands before any rotation. Regions are opaque white otherwise.
    AtlasWriter& paint(uint32_t left, uint32_t right);

    std::string text() const;
    // The PNG of a page: transparent, with each region painted where it is stored.
    std::string pagePng(size_t page = 0) const;

private:
    struct Region {
        std::string name;
        int x, y, width, height;
        bool rotate;
        int originalWidth, originalHeight, offsetX, offsetY;
        std::vector<std::string> extra;
        uint32_t left, right;
    };
    struct Page {
        std::string image;
        int width, height;
        std::vector<std::string> extra;
        std::vector<Region> regions;
    };
    std::vector<Page> _pages;
};

// The sample skeleton: bones root, torso (up from the root) and arm (right from the torso's
// end); slots body (on torso) and hand (on arm); the default skin and the skins "light" and
// "dark" (each its own "body"); the event "step"; and one-second animations:
// "turn" (torso from 10 to 350 degrees, the short way), "ease" (torso 0 to 90 on a Bezier
// curve), "move" (torso translated, stepped first key), "change" (hand to "fist" at 0.5, body
// colour white to transparent red), "reorder" (body drawn after hand from 0.5) and "walk"
// (torso swinging, "step" events at 0.25 and 0.75).
SkeletonJsonWriter sampleSkeleton();
// Its atlas: page "sample.png" of 64 x 64 with the regions body (blue), body-light (light
// blue), body-dark (dark blue), hand (rotated; red left half, green right half) and fist
// (yellow).
AtlasWriter sampleAtlas();
// The sample's three files: "sample.json", "sample.atlas" and "sample.png", with their contents.
std::vector<std::pair<std::string, std::string>> sampleFiles();

// A skeleton of boneCount bones in a chain of branches, regionSlots region slots and meshSlots
// mesh slots (meshVertices vertices each, half of them weighted to two bones), one IK
// constraint, and the animation "all" of two seconds using every kind of timeline.
SkeletonJsonWriter generatedSkeleton(int boneCount, int regionSlots, int meshSlots,
                                     int meshVertices);
// Its atlas: one page "generated.png" of 256 x 256 with a region per slot.
AtlasWriter generatedAtlas(int regionSlots, int meshSlots);
// The generated skeleton's files: "generated.json", "generated.atlas" and "generated.png".
std::vector<std::pair<std::string, std::string>> generatedFiles(int boneCount, int regionSlots,
                                                                int meshSlots, int meshVertices);

// The text of a skeleton of a root bone and `count` entries in one section ("bones", "slots",
// "ik", "skins", "events" or "animations"), written out directly, which stays fast at any count:
// bones in a chain below the root (or, not chained, each right under it), slots and IK
// constraints on the root, empty skins, events and animations.
std::string skeletonTextWith(const std::string& section, size_t count, bool chained = true);

} // namespace testsupport
