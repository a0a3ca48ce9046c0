/*
 * Builds skeleton JSON in a rapidjson document, and atlas text with a matching page PNG, and
 * provides the sample and generated skeletons. The JSON writer starts from empty sections; each
 * call appends an entry or sets a value at a JSON pointer, parsing the caller's field text into
 * the document's allocator. The atlas writer keeps pages and regions in order, so stripped, paint
 * and line act on the last region added. Its text() and pagePng() read the same list, so the image
 * matches the text.
 */
#include "SkeletonWriter.h"

#include "Images.h"

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <sstream>
#include <stdexcept>

namespace testsupport {

// Keeps rapidjson types out of the header, which only forward-declares this struct.
struct SkeletonJsonWriter::Document {
    rapidjson::Document json;
};

namespace {

// Parses into a temporary document, then deep-copies into the target allocator, because values
// owned by the temporary's allocator would dangle once it is destroyed. Malformed text throws
// invalid_argument with the text, so a bad fields string fails at the writer call rather than when
// the skeleton is read.
rapidjson::Value parse(const std::string& text, rapidjson::Document::AllocatorType& allocator) {
    rapidjson::Document parsed;
    parsed.Parse(text.c_str(), text.size());
    if (parsed.HasParseError())
        throw std::invalid_argument("not JSON: " + text);
    return rapidjson::Value(parsed, allocator);
}

// A JSON pointer token: "~" and "/" escaped.
std::string token(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        // Each character is escaped on its own: "a/b" becomes "a~1b" and a name "~1" becomes
        // "~01", which reads back as "~1" and not as "/".
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

// Every section except "ik" exists from the start, so bone and slot can index "bones" and "slots"
// directly and pointers under /skins, /events and /animations have a parent object; "ik" is added
// on the first ik call. The skeleton version string is fixed here.
SkeletonJsonWriter::SkeletonJsonWriter() : _document(std::make_unique<Document>()) {
    _document->json.Parse(R"({"skeleton": {"spine": "2.1.27"}, "bones": [], "slots": [],
                              "skins": {}, "events": {}, "animations": {}})");
}

// unique_ptr cannot be copied member-wise, so the copy makes its own document and deep-copies the
// JSON into that document's allocator.
SkeletonJsonWriter::SkeletonJsonWriter(const SkeletonJsonWriter& other)
    : _document(std::make_unique<Document>()) {
    _document->json.CopyFrom(other._document->json, _document->json.GetAllocator());
}

SkeletonJsonWriter& SkeletonJsonWriter::operator=(const SkeletonJsonWriter& other) {
    // CopyFrom destroys the current value before copying, so copying from itself would read data
    // it has just freed.
    if (this != &other)
        _document->json.CopyFrom(other._document->json, _document->json.GetAllocator());
    return *this;
}

// Defined here, where Document is complete, because the unique_ptr cannot destroy an incomplete
// type in the header.
SkeletonJsonWriter::~SkeletonJsonWriter() = default;

SkeletonJsonWriter& SkeletonJsonWriter::bone(const std::string& name, const std::string& parent,
                                             const std::string& fields) {
    auto& allocator = _document->json.GetAllocator();
    // The caller's fields object is the base and name is added to it, so fields must be a JSON
    // object. AddMember does not replace keys: a "name" already in fields stays, and the object
    // then holds two.
    rapidjson::Value entry = parse(fields, allocator);
    entry.AddMember("name", rapidjson::Value(name.c_str(), allocator), allocator);
    // Leaving the key out is how a root bone is written.
    if (!parent.empty())
        entry.AddMember("parent", rapidjson::Value(parent.c_str(), allocator), allocator);
    // Bones stay in call order in the array.
    _document->json["bones"].PushBack(entry, allocator);
    return *this;
}

SkeletonJsonWriter& SkeletonJsonWriter::slot(const std::string& name, const std::string& bone,
                                             const std::string& attachment,
                                             const std::string& fields) {
    auto& allocator = _document->json.GetAllocator();
    rapidjson::Value entry = parse(fields, allocator);
    entry.AddMember("name", rapidjson::Value(name.c_str(), allocator), allocator);
    entry.AddMember("bone", rapidjson::Value(bone.c_str(), allocator), allocator);
    // With no attachment key, the slot shows nothing in the setup pose.
    if (!attachment.empty())
        entry.AddMember("attachment", rapidjson::Value(attachment.c_str(), allocator), allocator);
    _document->json["slots"].PushBack(entry, allocator);
    return *this;
}

SkeletonJsonWriter& SkeletonJsonWriter::ik(const std::string& name,
                                           const std::vector<std::string>& bones,
                                           const std::string& target, const std::string& fields) {
    auto& allocator = _document->json.GetAllocator();
    rapidjson::Value entry = parse(fields, allocator);
    entry.AddMember("name", rapidjson::Value(name.c_str(), allocator), allocator);
    // The constrained bones are written as a string array in the order given.
    rapidjson::Value list(rapidjson::kArrayType);
    for (const std::string& bone : bones)
        list.PushBack(rapidjson::Value(bone.c_str(), allocator), allocator);
    entry.AddMember("bones", list, allocator);
    entry.AddMember("target", rapidjson::Value(target.c_str(), allocator), allocator);
    // Created on first use, so a skeleton without constraints has no "ik" key at all.
    if (!_document->json.HasMember("ik"))
        _document->json.AddMember("ik", rapidjson::Value(rapidjson::kArrayType), allocator);
    _document->json["ik"].PushBack(entry, allocator);
    return *this;
}

SkeletonJsonWriter& SkeletonJsonWriter::attachment(const std::string& skin, const std::string& slot,
                                                   const std::string& name,
                                                   const std::string& json) {
    // Each name is escaped, so a "/" inside a name stays one key. For skin "default" and slot
    // "a/b", the pointer is "/skins/default/a~1b/<name>". Set creates missing objects, so the
    // first attachment of a new skin also makes its skin and slot objects.
    return set("/skins/" + token(skin) + "/" + token(slot) + "/" + token(name), json);
}

SkeletonJsonWriter& SkeletonJsonWriter::event(const std::string& name, const std::string& json) {
    return set("/events/" + token(name), json);
}

SkeletonJsonWriter& SkeletonJsonWriter::animation(const std::string& name,
                                                  const std::string& json) {
    return set("/animations/" + token(name), json);
}

SkeletonJsonWriter& SkeletonJsonWriter::set(const std::string& pointer, const std::string& json) {
    auto& allocator = _document->json.GetAllocator();
    // The JSON is parsed before Set runs, so invalid text throws with the document unchanged. Set
    // replaces an existing value or creates the objects on the way; a numeric token on an array
    // indexes into it.
    rapidjson::Pointer(pointer.c_str()).Set(_document->json, parse(json, allocator), allocator);
    return *this;
}

SkeletonJsonWriter& SkeletonJsonWriter::erase(const std::string& pointer) {
    // Erase reports whether anything was removed; the result is dropped, so erasing a path that
    // does not exist changes nothing.
    rapidjson::Pointer(pointer.c_str()).Erase(_document->json);
    return *this;
}

std::string SkeletonJsonWriter::text() const {
    rapidjson::StringBuffer buffer;
    // A plain Writer, not a pretty one, so the whole skeleton comes out as one compact line.
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    _document->json.Accept(writer);
    return buffer.GetString();
}

AtlasWriter& AtlasWriter::page(const std::string& image, int width, int height) {
    // region, stripped, paint and line all use back(), so a page must be added before any of them.
    _pages.push_back(Page{image, width, height, {}, {}});
    return *this;
}

AtlasWriter& AtlasWriter::region(const std::string& name, int x, int y, int width, int height,
                                 bool rotate) {
    // The original size starts as the stored size with zero offset, which means not stripped; both
    // colours start as opaque white.
    _pages.back().regions.push_back(Region{name,
                                           x,
                                           y,
                                           width,
                                           height,
                                           rotate,
                                           width,
                                           height,
                                           0,
                                           0,
                                           {},
                                           rgba(255, 255, 255),
                                           rgba(255, 255, 255)});
    return *this;
}

AtlasWriter& AtlasWriter::stripped(int originalWidth, int originalHeight, int offsetX,
                                   int offsetY) {
    // Only the most recent region changes, so call this right after its region.
    Region& region = _pages.back().regions.back();
    region.originalWidth = originalWidth;
    region.originalHeight = originalHeight;
    region.offsetX = offsetX;
    region.offsetY = offsetY;
    return *this;
}

AtlasWriter& AtlasWriter::paint(uint32_t left, uint32_t right) {
    _pages.back().regions.back().left = left;
    _pages.back().regions.back().right = right;
    return *this;
}

std::string AtlasWriter::pagePng(size_t page) const {
    // at() throws out_of_range for a page that does not exist. The page starts fully transparent;
    // where regions overlap, later ones paint over earlier ones.
    const Page& source = _pages.at(page);
    Pixels pixels = solidPixels(source.width, source.height, rgba(0, 0, 0, 0));
    for (const Region& region : source.regions) {
        for (int py = 0; py < region.height; ++py) {
            for (int px = 0; px < region.width; ++px) {
                // Integer division splits the halves: width 16 gives columns 0–7 left and 8–15
                // right; an odd width 5 gives 2 left and 3 right.
                const uint32_t colour = px < region.width / 2 ? region.left : region.right;
                // A rotated region is stored turned counter-clockwise.
                if (region.rotate)
                    pixels.set(region.x + py, region.y + region.width - 1 - px, colour);
                else
                    pixels.set(region.x + px, region.y + py, colour);
            }
        }
    }
    return encodePng(pixels);
}

AtlasWriter& AtlasWriter::line(const std::string& text) {
    // Where line is called decides where its text is written: before the page's first region it
    // goes after the page fields, otherwise after the last region's fields.
    Page& page = _pages.back();
    (page.regions.empty() ? page.extra : page.regions.back().extra).push_back(text);
    return *this;
}

std::string AtlasWriter::text() const {
    std::ostringstream out;
    for (const Page& page : _pages) {
        // Each page starts with a blank line, then its image name, then its fixed header fields.
        out << "\n" << page.image << "\n";
        out << "size: " << page.width << "," << page.height << "\n";
        out << "format: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n";
        for (const std::string& line : page.extra)
            out << line << "\n";
        for (const Region& region : page.regions) {
            out << region.name << "\n";
            // The region fields are written in fixed order, and index is always -1.
            out << "  rotate: " << (region.rotate ? "true" : "false") << "\n";
            out << "  xy: " << region.x << ", " << region.y << "\n";
            out << "  size: " << region.width << ", " << region.height << "\n";
            out << "  orig: " << region.originalWidth << ", " << region.originalHeight << "\n";
            out << "  offset: " << region.offsetX << ", " << region.offsetY << "\n";
            out << "  index: -1\n";
            // A region's extra lines come after its fixed fields, in the order added.
            for (const std::string& line : region.extra)
                out << line << "\n";
        }
    }
    return out.str();
}

SkeletonJsonWriter sampleSkeleton() {
    SkeletonJsonWriter skeleton;
    // The torso rotated 90 points up from y 10; the arm sits at the torso's end (x 40 along its
    // length) and turns back by -90. The body attachment at x 20, halfway along the 40-long torso,
    // is rotated -90 to lie along it. The light and dark skins keep the attachment name "body" but
    // use path to reach the regions body-light and body-dark.
    skeleton.bone("root", "")
        .bone("torso", "root", R"({"y": 10, "rotation": 90, "length": 40})")
        .bone("arm", "torso", R"({"x": 40, "rotation": -90, "length": 20})")
        .slot("body", "torso", "body")
        .slot("hand", "arm", "hand")
        .attachment("default", "body", "body",
                    R"({"x": 20, "rotation": -90, "width": 20, "height": 40})")
        .attachment("default", "hand", "hand", R"({"x": 8, "width": 16, "height": 8})")
        .attachment("default", "hand", "fist", R"({"x": 4, "width": 8, "height": 8})")
        .attachment("light", "body", "body",
                    R"({"path": "body-light", "x": 20, "rotation": -90, "width": 20,
                        "height": 40})")
        .attachment("dark", "body", "body",
                    R"({"path": "body-dark", "x": 20, "rotation": -90, "width": 20,
                        "height": 40})")
        .event("step", R"({"int": 1, "float": 0.5, "string": "left"})")
        .animation("turn", R"({"bones": {"torso": {"rotate": [
                                  {"time": 0, "angle": 10}, {"time": 1, "angle": 350}]}}})")
        .animation("ease", R"({"bones": {"torso": {"rotate": [
                                  {"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]},
                                  {"time": 1, "angle": 90}]}}})")
        .animation("move", R"({"bones": {"torso": {"translate": [
                                  {"time": 0, "x": 0, "y": 0, "curve": "stepped"},
                                  {"time": 0.5, "x": 10, "y": 4},
                                  {"time": 1, "x": 20, "y": 0}]}}})")
        .animation("change", R"({"slots": {
                                  "hand": {"attachment": [{"time": 0, "name": "hand"},
                                                          {"time": 0.5, "name": "fist"}]},
                                  "body": {"color": [{"time": 0, "color": "ffffffff"},
                                                     {"time": 1, "color": "ff000000"}]}}})")
        .animation("reorder", R"({"drawOrder": [
                                  {"time": 0},
                                  {"time": 0.5, "offsets": [{"slot": "body", "offset": 1}]},
                                  {"time": 1}]})")
        .animation("walk", R"({"bones": {"torso": {"rotate": [
                                  {"time": 0, "angle": -10}, {"time": 0.5, "angle": 10},
                                  {"time": 1, "angle": -10}]}},
                               "events": [{"time": 0.25, "name": "step"},
                                          {"time": 0.75, "name": "step", "int": 2,
                                           "string": "right"}]})");
    return skeleton;
}

AtlasWriter sampleAtlas() {
    AtlasWriter atlas;
    // The three 20 by 40 bodies fill x 0–59 along the top. The rotated 16 by 8 hand occupies x
    // 0–7, y 40–55, and the fist occupies x 16–23, y 40–47, so no regions overlap.
    atlas.page("sample.png", 64, 64)
        .region("body", 0, 0, 20, 40)
        .paint(rgba(0, 0, 255), rgba(0, 0, 255))
        .region("body-light", 20, 0, 20, 40)
        .paint(rgba(128, 128, 255), rgba(128, 128, 255))
        .region("body-dark", 40, 0, 20, 40)
        .paint(rgba(0, 0, 96), rgba(0, 0, 96))
        .region("hand", 0, 40, 16, 8, true)
        .paint(rgba(255, 0, 0), rgba(0, 255, 0))
        .region("fist", 16, 40, 8, 8)
        .paint(rgba(255, 255, 0), rgba(255, 255, 0));
    return atlas;
}

std::vector<std::pair<std::string, std::string>> sampleFiles() {
    const AtlasWriter atlas = sampleAtlas();
    // Text and PNG come from one atlas object, so the page drawn matches the regions listed; the
    // PNG bytes travel in a std::string.
    return {{"sample.json", sampleSkeleton().text()},
            {"sample.atlas", atlas.text()},
            {"sample.png", atlas.pagePng()}};
}

namespace {

std::string number(double value) {
    std::ostringstream out;
    // Default stream formatting uses six significant digits, so 1 prints "1" and 0.5 prints "0.5".
    out << value;
    return out.str();
}

// A strip of two rows of vertices along x: texture coordinates, positions and triangles.
void stripMesh(int vertexCount, std::string& uvs, std::string& positions, std::string& triangles) {
    // Odd counts lose a vertex: 9 gives 4 columns and 8 vertices. Vertex index is column * 2 +
    // row; u runs 0 to 1 across the columns, x steps by 4, and y is -4 for row 0 and 4 for row 1.
    const int columns = vertexCount / 2;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < 2; ++row) {
            const double u = columns > 1 ? double(column) / (columns - 1) : 0;
            uvs += (uvs.empty() ? "" : ",") + number(u) + "," + number(row);
            positions +=
                (positions.empty() ? "" : ",") + number(column * 4) + "," + number(row * 8 - 4);
        }
    }
    // Two triangles per pair of adjacent columns: column 0 (a = 0) gives 0,1,2 and 1,3,2. With 4
    // columns that is 3 quads, 6 triangles and 18 indices.
    for (int column = 0; column + 1 < columns; ++column) {
        const int a = column * 2;
        triangles += (triangles.empty() ? "" : ",") + number(a) + "," + number(a + 1) + "," +
                     number(a + 2) + "," + number(a + 1) + "," + number(a + 3) + "," +
                     number(a + 2);
    }
}

} // namespace

SkeletonJsonWriter generatedSkeleton(int boneCount, int regionSlots, int meshSlots,
                                     int meshVertices) {
    SkeletonJsonWriter skeleton;
    skeleton.bone("b0", "");
    // Branches of five bones hang off the root.
    for (int i = 1; i < boneCount; ++i) {
        // Trace: b1 hangs off b0, b2–b5 each hang off the one before, b6 hangs off b0 again, and
        // b7–b10 follow it. Rotation i % 7 * 5 cycles through 0, 5, …, 30.
        const std::string parent = i % 5 == 1 ? "b0" : "b" + std::to_string(i - 1);
        skeleton.bone("b" + std::to_string(i), parent,
                      R"({"x": 10, "y": 2, "rotation": )" + std::to_string(i % 7 * 5) +
                          R"(, "length": 10})");
    }
    // The constraint names b2 and b3, which exist only when boneCount is at least 4; its target is
    // the last bone.
    skeleton.ik("reach", {"b2", "b3"}, "b" + std::to_string(boneCount - 1), R"({"mix": 0.75})");
    std::string bones;
    std::string slots;
    std::string order;
    for (int i = 0; i < regionSlots; ++i) {
        const std::string slot = "r" + std::to_string(i);
        // Region slots go round b1 to b(boneCount-1): with 6 bones, r0 sits on b1 and r5 is back
        // on b1.
        const std::string bone = "b" + std::to_string(1 + i % (boneCount - 1));
        // Only r0 is written with additive blending.
        skeleton.slot(slot, bone, slot, i == 0 ? R"({"blend": "additive"})" : "{}");
        skeleton.attachment("default", slot, slot, R"({"x": 5, "width": 12, "height": 12})");
        // The second attachment's path points at the slot's own region, so both attachments share
        // one atlas region at different sizes; the slot timeline below switches to it at time 1.
        skeleton.attachment("default", slot, slot + "b",
                            R"({"path": ")" + slot + R"(", "width": 10, "height": 10})");
    }
    std::string uvs, positions, triangles;
    stripMesh(meshVertices, uvs, positions, triangles);
    std::string ffd;
    for (int i = 0; i < meshSlots; ++i) {
        const std::string slot = "m" + std::to_string(i);
        // Mesh slots go round b1 to b(boneCount-2), so boneIndex + 1 is still a bone for the
        // weighted vertices.
        const int boneIndex = 1 + i % (boneCount - 2);
        skeleton.slot(slot, "b" + std::to_string(boneIndex), slot);
        const bool skinned = i % 2 == 1;
        std::string vertices;
        // A plain mesh keyframe has x and y for each vertex; a skinned one has x and y for each of
        // its two bones, hence four values per vertex.
        int offsetCount = meshVertices * 2;
        if (skinned) {
            // Every vertex weighted to its bone and the next one.
            std::istringstream in(positions);
            std::string x, y;
            offsetCount = meshVertices * 4;
            // Positions are read back in x,y pairs. Each vertex is written as its bone count 2,
            // then bone, x, y and weight 0.5 for each of the two bones.
            while (std::getline(in, x, ',') && std::getline(in, y, ',')) {
                vertices += (vertices.empty() ? "" : ",") + std::string("2,") + number(boneIndex) +
                            "," + x + "," + y + ",0.5," + number(boneIndex + 1) + "," + x + "," +
                            y + ",0.5";
            }
        } else {
            vertices = positions;
        }
        skeleton.attachment("default", slot, slot,
                            std::string(R"({"type": ")") + (skinned ? "skinnedmesh" : "mesh") +
                                R"(", "uvs": [)" + uvs + R"(], "triangles": [)" + triangles +
                                R"(], "vertices": [)" + vertices + R"(], "hull": 4})");
        std::string offsets;
        for (int v = 0; v < offsetCount; ++v)
            offsets += (offsets.empty() ? "" : ",") + number(v % 3 - 1);
        // Keyed by slot, then by attachment name, which is the slot name again. Keys at 0, 1 and
        // 2; only the middle key carries offsets, and the Bezier curve eases out of it.
        ffd += (ffd.empty() ? "" : ",") + std::string("\"") + slot + R"(": {")" + slot +
               R"(": [{"time": 0}, {"time": 1, "vertices": [)" + offsets +
               R"(], "curve": [0.25, 0, 0.75, 1]}, {"time": 2}]})";
    }
    // Each non-root bone gets rotate, translate and scale timelines that go out and back over 0–2
    // seconds.
    for (int i = 1; i < boneCount; ++i) {
        bones += (bones.empty() ? "" : ",") + std::string("\"b") + std::to_string(i) +
                 R"(": {"rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]},
                                   {"time": 1, "angle": 30}, {"time": 2, "angle": 0}],
                        "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 3, "y": 1},
                                      {"time": 2, "x": 0, "y": 0}],
                        "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 1.2, "y": 0.9},
                                  {"time": 2, "x": 1, "y": 1}])";
        // Only b1 gets flip timelines, with flipY switching at 1.5 instead of 1.
        if (i == 1)
            bones += R"(, "flipX": [{"time": 0, "x": false}, {"time": 1, "x": true}],
                          "flipY": [{"time": 0, "y": false}, {"time": 1.5, "y": true}])";
        bones += "}";
    }
    for (int i = 0; i < regionSlots; ++i) {
        const std::string slot = "r" + std::to_string(i);
        // Each region slot dips its colour and back, and switches to its "b" attachment at time 1.
        slots += (slots.empty() ? "" : ",") + std::string("\"") + slot +
                 R"(": {"color": [{"time": 0, "color": "ffffffff"},
                                  {"time": 1, "color": "ff8040c0"},
                                  {"time": 2, "color": "ffffffff"}],
                        "attachment": [{"time": 0, "name": ")" +
                 slot + R"("}, {"time": 1, "name": ")" + slot + R"(b"}]})";
    }
    // At time 1, r0 is drawn two places later, which assumes at least one region slot.
    order = R"({"time": 0}, {"time": 1, "offsets": [{"slot": "r0", "offset": 2}]})";
    skeleton.event("tick", R"({"int": 1})");
    // "all" is assembled as one string: bone and slot timelines, IK mix 1 falling to 0.5 with
    // bendPositive false at 2, deform under the default skin, draw order, and "tick" at 0.5 and
    // 1.5.
    skeleton.animation("all", "{\"bones\": {" + bones + "}, \"slots\": {" + slots +
                                  "}, \"ik\": {\"reach\": [{\"time\": 0, \"mix\": 1}, "
                                  "{\"time\": 2, \"mix\": 0.5, \"bendPositive\": false}]}, "
                                  "\"ffd\": {\"default\": {" +
                                  ffd + "}}, \"drawOrder\": [" + order +
                                  "], \"events\": [{\"time\": 0.5, \"name\": \"tick\"}, "
                                  "{\"time\": 1.5, \"name\": \"tick\"}]}");
    return skeleton;
}

std::vector<std::pair<std::string, std::string>> generatedFiles(int boneCount, int regionSlots,
                                                                int meshSlots, int meshVertices) {
    // One atlas object gives both the text and the PNG, so the regions listed match the page
    // drawn.
    const AtlasWriter atlas = generatedAtlas(regionSlots, meshSlots);
    return {{"generated.json",
             generatedSkeleton(boneCount, regionSlots, meshSlots, meshVertices).text()},
            {"generated.atlas", atlas.text()},
            {"generated.png", atlas.pagePng()}};
}

AtlasWriter generatedAtlas(int regionSlots, int meshSlots) {
    AtlasWriter atlas;
    atlas.page("generated.png", 256, 256);
    int index = 0;
    auto place = [&](const std::string& name, int width, int height) {
        // Cells are 16 texels wide, 16 to a row of the 256 page: index 17 goes to (16,16). Mesh
        // regions fill their cell; 12 by 12 region slots leave a 4-texel gap.
        atlas.region(name, index % 16 * 16, index / 16 * 16, width, height);
        ++index;
    };
    for (int i = 0; i < regionSlots; ++i)
        place("r" + std::to_string(i), 12, 12);
    for (int i = 0; i < meshSlots; ++i)
        place("m" + std::to_string(i), 16, 16);
    return atlas;
}

// Writes the JSON by string concatenation, with entries named b, s, k or x followed by their
// index.
std::string skeletonTextWith(const std::string& section, size_t count, bool chained) {
    std::string entries;
    for (size_t i = 0; i < count; ++i) {
        const std::string name = std::to_string(i);
        if (i > 0)
            entries += ",";
        if (section == "bones") {
            // Chained: b0 under root, b1 under b0, and so on. Not chained: every entry directly
            // under root.
            const std::string parent = chained && i > 0 ? "b" + std::to_string(i - 1) : "root";
            entries += R"({"name": "b)" + name + R"(", "parent": ")" + parent + "\"}";
        } else if (section == "slots") {
            entries += R"({"name": "s)" + name + R"(", "bone": "root"})";
        } else if (section == "ik") {
            entries += R"({"name": "k)" + name + R"(", "bones": ["root"], "target": "root"})";
        } else {
            // Any other section name gets empty objects keyed x0, x1, …, which serves for skins,
            // events and animations.
            entries += "\"x" + name + "\": {}";
        }
    }
    // The root bone is always first; the comma is added only when count > 0, so count 0 leaves
    // only the root.
    if (section == "bones")
        return R"({"bones": [{"name": "root"})" + std::string(count > 0 ? "," : "") + entries +
               "]}";
    const bool isArray = section == "slots" || section == "ik";
    // slots and ik are written as arrays, every other section as an object.
    const std::string list = isArray ? "[" + entries + "]" : "{" + entries + "}";
    return R"({"bones": [{"name": "root"}], ")" + section + "\": " + list + "}";
}

} // namespace testsupport
