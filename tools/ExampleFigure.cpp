#include "ExampleFigure.h"

#include "SkeletonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace exampledata {

namespace {

using testsupport::channel;
using testsupport::Pixels;

// A part's image in the atlas page: where it lies, its size and how it is painted.
struct Part {
    const char* name;
    int x, width, height;
};
constexpr Part kHead{"head", 0, kFigureHeadSize, 26};
constexpr Part kTorso{"torso", 24, 26, 38};
constexpr Part kUpperArm{"upper-arm", 50, 10, 24};
constexpr Part kForearm{"forearm", 60, 9, 22};
constexpr Part kThigh{"thigh", 69, 12, 30};
constexpr Part kShin{"shin", 81, 11, 30};
constexpr Part kFoot{"foot", 92, 18, 8};
constexpr int kPageWidth = 128, kPageHeight = 64;

// Whether (x, y) lies in a rectangle of the size with its corners rounded by radius.
bool inRounded(int x, int y, int width, int height, double radius) {
    const double cx = std::clamp(x + 0.5, radius, width - radius);
    const double cy = std::clamp(y + 0.5, radius, height - radius);
    return std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius;
}

uint32_t rim(uint32_t colour) {
    return rgba(channel(colour, 0) * 3 / 4, channel(colour, 1) * 3 / 4, channel(colour, 2) * 3 / 4);
}

// A rim of a darker shade keeps a part apart from the parts behind it.
void paintPart(Pixels& page, const Part& part, double radius, uint32_t colour) {
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            if (!inRounded(x, y, part.width, part.height, radius))
                continue;
            const bool inner = x > 0 && y > 0 && x < part.width - 1 && y < part.height - 1 &&
                               inRounded(x - 1, y, part.width, part.height, radius) &&
                               inRounded(x + 1, y, part.width, part.height, radius) &&
                               inRounded(x, y - 1, part.width, part.height, radius) &&
                               inRounded(x, y + 1, part.width, part.height, radius);
            page.set(part.x + x, y, inner ? colour : rim(colour));
        }
    }
}

// Hair over the top of a round face that looks to the right.
void paintHead(Pixels& page) {
    const double cx = kHead.width / 2.0, cy = 14;
    for (int y = 0; y < kHead.height; ++y) {
        for (int x = 0; x < kHead.width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (std::hypot(dx, dy) > 11.5)
                continue;
            const bool hair = dy < -4 || (dx < -6 && dy < 3);
            const uint32_t colour = hair ? kFigureHairColour : kFigureSkinColour;
            page.set(kHead.x + x, y, std::hypot(dx, dy) > 10.5 ? rim(colour) : colour);
        }
    }
    for (int y = 11; y < 13; ++y)
        for (int x = 17; x < 19; ++x)
            page.set(kHead.x + x, y, rgba(30, 20, 20));
}

Pixels page() {
    Pixels pixels = testsupport::solidPixels(kPageWidth, kPageHeight, rgba(0, 0, 0, 0));
    paintHead(pixels);
    paintPart(pixels, kTorso, 7, kFigureShirtColour);
    for (int y = kTorso.height - 5; y < kTorso.height - 2; ++y) // the belt
        for (int x = 1; x < kTorso.width - 1; ++x)
            pixels.set(kTorso.x + x, y, kFigureShoeColour);
    paintPart(pixels, kUpperArm, 5, kFigureShirtColour);
    paintPart(pixels, kForearm, 4.5, kFigureSkinColour);
    paintPart(pixels, kThigh, 6, kFigureTrousersColour);
    paintPart(pixels, kShin, 5.5, kFigureTrousersColour);
    paintPart(pixels, kFoot, 4, kFigureShoeColour);
    return pixels;
}

testsupport::AtlasWriter atlas() {
    testsupport::AtlasWriter writer;
    writer.page("figure.png", kPageWidth, kPageHeight);
    for (const Part& part : {kHead, kTorso, kUpperArm, kForearm, kThigh, kShin, kFoot})
        writer.region(part.name, part.x, 0, part.width, part.height);
    return writer;
}

// A region attachment of the part, its middle at x along its bone and y beside it.
std::string attachment(const Part& part, double x, double y, double rotation) {
    char json[160];
    std::snprintf(json, sizeof json,
                  R"({"path": "%s", "x": %g, "y": %g, "rotation": %g, "width": %d, "height": %d})",
                  part.name, x, y, rotation, part.width, part.height);
    return json;
}

std::string shade() {
    char hex[16];
    const int level = static_cast<int>(255 * kFigureFarShade);
    std::snprintf(hex, sizeof hex, "%02x%02x%02xff", level, level, level);
    return hex;
}

// One side's arm and leg: bones, slots in the given list and their attachments. A limb bone
// points down, so its images turn by 90 degrees to stand upright.
void addLimbs(testsupport::SkeletonJsonWriter& skeleton, const std::string& side,
              const std::string& slotFields) {
    skeleton.bone("arm-" + side, "torso", R"({"x": 30, "rotation": 185, "length": 20})")
        .bone("forearm-" + side, "arm-" + side, R"({"x": 20, "rotation": 15, "length": 18})")
        .bone("thigh-" + side, "hip", R"({"rotation": -90, "length": 26})")
        .bone("shin-" + side, "thigh-" + side, R"({"x": 26, "length": 26})");
    for (const char* part : {"arm", "forearm", "thigh", "shin"})
        skeleton.slot(std::string(part) + "-" + side, std::string(part) + "-" + side, part,
                      slotFields);
    skeleton.slot("foot-" + side, "shin-" + side, "foot", slotFields);
    skeleton.attachment("default", "arm-" + side, "arm", attachment(kUpperArm, 10, 0, 90))
        .attachment("default", "forearm-" + side, "forearm", attachment(kForearm, 9, 0, 90))
        .attachment("default", "thigh-" + side, "thigh", attachment(kThigh, 13, 0, 90))
        .attachment("default", "shin-" + side, "shin", attachment(kShin, 13, 0, 90))
        .attachment("default", "foot-" + side, "foot", attachment(kFoot, 27, 4, 90));
}

// The near limbs swing one way while the far ones swing the other: angles at 0, 0.5 and 1 s
// for the thighs and arms; the shins bend most while their thigh swings back.
std::string walk() {
    return R"({"bones": {
        "hip": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.25, "x": 0, "y": 3},
                              {"time": 0.5, "x": 0, "y": 0}, {"time": 0.75, "x": 0, "y": 3},
                              {"time": 1, "x": 0, "y": 0}]},
        "thigh-near": {"rotate": [{"time": 0, "angle": 25}, {"time": 0.5, "angle": -25},
                                  {"time": 1, "angle": 25}]},
        "thigh-far": {"rotate": [{"time": 0, "angle": -25}, {"time": 0.5, "angle": 25},
                                 {"time": 1, "angle": -25}]},
        "shin-near": {"rotate": [{"time": 0, "angle": -5}, {"time": 0.25, "angle": -10},
                                 {"time": 0.5, "angle": -50}, {"time": 0.75, "angle": -25},
                                 {"time": 1, "angle": -5}]},
        "shin-far": {"rotate": [{"time": 0, "angle": -50}, {"time": 0.25, "angle": -25},
                                {"time": 0.5, "angle": -5}, {"time": 0.75, "angle": -10},
                                {"time": 1, "angle": -50}]},
        "arm-near": {"rotate": [{"time": 0, "angle": -25}, {"time": 0.5, "angle": 25},
                                {"time": 1, "angle": -25}]},
        "arm-far": {"rotate": [{"time": 0, "angle": 25}, {"time": 0.5, "angle": -25},
                               {"time": 1, "angle": 25}]},
        "forearm-near": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 20},
                                    {"time": 1, "angle": 0}]},
        "forearm-far": {"rotate": [{"time": 0, "angle": 20}, {"time": 0.5, "angle": 0},
                                   {"time": 1, "angle": 20}]}}})";
}

testsupport::SkeletonJsonWriter skeleton() {
    testsupport::SkeletonJsonWriter figure;
    figure.bone("root", "")
        .bone("hip", "root", R"({"y": )" + std::to_string(kFigureHipHeight) + "}")
        .bone("torso", "hip",
              R"({"rotation": 85, "length": )" + std::to_string(kFigureTorsoLength) + "}")
        .bone("head", "torso",
              R"({"x": )" + std::to_string(kFigureTorsoLength) +
                  R"(, "rotation": 5, "length": 20})");
    // Drawn first: the far side's limbs, darker; then the body; then the near side's limbs.
    addLimbs(figure, "far", R"({"color": ")" + shade() + R"("})");
    figure.slot("torso", "torso", "torso").slot("head", "head", "head");
    addLimbs(figure, "near", "{}");
    figure.attachment("default", "torso", "torso", attachment(kTorso, 16, 0, -90))
        .attachment("default", "head", "head", attachment(kHead, 10, 0, -90))
        .animation("walk", walk());
    return figure;
}

} // namespace

std::vector<std::pair<std::string, std::string>> figureFiles() {
    return {{"figure.json", skeleton().text()},
            {"figure.atlas", atlas().text()},
            {"figure.png", testsupport::encodePng(page())}};
}

} // namespace exampledata
