/*
 * Checks the skeleton runtime's posing against numbers worked out by hand. It covers setup world
 * transforms, region corners and texture coordinates, timelines sampled at exact times and curves,
 * attachment and draw-order keys, IK, scale and flip keys, mesh deformation and skins. Each test
 * loads a skeleton written by SkeletonJsonWriter through loadSkeleton, creates an spSkeleton from
 * the data, then poses it with pose or Animation::apply before reading bones, slots or
 * attachments. Tests that change bones directly call spSkeleton_updateWorldTransform before
 * reading world values. Angles are compared through wrap, so results a whole turn apart count as
 * equal.
 */
#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using spinetest::pose;
using testsupport::loadSkeleton;
using testsupport::sampleSkeleton;
using testsupport::SkeletonJsonWriter;

// Absolute tolerance for float results; the IK tests allow 1e-3 instead.
constexpr float kTolerance = 1e-4f;

// The same angle within [-180, 180).
double wrap(double degrees) {
    // floor((degrees + 180) / 360) counts the whole turns to remove. For example, 190 gives
    // floor(370 / 360) = 1 and so -170, 180 gives -180, and -180 stays -180.
    return degrees - 360.0 * std::floor((degrees + 180.0) / 360.0);
}

// y of the Bezier (0,0), (cx1,cy1), (cx2,cy2), (1,1) where its x is the given one.
double bezierAt(double cx1, double cy1, double cx2, double cy2, double x) {
    // One coordinate of the cubic Bezier whose ends are 0 and 1 and whose inner control
    // coordinates are c1 and c2.
    auto curve = [](double c1, double c2, double t) {
        return 3 * (1 - t) * (1 - t) * t * c1 + 3 * (1 - t) * t * t * c2 + t * t * t;
    };
    double lo = 0, hi = 1;
    // Bisects for the t whose x equals the given x, which needs x to grow with t; that holds when
    // both control x values lie in [0, 1]. Sixty halvings shrink the interval far below double
    // precision.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (curve(cx1, cx2, mid) < x ? lo : hi) = mid;
    }
    return curve(cy1, cy2, (lo + hi) / 2);
}

std::string drawOrder(const spSkeleton& skeleton) {
    std::string names;
    // Names are listed in draw order, so the slot drawn first comes first.
    for (const spSlot* slot : skeleton.drawOrder)
        names += (names.empty() ? "" : ",") + slot->data->name;
    return names;
}

std::string attachmentOf(spSkeleton& skeleton, const char* slot) {
    const spAttachment* attachment = spSkeleton_findSlot(&skeleton, slot)->attachment;
    // "(none)" stands for an empty slot so cases can compare strings.
    return attachment != nullptr ? attachment->name : "(none)";
}

const spRegionAttachment& regionOf(spSkeleton& skeleton, const char* slot) {
    // The slot must exist and hold a region attachment; neither is checked.
    return *static_cast<const spRegionAttachment*>(
        spSkeleton_findSlot(&skeleton, slot)->attachment);
}

class PoseTest : public ::testing::Test {
public:
    // A fatal failure in SetUp keeps the test body from running, so the tests never see a null
    // skeleton. loaded stays a member so tests can look up animations in loaded.data.
    void SetUp() override {
        loaded = loadSkeleton(sampleSkeleton());
        ASSERT_NE(loaded.data, nullptr) << loaded.error;
        skeleton = spSkeleton_create(*loaded.data);
    }

    // Both helpers dereference the lookup, so the name must exist.
    spBone& bone(const char* name) { return *spSkeleton_findBone(skeleton.get(), name); }
    spSlot& slot(const char* name) { return *spSkeleton_findSlot(skeleton.get(), name); }

    testsupport::LoadedSkeleton loaded;
    std::unique_ptr<spSkeleton> skeleton;
};

TEST_F(PoseTest, SetupPoseWorldTransformsAndRegionCorners) {
    // The torso stands at (0, 10) pointing up. The arm sits 40 along it, at (0, 50), and its own
    // 90-degree offset cancels the torso's turn, so its world rotation is 0.
    EXPECT_NEAR(bone("torso").worldX, 0, kTolerance);
    EXPECT_NEAR(bone("torso").worldY, 10, kTolerance);
    EXPECT_NEAR(bone("torso").worldRotation, 90, kTolerance);
    EXPECT_NEAR(bone("arm").worldX, 0, kTolerance);
    EXPECT_NEAR(bone("arm").worldY, 50, kTolerance);
    EXPECT_NEAR(bone("arm").worldRotation, 0, kTolerance);

    // The body stands upright along the torso; the hand lies right of the arm's origin.
    float corners[8];
    // Corners come as x, y pairs: bottom-left, top-left, top-right, bottom-right. The body is 20
    // wide and 40 long along the torso, so it spans x -10..10 and y 10..50.
    regionOf(*skeleton, "body").computeWorldVertices(0, 0, *slot("body").bone, corners);
    const float body[8] = {-10, 10, -10, 50, 10, 50, 10, 10};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(corners[i], body[i], kTolerance) << i;
    regionOf(*skeleton, "hand").computeWorldVertices(0, 0, *slot("hand").bone, corners);
    // The hand runs 16 to the right of the arm's origin at (0, 50) and is 8 high about it, so it
    // spans y 46..54.
    const float hand[8] = {0, 46, 0, 54, 16, 54, 16, 46};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(corners[i], hand[i], kTolerance) << i;
}

TEST_F(PoseTest, RegionTextureCoordinatesFollowTheStoredOrientation) {
    // Corners bottom-left, top-left, top-right, bottom-right; v grows downward.
    const float plain[8] = {0, 40.0f / 64, 0, 0, 20.0f / 64, 0, 20.0f / 64, 40.0f / 64};
    // Stored turned: the image's top-left corner is the page rectangle's bottom-left.
    const float turned[8] = {8.0f / 64, 56.0f / 64, 0,         56.0f / 64,
                             0,         40.0f / 64, 8.0f / 64, 40.0f / 64};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(regionOf(*skeleton, "body").uvs[i], plain[i]) << i;
        EXPECT_FLOAT_EQ(regionOf(*skeleton, "hand").uvs[i], turned[i]) << i;
    }
}

TEST_F(PoseTest, PosesAtExactTimes) {
    const double eased = 90 * bezierAt(0.25, 0, 0.75, 1, 0.25);
    // turn keys local 10 and 350 on top of the setup 90, which gives 100 and 80 by the short way.
    // ease runs from 90 to 180 with the curve (0.25, 0, 0.75, 1). That curve is point-symmetric
    // about its middle, so 0.5 gives 135, and the value at 0.75 mirrors the value at 0.25 as 180 -
    // eased. move ends with the torso at (15, 12), which puts the arm 40 above it at (15, 52).
    const struct {
        const char* animation;
        float time;
        const char* what;
        std::function<double(PoseTest&)> probe;
        double expected;
    } cases[] = {
        {"turn", 0, "torso rotation", [](PoseTest& t) { return t.bone("torso").rotation; }, 100},
        // 10 to 350 goes back through 0, not forward through 180.
        {"turn", 0.25f, "torso rotation", [](PoseTest& t) { return t.bone("torso").rotation; }, 95},
        {"turn", 0.5f, "torso rotation", [](PoseTest& t) { return t.bone("torso").rotation; }, 90},
        {"turn", 1, "torso rotation", [](PoseTest& t) { return t.bone("torso").rotation; }, 80},
        {"ease", 0.5f, "torso rotation", [](PoseTest& t) { return t.bone("torso").rotation; }, 135},
        {"ease", 0.25f, "torso rotation", [](PoseTest& t) { return t.bone("torso").rotation; },
         90 + eased},
        {"ease", 0.75f, "torso rotation", [](PoseTest& t) { return t.bone("torso").rotation; },
         180 - eased},
        {"move", 0.25f, "torso x", [](PoseTest& t) { return t.bone("torso").x; }, 0},
        {"move", 0.25f, "torso y", [](PoseTest& t) { return t.bone("torso").y; }, 10},
        {"move", 0.5f, "torso x", [](PoseTest& t) { return t.bone("torso").x; }, 10},
        {"move", 0.75f, "torso x", [](PoseTest& t) { return t.bone("torso").x; }, 15},
        {"move", 0.75f, "torso y", [](PoseTest& t) { return t.bone("torso").y; }, 12},
        {"move", 0.75f, "arm world x", [](PoseTest& t) { return t.bone("arm").worldX; }, 15},
        {"move", 0.75f, "arm world y", [](PoseTest& t) { return t.bone("arm").worldY; }, 52},
        {"change", 0.5f, "body red", [](PoseTest& t) { return t.slot("body").r; }, 1},
        {"change", 0.5f, "body green", [](PoseTest& t) { return t.slot("body").g; }, 0.5},
        {"change", 0.5f, "body alpha", [](PoseTest& t) { return t.slot("body").a; }, 0.5},
        {"change", 1, "body alpha", [](PoseTest& t) { return t.slot("body").a; }, 0},
    };
    for (const auto& c : cases) {
        pose(*skeleton, c.animation, c.time);
        const double actual = c.probe(*this);
        // Rotations compare the wrapped difference, so 440 matches an expected 80.
        const bool angle = std::string(c.what).find("rotation") != std::string::npos;
        EXPECT_NEAR(angle ? wrap(actual - c.expected) : actual - c.expected, 0, kTolerance)
            << c.animation << " at " << c.time << ": " << c.what << " is " << actual;
    }
}

// change switches the hand to "fist" at 0.5 and keeps it. reorder puts the hand first at 0.5 and
// restores the order at 1.
TEST_F(PoseTest, AttachmentAndDrawOrderKeys) {
    const struct {
        const char* animation;
        float time;
        std::function<std::string(spSkeleton&)> probe;
        const char* expected;
    } cases[] = {
        {"change", 0.25f, [](spSkeleton& s) { return attachmentOf(s, "hand"); }, "hand"},
        {"change", 0.5f, [](spSkeleton& s) { return attachmentOf(s, "hand"); }, "fist"},
        {"change", 1, [](spSkeleton& s) { return attachmentOf(s, "hand"); }, "fist"},
        {"reorder", 0.25f, drawOrder, "body,hand"},
        {"reorder", 0.5f, drawOrder, "hand,body"},
        {"reorder", 1, drawOrder, "body,hand"},
    };
    for (const auto& c : cases) {
        pose(*skeleton, c.animation, c.time);
        EXPECT_EQ(c.probe(*skeleton), c.expected) << c.animation << " at " << c.time;
    }
}

TEST_F(PoseTest, AnyTimeStaysWithinTheKeys) {
    const spAnimation* walk = loaded.data->findAnimation("walk");
    // NaN, negative, infinite and huge times must neither fail nor leave the torso anywhere but
    // setup or the last key.
    const float times[] = {std::numeric_limits<float>::quiet_NaN(), -1,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e30f};
    for (float time : times) {
        // Resetting on each pass keeps a time that applies nothing from showing the previous
        // pass's 80.
        spSkeleton_setToSetupPose(skeleton.get());
        walk->apply(*skeleton, time, 1);
        const float rotation = bone("torso").rotation;
        // Before the first key (NaN included) nothing is applied; past the last, the last holds.
        EXPECT_TRUE(rotation == 90 || rotation == 80) << time << " gave " << rotation;
    }
}

TEST_F(PoseTest, PartialAlphaMixesTheShortWay) {
    // The local rotation is moved away from setup before a half-weight apply, so the mix starts
    // from 300.
    bone("torso").rotation = 300;
    const spAnimation* turn = loaded.data->findAnimation("turn");
    // Towards 90 from 300 the short way is +150 degrees, so half of it lands at 15 (not 195).
    turn->apply(*skeleton, 0.5f, 0.5f);
    // 300 + 150 / 2 = 375, which wraps to 15.
    EXPECT_NEAR(wrap(bone("torso").rotation - 15), 0, kTolerance);
}

// Loading at scale 2 doubles the torso's length from 40 to 80 and the arm's world position from
// (15, 52) to (30, 104). It also doubles the hand's width from 16 to 32, read as the top-right x
// minus the bottom-left x.
TEST(PoseScaleTest, LoadScaleMultipliesPositionsLengthsAndTranslations) {
    testsupport::LoadedSkeleton loaded =
        loadSkeleton(sampleSkeleton(), testsupport::sampleAtlas(), 2);
    ASSERT_NE(loaded.data, nullptr) << loaded.error;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    EXPECT_FLOAT_EQ(loaded.data->findBone("torso")->length, 80);
    pose(*skeleton, "move", 0.75f);
    EXPECT_NEAR(spSkeleton_findBone(skeleton.get(), "arm")->worldX, 30, kTolerance);
    EXPECT_NEAR(spSkeleton_findBone(skeleton.get(), "arm")->worldY, 104, kTolerance);
    float corners[8];
    const spSlot* hand = spSkeleton_findSlot(skeleton.get(), "hand");
    static_cast<const spRegionAttachment*>(hand->attachment)
        ->computeWorldVertices(0, 0, *hand->bone, corners);
    EXPECT_NEAR(corners[4] - corners[0], 32, kTolerance);
}

TEST(PoseScaleTest, ScaleKeysMultiplyTheSetupScale) {
    SkeletonJsonWriter writer = sampleSkeleton();
    // The setup scaleX becomes 2. At 0.5 the keyed x is 1 + (3 - 1) * 0.5 = 2 and y is 1 + (0.5 -
    // 1) * 0.5 = 0.75, each multiplied by the setup scale to give 4 and 0.75.
    writer.set("/bones/1/scaleX", "2").animation("grow", R"({"bones": {"torso": {"scale": [
        {"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 3, "y": 0.5}]}}})");
    testsupport::LoadedSkeleton loaded = loadSkeleton(writer);
    ASSERT_NE(loaded.data, nullptr) << loaded.error;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    pose(*skeleton, "grow", 0.5f);
    const spBone* torso = spSkeleton_findBone(skeleton.get(), "torso");
    EXPECT_NEAR(torso->scaleX, 4, kTolerance);
    EXPECT_NEAR(torso->scaleY, 0.75, kTolerance);
    // The arm inherits the torso's scale, so its origin moves twice as far along the torso.
    EXPECT_NEAR(spSkeleton_findBone(skeleton.get(), "arm")->worldY, 10 + 40 * 4, kTolerance);
}

TEST(PoseFlipTest, FlipsMirrorTheBoneAndItsChildren) {
    SkeletonJsonWriter writer = sampleSkeleton();
    // The arm's flipY has its only key at 0.5, so at 0.25 it stays unflipped, and the torso's
    // first key keeps flipX false.
    writer.animation("flip", R"({"bones": {"torso": {"flipX": [{"time": 0, "x": false},
                                                              {"time": 0.5, "x": true}]},
                                          "arm": {"flipY": [{"time": 0.5, "y": true}]}}})");
    testsupport::LoadedSkeleton loaded = loadSkeleton(writer);
    ASSERT_NE(loaded.data, nullptr) << loaded.error;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    const spBone* torso = spSkeleton_findBone(skeleton.get(), "torso");
    const spBone* arm = spSkeleton_findBone(skeleton.get(), "arm");
    const spSlot* hand = spSkeleton_findSlot(skeleton.get(), "hand");
    float corners[8];

    pose(*skeleton, "flip", 0.25f);
    EXPECT_FALSE(torso->flipX);
    EXPECT_FALSE(arm->flipY);

    // The torso points up, so mirroring left to right leaves the arm's origin in place but
    // sends the hand to the left of it; the arm's own flip turns the hand upside down.
    pose(*skeleton, "flip", 0.5f);
    EXPECT_TRUE(torso->worldFlipX);
    // The arm's world flip X comes from the torso, since only its flipY is keyed.
    EXPECT_TRUE(arm->worldFlipX);
    EXPECT_TRUE(arm->worldFlipY);
    EXPECT_NEAR(arm->worldX, 0, kTolerance);
    EXPECT_NEAR(arm->worldY, 50, kTolerance);
    static_cast<const spRegionAttachment*>(hand->attachment)
        ->computeWorldVertices(0, 0, *hand->bone, corners);
    // Mirroring puts the top-right x at -16 while the bottom-left stays at 0. The arm's flipY
    // swaps top and bottom, so the bottom-left corner sits at y 54.
    EXPECT_NEAR(corners[0], 0, kTolerance);
    EXPECT_NEAR(corners[4], -16, kTolerance);
    EXPECT_NEAR(corners[1], 54, kTolerance);

    // The skeleton's own flip mirrors everything about its origin.
    spSkeleton_setToSetupPose(skeleton.get());
    // With both skeleton flips set, the arm at (0, 50) maps to (0, -50) and the hand's top-right
    // corner at (16, 54) maps to (-16, -54).
    skeleton->flipX = true;
    skeleton->flipY = true;
    spSkeleton_updateWorldTransform(skeleton.get());
    EXPECT_NEAR(arm->worldY, -50, kTolerance);
    static_cast<const spRegionAttachment*>(hand->attachment)
        ->computeWorldVertices(0, 0, *hand->bone, corners);
    EXPECT_NEAR(corners[4], -16, kTolerance);
    EXPECT_NEAR(corners[5], -54, kTolerance);
}

// Bones root, thigh (length 10) and shin (length 10, at the thigh's end) and a target bone.
SkeletonJsonWriter legSkeleton(const std::string& ikFields, int bones) {
    // The thigh starts at the root's origin pointing along +x, the shin starts at (10, 0) and the
    // target is at (10, 10). With bones == 1 only the thigh aims. Otherwise the two-bone
    // constraint is added, and "reach" moves the target's x to 100 with mix 1 and the bend
    // reversed.
    SkeletonJsonWriter writer;
    writer.bone("root", "")
        .bone("thigh", "root", R"({"length": 10})")
        .bone("shin", "thigh", R"({"x": 10, "length": 10})")
        .bone("target", "root", R"({"x": 10, "y": 10})");
    if (bones == 1)
        return writer.ik("aim", {"thigh"}, "target", ikFields);
    return writer.ik("leg", {"thigh", "shin"}, "target", ikFields)
        .animation("reach", R"({"bones": {"target": {"translate": [{"time": 0, "x": 90}]}},
                               "ik": {"leg": [{"time": 0, "mix": 1, "bendPositive": false}]}})");
}

TEST(PoseIkTest, OneBoneAimsAtTheTargetWithItsMix) {
    const struct {
        const char* fields;
        double rotation;
    } cases[] = {{"{}", 45}, {R"({"mix": 0.5})", 22.5}, {R"({"mix": 0})", 0}};
    for (const auto& c : cases) {
        testsupport::LoadedSkeleton loaded = loadSkeleton(legSkeleton(c.fields, 1));
        ASSERT_NE(loaded.data, nullptr) << loaded.error;
        std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
        const spBone* thigh = spSkeleton_findBone(skeleton.get(), "thigh");
        EXPECT_NEAR(thigh->worldRotation, c.rotation, kTolerance) << c.fields;
        // The constraint writes the world transform only, so the local rotation keeps its setup
        // value.
        EXPECT_FLOAT_EQ(thigh->rotation, 0) << "the IK leaves the local rotation";
        // The child follows the turned bone.
        const spBone* shin = spSkeleton_findBone(skeleton.get(), "shin");
        // The shin sits 10 along the thigh, so its world x is 10 * cos of the thigh's angle.
        EXPECT_NEAR(shin->worldX, 10 * std::cos(c.rotation * M_PI / 180), kTolerance);
    }
}

TEST(PoseIkTest, TwoBonesReachTheTargetBendingAsAsked) {
    const struct {
        const char* fields;
        double shinRotation;
    } cases[] = {{"{}", 90}, {R"({"bendPositive": false})", -90}};
    for (const auto& c : cases) {
        testsupport::LoadedSkeleton loaded = loadSkeleton(legSkeleton(c.fields, 2));
        ASSERT_NE(loaded.data, nullptr) << loaded.error;
        std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
        const spBone* shin = spSkeleton_findBone(skeleton.get(), "shin");
        // The shin's tip lands on the target at (10, 10).
        EXPECT_NEAR(shin->worldX + shin->m00 * 10, 10, 1e-3) << c.fields;
        EXPECT_NEAR(shin->worldY + shin->m10 * 10, 10, 1e-3) << c.fields;
        EXPECT_NEAR(wrap(shin->rotationIK - c.shinRotation), 0, 1e-3) << c.fields;
    }
}

TEST(PoseIkTest, TimelineSetsMixAndBendAndAnOutOfReachTargetStraightens) {
    testsupport::LoadedSkeleton loaded = loadSkeleton(legSkeleton("{}", 2));
    ASSERT_NE(loaded.data, nullptr) << loaded.error;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    pose(*skeleton, "reach", 0);
    const spIkConstraint* leg = spSkeleton_findIkConstraint(skeleton.get(), "leg");
    // bendPositive false in the key becomes a bend direction of -1.
    EXPECT_EQ(leg->bendDirection, -1);
    // The target moved to (100, 10): the leg points straight at it.
    const spBone* thigh = spSkeleton_findBone(skeleton.get(), "thigh");
    const spBone* shin = spSkeleton_findBone(skeleton.get(), "shin");
    // The target at (100, 10) lies about 100.5 away, beyond the combined reach of 20, so both
    // bones point along atan2(10, 100).
    const double toTarget = std::atan2(10.0, 100.0) * 180 / M_PI;
    EXPECT_NEAR(thigh->worldRotation, toTarget, 1e-3);
    EXPECT_NEAR(shin->worldRotation, toTarget, 1e-3);
}

// A triangle mesh on bone "a" and a skinned triangle on bones "a" and "b".
SkeletonJsonWriter meshSkeleton() {
    // Each skinned vertex lists its influence count, then a bone index, local x, local y and
    // weight for each influence. Indices count bones in order, root being 0. Vertex 0 mixes (2, 0)
    // on a at 0.25 with (0, 4) on b at 0.75, and vertices 1 and 2 sit at the origins of a and b.
    // The deform offsets start at float 2: vertex 1 of the plain mesh, and the second influence's
    // x of vertex 0 in the skinned one.
    SkeletonJsonWriter writer;
    writer.bone("root", "")
        .bone("a", "root")
        .bone("b", "root", R"({"x": 10})")
        .slot("plain", "a", "plain")
        .slot("skinned", "a", "skinned")
        .attachment("default", "plain", "plain",
                    R"({"type": "mesh", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
                        "vertices": [0, 0, 10, 0, 0, 10], "hull": 3, "path": "body"})")
        .attachment("default", "skinned", "skinned",
                    R"({"type": "skinnedmesh", "uvs": [0, 0, 1, 0, 0, 1],
                        "triangles": [0, 1, 2], "path": "body",
                        "vertices": [2, 1, 2, 0, 0.25, 2, 0, 4, 0.75,
                                     1, 1, 0, 0, 1,
                                     1, 2, 0, 0, 1]})")
        .animation("deform", R"({"ffd": {"default": {
            "plain": {"plain": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [4, 2]}]},
            "skinned": {"skinned": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [8, 0]}]}}}})");
    return writer;
}

TEST(PoseMeshTest, SkinnedVerticesAreWeightedSumsAndFollowTheirBones) {
    testsupport::LoadedSkeleton loaded = loadSkeleton(meshSkeleton());
    ASSERT_NE(loaded.data, nullptr) << loaded.error;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    const spSlot* slot = spSkeleton_findSlot(skeleton.get(), "skinned");
    const auto* mesh = static_cast<const spSkinnedMeshAttachment*>(slot->attachment);
    float vertices[6];
    mesh->computeWorldVertices(0, 0, *skeleton, *slot, vertices);
    // 0.25 * (2, 0) + 0.75 * ((0, 4) in b at (10, 0)).
    EXPECT_NEAR(vertices[0], 8, kTolerance);
    EXPECT_NEAR(vertices[1], 3, kTolerance);
    // Vertex 2 sits at b's origin, which is 10 along x.
    EXPECT_NEAR(vertices[4], 10, kTolerance);

    spSkeleton_findBone(skeleton.get(), "b")->rotation = 90;
    spSkeleton_updateWorldTransform(skeleton.get());
    // After b turns 90 degrees, (0, 4) maps to (-4, 0) + (10, 0) = (6, 0), and 0.25 * 2 + 0.75 * 6
    // = 5. The first argument then adds 5 to x, giving 10.
    mesh->computeWorldVertices(5, 0, *skeleton, *slot, vertices);
    EXPECT_NEAR(vertices[0], 10, kTolerance);
    EXPECT_NEAR(vertices[1], 0, kTolerance);
}

TEST(PoseMeshTest, AMeshWithoutVerticesTakesADeformationThatMovesNothing) {
    SkeletonJsonWriter writer;
    writer.bone("root", "")
        .slot("empty", "root", "empty")
        .attachment(
            "default", "empty", "empty",
            R"({"type": "mesh", "uvs": [], "triangles": [], "vertices": [], "path": "body"})")
        .animation("deform", R"({"ffd": {"default": {
            "empty": {"empty": [{"time": 0}, {"time": 1, "vertices": []}]}}}})");
    testsupport::LoadedSkeleton loaded = loadSkeleton(writer);
    ASSERT_NE(loaded.data, nullptr) << loaded.error;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    // Posing before, between and past the keys must not fail on a mesh with zero vertices.
    for (float time : {0.0f, 0.5f, 2.0f})
        pose(*skeleton, "deform", time);
    EXPECT_TRUE(spSkeleton_findSlot(skeleton.get(), "empty")->attachmentVertices.empty());
}

TEST(PoseMeshTest, DeformationOffsetsMoveTheKeyedVerticesOnly) {
    testsupport::LoadedSkeleton loaded = loadSkeleton(meshSkeleton());
    ASSERT_NE(loaded.data, nullptr) << loaded.error;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    pose(*skeleton, "deform", 0.5f);

    const spSlot* plain = spSkeleton_findSlot(skeleton.get(), "plain");
    float vertices[6];
    static_cast<const spMeshAttachment*>(plain->attachment)
        ->computeWorldVertices(0, 0, *plain, vertices);
    // Halfway the offset (4, 2) moves vertex 1 from (10, 0) to (12, 1).
    const float expectedPlain[6] = {0, 0, 12, 1, 0, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(vertices[i], expectedPlain[i], kTolerance) << i;

    // Offsets of a skinned mesh move one influence: the second of vertex 0 (weight 0.75).
    const spSlot* skinned = spSkeleton_findSlot(skeleton.get(), "skinned");
    static_cast<const spSkinnedMeshAttachment*>(skinned->attachment)
        ->computeWorldVertices(0, 0, *skeleton, *skinned, vertices);
    // Halfway the offset is 4 on the 0.75-weighted influence, which moves the vertex by 3.
    EXPECT_NEAR(vertices[0], 8 + 0.75 * 4, kTolerance);

    // Another attachment drops the offsets.
    spSkeleton_setAttachment(skeleton.get(), "plain", nullptr);
    EXPECT_TRUE(plain->attachmentVertices.empty());
}

TEST_F(PoseTest, SkinsSwitchSameNamedAttachmentsAndFallBackToTheDefault) {
    // This assumes any attachment here is a region.
    auto path = [&](const char* slotName) {
        const spAttachment* attachment = slot(slotName).attachment;
        return attachment == nullptr ? std::string("(none)")
                                     : static_cast<const spRegionAttachment*>(attachment)->path;
    };
    EXPECT_EQ(path("body"), "body");
    // A known skin returns 1 and replaces same-named attachments. An unknown name returns 0 and
    // keeps the current skin.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), "light"), 1);
    EXPECT_EQ(path("body"), "body-light");
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), "dark"), 1);
    EXPECT_EQ(path("body"), "body-dark");
    // The hand has no entry in "dark", so it keeps the default skin's attachment.
    EXPECT_EQ(path("hand"), "hand");
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), "nope"), 0);
    EXPECT_EQ(skeleton->skin->name, "dark");

    // Look-ups try the skin, then the default skin.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), "hand", "fist"), 1);
    EXPECT_EQ(path("hand"), "fist");
    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), "hand", "nope"), 0);
    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), "nope", "fist"), 0);
    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), nullptr, "fist"), 0);
    EXPECT_EQ(path("hand"), "fist");
    EXPECT_EQ(spSkeleton_setAttachment(skeleton.get(), "hand", nullptr), 1);
    EXPECT_EQ(path("hand"), "(none)");

    // Setup attachments are looked up through the current skin, so the body comes back as
    // "body-dark".
    spSkeleton_setSlotsToSetupPose(skeleton.get());
    EXPECT_EQ(path("body"), "body-dark");
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), nullptr), 1);
    EXPECT_EQ(skeleton->skin, nullptr);
}

TEST(PoseSkinTest, FirstSkinAttachesItsSetupAttachments) {
    SkeletonJsonWriter writer = sampleSkeleton();
    // Without the default body attachment the body slot starts empty. Setting a skin on a skeleton
    // that had none must attach the skin's entry for that slot.
    writer.erase("/skins/default/body");
    testsupport::LoadedSkeleton loaded = loadSkeleton(writer);
    ASSERT_NE(loaded.data, nullptr) << loaded.error;
    std::unique_ptr<spSkeleton> skeleton = spSkeleton_create(*loaded.data);
    spSlot* body = spSkeleton_findSlot(skeleton.get(), "body");
    EXPECT_EQ(body->attachment, nullptr);
    spSkeleton_setSkinByName(skeleton.get(), "light");
    ASSERT_NE(body->attachment, nullptr);
    EXPECT_EQ(static_cast<const spRegionAttachment*>(body->attachment)->path, "body-light");
}

} // namespace
