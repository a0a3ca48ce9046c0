/*
 * Checks that Spine skeleton and atlas files read through the cocos2d file layer become animation
 * nodes, and that parsed skeleton data is shared by nodes made from the same files at the same
 * scale. It also checks that changed files are parsed again once no node holds the old data, and
 * that signed files are read. Bad input must give a null node plus a log line naming the file and
 * the reason. Each fixture test starts from a fresh FileUtils rooted at its own temporary
 * directory, writes the sample files there, then calls createWithFile. The bounds tests skip the
 * file layer and load text through helpers, checking the limits on section sizes and on keyed
 * values.
 */
#include "CCFileUtils.h"
#include "CCRef.h"
#include "HostHarness.h"
#include "SkeletonLoader.h"
#include "SkeletonWriter.h"
#include "spine/SkeletonAnimation.h"
#include "spine/SkeletonJson.h"
#include "xxtea.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::sampleAtlas;
using testsupport::sampleSkeleton;
using testsupport::SkeletonJsonWriter;

// Skeleton files in a fresh resource root, read through the file layer.
class SkeletonFilesTest : public ::testing::Test {
protected:
    // FileUtils is a singleton, so it is destroyed first to drop the search paths, keys and caches
    // an earlier test left. Only then is it pointed at this test's root, which is both the default
    // root and the only search path, so "spine/..." resolves inside the temp directory.
    void SetUp() override {
        cocos2d::FileUtils::destroyInstance();
        cocos2d::FileUtils::getInstance()->setDefaultResourceRootPath(root.path());
        cocos2d::FileUtils::getInstance()->setSearchPaths({root.path()});
    }
    void TearDown() override {
        // Autoreleased nodes made during the test are released here, before the file layer they
        // were read through is destroyed.
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
        cocos2d::FileUtils::destroyInstance();
    }

    // Writes the three files a load needs. The page image goes next to the atlas as sample.png.
    void writeSample(const std::string& json, const std::string& atlas) {
        root.write("spine/sample.json", json);
        root.write("spine/sample.atlas", atlas);
        root.write("spine/sample.png", sampleAtlas().pagePng());
    }

    testsupport::TempDir root;
    testsupport::LogCapture log;
};

// The default scale and an explicit scale of 1 must hit the same parsed data. Scale 2 must get
// data of its own, whose torso length reads 80.
TEST_F(SkeletonFilesTest, NodesOfTheSameFilesShareOneParsedCopy) {
    writeSample(sampleSkeleton().text(), sampleAtlas().text());
    auto* first =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
    auto* second =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas", 1);
    auto* scaled =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas", 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(scaled, nullptr);
    // Equal addresses of the data mean one parsed copy serves both nodes.
    EXPECT_EQ(&first->getSkeleton()->data, &second->getSkeleton()->data);
    EXPECT_NE(&first->getSkeleton()->data, &scaled->getSkeleton()->data);
    // Each node still has its own skeleton instance over the shared data.
    EXPECT_NE(first->getSkeleton(), second->getSkeleton());
    EXPECT_FLOAT_EQ(scaled->getSkeleton()->data.findBone("torso")->length, 80);
}

TEST_F(SkeletonFilesTest, AChangedFileIsReadAgainOnceNoNodeHoldsTheOldOne) {
    writeSample(sampleSkeleton().text(), sampleAtlas().text());
    auto* held =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
    ASSERT_NE(held, nullptr);
    // The retain keeps this node alive through the pool clear below, so its data stays in use
    // while the file changes.
    held->retain();
    // Rewrites the torso's length (bone 1) to 7 on disk.
    root.write("spine/sample.json",
               SkeletonJsonWriter(sampleSkeleton()).set("/bones/1/length", "7").text());

    auto* whileHeld =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
    ASSERT_NE(whileHeld, nullptr);
    // While the old data is held, a new node still gets the old copy, not the changed file.
    EXPECT_EQ(&whileHeld->getSkeleton()->data, &held->getSkeleton()->data);

    // The release and the pool clear drop the last holder, so the next create must parse the file
    // again and see the length of 7.
    held->release();
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    auto* afterwards =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
    ASSERT_NE(afterwards, nullptr);
    EXPECT_FLOAT_EQ(afterwards->getSkeleton()->data.findBone("torso")->length, 7);
}

TEST_F(SkeletonFilesTest, SignedFilesAreReadThroughTheFileLayer) {
    // Key and sign are each 8 bytes long. Files that start with the sign are decrypted by the file
    // layer before Spine parses them.
    cocos2d::FileUtils::getInstance()->setXXTEAKeyAndSign("key-one!", 8, "SIGN-ONE", 8);
    // Builds the on-disk form of a signed file: the sign bytes followed by the xxtea cipher of the
    // plain text under the same key.
    auto sign = [](const std::string& plain) {
        const std::vector<unsigned char> cipher = cocos2d::xxtea::encrypt(
            reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), "key-one!");
        return "SIGN-ONE" + std::string(cipher.begin(), cipher.end());
    };
    writeSample(sign(sampleSkeleton().text()), sign(sampleAtlas().text()));
    auto* node =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
    ASSERT_NE(node, nullptr);
    // A hand attachment can only appear if the decrypted atlas was parsed as well as the decrypted
    // json.
    EXPECT_NE(spSkeleton_findSlot(node->getSkeleton(), "hand")->attachment, nullptr);
}

TEST_F(SkeletonFilesTest, UnknownAnimationOrTrackIsLoggedAndChangesNothing) {
    writeSample(sampleSkeleton().text(), sampleAtlas().text());
    auto* node =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
    ASSERT_NE(node, nullptr);
    // An unknown animation name yields no track entry and logs the name.
    EXPECT_EQ(node->setAnimation(0, "nope", true), nullptr);
    EXPECT_TRUE(log.contains("Spine: Animation not found: nope"));
    // A negative track index is refused by addAnimation too.
    EXPECT_EQ(node->addAnimation(-2, "walk", true), nullptr);
    EXPECT_TRUE(log.contains("Spine: Invalid track index: -2"));
    // Neither failed call left an entry on track 0.
    EXPECT_EQ(node->getCurrent(0), nullptr);
}

TEST_F(SkeletonFilesTest, MissingPageImageLoadsWithoutItsAttachments) {
    // The page image is left out on purpose, unlike in writeSample.
    root.write("spine/sample.json", sampleSkeleton().text());
    root.write("spine/sample.atlas", sampleAtlas().text());
    auto* node =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
    ASSERT_NE(node, nullptr);
    // Attachments on the missing page are dropped, so the body slot shows none, and both the image
    // and the dropped attachments are logged.
    EXPECT_EQ(spSkeleton_findSlot(node->getSkeleton(), "body")->attachment, nullptr);
    EXPECT_TRUE(log.contains("spine/sample.png' cannot be loaded"));
    EXPECT_TRUE(log.contains("attachments on page"));
    // The node still loads and still animates.
    EXPECT_NE(node->setAnimation(0, "walk", true), nullptr);
}

TEST_F(SkeletonFilesTest, RegionMissingFromTheAtlasLeavesItsAttachmentOut) {
    testsupport::AtlasWriter atlas;
    // The atlas holds only the body region, 20 x 40 at the origin of a 64 x 64 page, so the hand
    // region is absent.
    atlas.page("sample.png", 64, 64).region("body", 0, 0, 20, 40);
    writeSample(sampleSkeleton().text(), atlas.text());
    auto* node =
        spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas");
    ASSERT_NE(node, nullptr);
    EXPECT_NE(spSkeleton_findSlot(node->getSkeleton(), "body")->attachment, nullptr);
    EXPECT_EQ(spSkeleton_findSlot(node->getSkeleton(), "hand")->attachment, nullptr);
    EXPECT_TRUE(log.contains("attachment 'hand' left out: region 'hand' is not in the atlas"));
}

// Each case breaks one thing in the sample. The load must then give no node, and some log line
// must name both the file and the reason.
TEST_F(SkeletonFilesTest, BrokenFilesGiveNoNodeAndALogLine) {
    // A region mesh of three vertices: six uv numbers, six vertex numbers (three x,y pairs) and
    // one triangle 0,1,2. Cases below corrupt it.
    const std::string mesh =
        R"({"type": "mesh", "path": "body", "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2],
            "vertices": [0, 0, 10, 0, 0, 10]})";
    // Read as an influence count followed by bone, x, y and weight for each influence, the list
    // holds two vertices of one bone each, matching the four uvs. Index 6 is vertex 1's bone and
    // index 9 its weight.
    const std::string skinned =
        R"({"type": "skinnedmesh", "path": "body", "uvs": [0, 0, 1, 0], "triangles": [],
            "vertices": [1, 0, 0, 0, 1, 1, 1, 0, 0, 1]})";
    // The table's fields: problem labels the case, change edits the sample writer, and rawSkeleton
    // replaces the json when non-empty. atlas replaces the sample atlas when non-empty, file is
    // the file the log must name, and reason is the text it must contain.
    const struct {
        const char* problem;
        std::function<void(SkeletonJsonWriter&)> change;
        std::string rawSkeleton;
        std::string atlas;
        const char* file;
        const char* reason;
    } cases[] = {
        {"invalid JSON", nullptr, R"({"bones": [)", "", "sample.json", "invalid JSON at offset"},
        {"not an object", nullptr, "[]", "", "sample.json", "the skeleton is not an object"},
        {"parent defined later",
         [](SkeletonJsonWriter& w) { w.set("/bones/1/parent", R"("arm")"); }, "", "", "sample.json",
         "bone 'torso': parent 'arm' is not defined before it"},
        {"unknown bone", [](SkeletonJsonWriter& w) { w.set("/slots/0/bone", R"("nope")"); }, "", "",
         "sample.json", "slot 'body': unknown bone 'nope'"},
        {"unknown slot", [](SkeletonJsonWriter& w) { w.set("/skins/dark/nope", "{}"); }, "", "",
         "sample.json", "skin 'dark': unknown slot 'nope'"},
        {"unknown skin",
         [](SkeletonJsonWriter& w) {
             // Keys a deformation under a skin named "nope" that the sample does not define.
             w.set("/animations/walk/ffd", R"({"nope": {"body": {"body": [{"time": 0}]}}})");
         },
         "", "", "sample.json", "deformation in skin 'nope': unknown skin"},
        {"unknown event",
         [](SkeletonJsonWriter& w) { w.set("/animations/walk/events/0/name", R"("nope")"); }, "",
         "", "sample.json", "animation 'walk', events: unknown event 'nope'"},
        {"unknown IK bone",
         [](SkeletonJsonWriter& w) {
             // An IK constraint whose second bone does not exist.
             w.ik("leg", {"torso", "nope"}, "arm");
         },
         "", "", "sample.json", "IK constraint 'leg': unknown bone 'nope'"},
        {"IK bones not parent and child",
         [](SkeletonJsonWriter& w) {
             // The bones are given in the order arm then torso, so the second is not a child of
             // the first.
             w.ik("leg", {"arm", "torso"}, "root");
         },
         "", "", "sample.json", "the second bone is not a child of the first"},
        {"triangle beyond the vertices",
         [&](SkeletonJsonWriter& w) {
             // With three vertices the valid indices are 0 to 2, so 3 is out of range.
             w.attachment("default", "body", "mesh", mesh)
                 .set("/skins/default/body/mesh/triangles/2", "3");
         },
         "", "", "sample.json", "triangle index 3 is beyond the 3 vertices"},
        {"uvs and vertices differ",
         [&](SkeletonJsonWriter& w) {
             // Erasing uvs[5] leaves five uv numbers against six vertex numbers.
             w.attachment("default", "body", "mesh", mesh).erase("/skins/default/body/mesh/uvs/5");
         },
         "", "", "sample.json", "'uvs' and 'vertices' differ in length"},
        {"bad skinned bone index",
         [&](SkeletonJsonWriter& w) {
             // Points vertex 1's influence at bone index 3.
             w.attachment("default", "body", "mesh", skinned)
                 .set("/skins/default/body/mesh/vertices/6", "3");
         },
         "", "", "sample.json", "vertex 1 names a bad bone index"},
        {"weight list too short",
         [&](SkeletonJsonWriter& w) {
             // Erasing vertex 1's weight leaves its influence cut short.
             w.attachment("default", "body", "mesh", skinned)
                 .erase("/skins/default/body/mesh/vertices/9");
         },
         "", "", "sample.json", "vertex 1 has a bad influence count"},
        {"weight list too long",
         [&](SkeletonJsonWriter& w) {
             // The trailing "-" appends one value, so the list is longer than two vertices need.
             w.attachment("default", "body", "mesh", skinned)
                 .set("/skins/default/body/mesh/vertices/-", "1");
         },
         "", "", "sample.json", "the weight list does not match the 2 uvs"},
        {"curve of the wrong length",
         [](SkeletonJsonWriter& w) {
             // A curve given as a list must have four numbers; three are given here.
             w.set("/animations/ease/bones/torso/rotate/0/curve", "[1, 2, 3]");
         },
         "", "", "sample.json", "a curve of 3 numbers, expected 4"},
        {"unknown curve",
         [](SkeletonJsonWriter& w) {
             // A curve given as a string must name a known kind.
             w.set("/animations/ease/bones/torso/rotate/0/curve", R"("bouncy")");
         },
         "", "", "sample.json", "unknown curve 'bouncy'"},
        {"draw order beyond the slots",
         [](SkeletonJsonWriter& w) {
             // An offset of 5 moves a slot past the end of the slot list.
             w.set("/animations/reorder/drawOrder/1/offsets/0/offset", "5");
         },
         "", "", "sample.json", "draw-order offsets are not a permutation"},
        {"draw order onto the same place",
         [](SkeletonJsonWriter& w) {
             // A second offset sends hand to the same place as another slot.
             w.set("/animations/reorder/drawOrder/1/offsets/1", R"({"slot": "hand", "offset": 0})");
         },
         "", "", "sample.json", "draw-order offsets are not a permutation"},
        {"draw order slots out of order",
         [](SkeletonJsonWriter& w) {
             // Offsets listing hand before body break the slot order the reader requires.
             w.set("/animations/reorder/drawOrder/1/offsets",
                   R"([{"slot": "hand", "offset": -1}, {"slot": "body", "offset": 1}])");
         },
         "", "", "sample.json", "draw-order offsets are not a permutation"},
        {"deformation beyond the mesh",
         [&](SkeletonJsonWriter& w) {
             // The mesh has six coordinate values (indices 0 to 5), so offset 5 with two values
             // would write to index 6.
             w.attachment("default", "body", "mesh", mesh)
                 .set("/animations/walk/ffd",
                      R"({"default": {"body": {"mesh": [{"time": 0, "offset": 5,
                                                         "vertices": [1, 2]}]}}})");
         },
         "", "", "sample.json", "deformation offsets beyond the mesh's vertices"},
        {"deformation of a region",
         [](SkeletonJsonWriter& w) {
             // The body attachment in the sample is a region, and deformations apply only to
             // meshes.
             w.set("/animations/walk/ffd", R"({"default": {"body": {"body": [{"time": 0}]}}})");
         },
         "", "", "sample.json", "a deformation of an attachment that is not a mesh"},
        {"unknown timeline",
         [](SkeletonJsonWriter& w) { w.set("/animations/walk/bones/torso/shear", "[{}]"); }, "", "",
         "sample.json", "unknown bone timeline 'shear'"},
        {"unknown attachment type",
         [](SkeletonJsonWriter& w) { w.set("/skins/default/body/body/type", R"("path")"); }, "", "",
         "sample.json", "unknown attachment type 'path'"},
        {"wrong value type", [](SkeletonJsonWriter& w) { w.set("/bones/1/x", R"("far")"); }, "", "",
         "sample.json", "bone 'torso': 'x' is not a number"},
        {"number beyond a float", [](SkeletonJsonWriter& w) { w.set("/bones/1/x", "1e39"); }, "",
         "", "sample.json", "'x' is out of range"},
        {"bad colour", [](SkeletonJsonWriter& w) { w.set("/slots/0/color", R"("ff00zz00")"); }, "",
         "", "sample.json", "'color' is not a colour of eight hex digits"},
        {"region before any page", nullptr, "", "  xy: 1, 2\n", "sample.atlas",
         "line 1: a region before any page"},
    };
    for (const auto& c : cases) {
        SkeletonJsonWriter writer = sampleSkeleton();
        if (c.change)
            c.change(writer);
        // A non-empty raw text is written unchanged; otherwise the edited sample is written.
        const std::string json = c.rawSkeleton.empty() ? writer.text() : c.rawSkeleton;
        writeSample(json, c.atlas.empty() ? sampleAtlas().text() : c.atlas);
        // Clearing the log keeps a line from an earlier case from satisfying this one.
        log.clear();
        EXPECT_EQ(
            spine::SkeletonAnimation::createWithFile("spine/sample.json", "spine/sample.atlas"),
            nullptr)
            << c.problem;
        // For example "'spine/sample.json': ", with the quotes and the colon the log lines use.
        const std::string file = "'spine/" + std::string(c.file) + "': ";
        bool found = false;
        // Both texts must occur on the same line for the case to pass.
        for (const std::string& line : log.lines())
            found = found || (line.find(file) != std::string::npos &&
                              line.find(c.reason) != std::string::npos);
        EXPECT_TRUE(found) << c.problem << ": no line naming " << file << " and " << c.reason;
    }
}

// Each section is loaded at its bound, which must succeed, and one past it, which must fail with
// the given reason. The bone bound is one less because the generated skeleton also holds a root
// bone.
TEST(SkeletonJsonBoundsTest, EachCountPastItsBoundIsRefused) {
    const struct {
        const char* section;
        size_t bound;
        const char* reason;
    } cases[] = {
        {"bones", kSpineMaxBones - 1 /* after the root */, "bones: more than 10000 entries"},
        {"slots", kSpineMaxSlots, "slots: more than 10000 entries"},
        {"ik", kSpineMaxIkConstraints, "ik: more than 256 entries"},
        {"skins", kSpineMaxNamedItems, "skins: more than 10000 entries"},
        {"events", kSpineMaxNamedItems, "events: more than 10000 entries"},
        {"animations", kSpineMaxNamedItems, "animations: more than 10000 entries"},
    };
    const std::string atlas = sampleAtlas().text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const testsupport::LoadedSkeleton atBound =
            testsupport::loadSkeletonText(testsupport::skeletonTextWith(c.section, c.bound), atlas);
        EXPECT_NE(atBound.data, nullptr) << atBound.error;
        const testsupport::LoadedSkeleton past = testsupport::loadSkeletonText(
            testsupport::skeletonTextWith(c.section, c.bound + 1), atlas);
        EXPECT_EQ(past.data, nullptr);
        EXPECT_NE(past.error.find(c.reason), std::string::npos) << past.error;
    }
}

// The keyed-value limit counts the values a key stores, not the keys themselves. Both skeletons
// stay small in key count but exceed the limit in stored values.
TEST(SkeletonJsonBoundsTest, KeysThatStoreWholeOrdersOrMeshesCountEveryValue) {
    const size_t slots = 4096;
    SkeletonJsonWriter reordering;
    reordering.bone("root", "");
    for (size_t i = 0; i < slots; ++i)
        reordering.slot("s" + std::to_string(i), "root", "");
    // Each key of a reordering stores one entry per slot.
    std::string order;
    // Taking 16777216 as the bound the expected message names: 4096 / 4096 + 1 = 4097 keys of 4096
    // entries give 16781312 values, just over it.
    for (size_t i = 0; i <= kSpineMaxKeyedValues / slots; ++i)
        order += std::string(i ? "," : "") + R"({"time": 0, "offsets": []})";
    reordering.animation("shuffle", R"({"drawOrder": [)" + order + "]}");

    // Each deformation key stores an offset per coordinate of its mesh.
    const size_t vertices = 65536;
    std::string uvs;
    // 65536 vertices mean 131072 coordinates. The same zero list serves as both uvs and vertices,
    // so their lengths agree.
    for (size_t i = 0; i < 2 * vertices; ++i)
        uvs += std::string(i ? "," : "") + "0";
    std::string keys;
    // With the same bound, 16777216 / 131072 + 1 = 129 keys of 131072 offsets give 16908288
    // values.
    for (size_t i = 0; i <= kSpineMaxKeyedValues / (2 * vertices); ++i)
        keys += std::string(i ? "," : "") + R"({"time": 0})";
    SkeletonJsonWriter deforming = sampleSkeleton();
    deforming
        .attachment("default", "body", "mesh",
                    R"({"type": "mesh", "path": "body", "uvs": [)" + uvs + "], \"vertices\": [" +
                        uvs + "]}")
        .set("/animations/walk/ffd", R"({"default": {"body": {"mesh": [)" + keys + "]}}}");

    // Both must fail on the keyed-value total, not on any other check.
    for (const SkeletonJsonWriter* writer : {&reordering, &deforming}) {
        const testsupport::LoadedSkeleton loaded = testsupport::loadSkeleton(*writer);
        EXPECT_EQ(loaded.data, nullptr);
        EXPECT_NE(loaded.error.find("keys hold more than 16777216 values"), std::string::npos)
            << loaded.error;
    }
}

TEST_F(SkeletonFilesTest, MissingFilesGiveNoNode) {
    writeSample(sampleSkeleton().text(), sampleAtlas().text());
    // The renderer class refuses a missing json the same way the animation class does.
    EXPECT_EQ(spine::SkeletonRenderer::createWithFile("spine/none.json", "spine/sample.atlas"),
              nullptr);
    EXPECT_TRUE(log.contains("'spine/none.json': the file does not exist"));
    // An empty atlas path is logged as '' followed by the missing-file reason.
    EXPECT_EQ(spine::SkeletonAnimation::createWithFile("spine/sample.json", ""), nullptr);
    EXPECT_TRUE(log.contains("'': the file does not exist"));
}

} // namespace
