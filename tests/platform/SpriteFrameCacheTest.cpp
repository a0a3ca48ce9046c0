/*
 * Exercises the sprite frame cache against sheets that the test writer puts in a temporary
 * directory. It covers loading in each format, reuse of an already loaded sheet, encrypted sheets,
 * refusal of bad or oversized input, texture overrides, removal, pruning of unused frames and the
 * asynchronous loader. The fixture resets the director, file layer and frame cache around each
 * test and makes the temporary directory the only search path, so relative names resolve inside
 * it. stepUntil drives the director's main loop until a condition holds, since the tests see
 * asynchronous completions only while frames are stepped. AsyncResult records what a completion
 * saw.
 */
#include "CCSpriteSheet.h"
#include "HostHarness.h"
#include "SpriteSheetWriter.h"
#include "cocos2d.h"
#include "xxtea.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace cocos2d;
using testsupport::LogCapture;
using testsupport::SheetFrame;
using testsupport::SpriteSheetWriter;
using testsupport::TempDir;

namespace {

class SheetCache : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setSearchPaths({_dir.path()});
        SpriteFrameCache::destroyInstance();
    }
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        Director::getInstance()->reset();
        FileUtils::destroyInstance();
    }

    static SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
    static TextureCache* textures() { return Director::getInstance()->getTextureCache(); }
    // The relative name is appended directly to the directory path, with no separator added.
    std::string path(const std::string& relative) const { return _dir.path() + relative; }

    // Steps frames until done() holds, for at most a generous time.
    template <class Done> static void stepUntil(Done done) {
        // A 30-second cap means a completion that never arrives ends the wait, and the later
        // checks fail instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Director::getInstance()->mainLoop(1.0f / 60.0f);
            // A short sleep between frames keeps the loop from spinning flat out while it waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    TempDir _dir;
};

// One asynchronous request and what its completion saw.
struct AsyncResult {
    // Counted so a test can check that the completion ran exactly once.
    int calls = 0;
    Texture2D* texture = nullptr;
    bool ok = false;
    // The director's total frame count when the completion ran.
    unsigned int frame = 0;
    std::thread::id thread;
    // Whether the sheet's frames were already in the cache when the completion ran.
    bool framesFound = false;
};

} // namespace

TEST_F(SheetCache, EveryFormatRegistersItsFramesOnTheSheetsTexture) {
    // Formats 0 to 3 are each written under a subdirectory, so the texture is also looked up
    // beside its sheet rather than at the root.
    for (int format = 0; format <= 3; ++format) {
        SCOPED_TRACE(format);
        const SpriteSheetWriter writer = SpriteSheetWriter::sample(format);
        const std::string base = "sheets/f" + std::to_string(format);
        writer.write(path(base));
        ASSERT_TRUE(cache()->addSpriteFramesWithFile(base + ".plist"));
        Texture2D* texture = textures()->getTextureForKey(base + ".png");
        ASSERT_NE(texture, nullptr) << "the texture is cached under the image's key";
        // A matching width shows that the texture cached under the image's key is the sheet's own
        // image.
        EXPECT_EQ(texture->getPixelsWide(), writer.texture().width);
        for (const auto& placed : writer.layout()) {
            // Each alias must resolve to a frame with the same texture, rectangle, rotation,
            // offset and original size as the frame's main name.
            std::vector<std::string> names{placed.frame.name};
            names.insert(names.end(), placed.frame.aliases.begin(), placed.frame.aliases.end());
            for (const std::string& name : names) {
                SCOPED_TRACE(name);
                SpriteFrame* frame = cache()->getSpriteFrameByName(name);
                ASSERT_NE(frame, nullptr);
                EXPECT_EQ(frame->getTexture(), texture);
                EXPECT_EQ(frame->getRect().origin, Vec2(placed.x, placed.y));
                // The stored rectangle keeps the stored size, while the original size below is the
                // untrimmed image.
                EXPECT_EQ(frame->getRect().size, Size(placed.storedWidth, placed.storedHeight));
                EXPECT_EQ(frame->isRotated(), placed.frame.rotated);
                EXPECT_EQ(frame->getOffset(), Vec2(placed.offsetX, placed.offsetY));
                EXPECT_EQ(frame->getOriginalSize(), Size(placed.frame.width, placed.frame.height));
            }
        }
        // Clearing frames between formats stops a name left over from an earlier format from
        // satisfying a lookup for the next one.
        cache()->removeSpriteFrames();
    }
}

TEST_F(SheetCache, ASheetLoadedBeforeIsNotReadAgain) {
    SpriteSheetWriter::sample(2).write(path("a"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("a.plist"));
    SpriteFrame* first = cache()->getSpriteFrameByName("plain.png");
    // The sheet is overwritten with garbage, yet a second load succeeds and keeps the same frame
    // object, which shows the file was not parsed again.
    _dir.write("a.plist", "garbage");
    EXPECT_TRUE(cache()->addSpriteFramesWithFile("a.plist"));
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png"), first);
}

TEST_F(SheetCache, AnEncryptedSheetIsReadThroughTheFileLayer) {
    const std::string plist = SpriteSheetWriter::sample(1).plist("enc.png");
    _dir.write("enc.png", testsupport::encodePng(SpriteSheetWriter::sample(1).texture()));
    // The sheet is enciphered with the key, and "SIGN" is put in front of it; the key and sign are
    // registered with lengths 8 and 4, matching these strings, before the load.
    auto sealed = xxtea::encrypt(reinterpret_cast<const unsigned char*>(plist.data()), plist.size(),
                                 "sheetkey");
    _dir.write("enc.plist", "SIGN" + std::string(sealed.begin(), sealed.end()));
    FileUtils::getInstance()->setXXTEAKeyAndSign("sheetkey", 8, "SIGN", 4);
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("enc.plist"));
    EXPECT_NE(cache()->getSpriteFrameByName("trimmed.png"), nullptr);
}

TEST_F(SheetCache, BadSheetsAndTexturesRegisterNothing) {
    const std::string good = SpriteSheetWriter::sample(2).plist("t.png");
    _dir.write("t.png", testsupport::encodePng(SpriteSheetWriter::sample(2).texture()));
    // Every case must fail, leave no plain.png frame, and leave s.plist not marked as loaded; the
    // first case writes no file at all, so the name has nothing behind it.
    const struct {
        const char* why;
        std::string sheet;
        bool textureThere;
    } cases[] = {
        {"missing sheet", "", true},
        {"cut short", good.substr(0, good.size() / 3), true},
        {"garbage", std::string(300, '\x7f'), true},
        {"a huge frame",
         "<plist><dict><key>frames</key><dict><key>plain.png</key><dict><key>"
         "frame</key><string>{{0,0},{9e9,1}}</string></dict></dict><key>metadata</key>"
         "<dict><key>format</key><integer>1</integer></dict></dict></plist>",
         true},
        {"missing texture", good, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.sheet.empty())
            _dir.write("s.plist", c.sheet);
        const std::string texture = c.textureThere ? "t.png" : "none.png";
        EXPECT_FALSE(cache()->addSpriteFramesWithFile("s.plist", texture));
        // The quiet flag keeps these expected misses out of the log.
        EXPECT_EQ(cache()->getSpriteFrameByName("plain.png", true), nullptr);
        EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("s.plist"));
        // Removing the sheet keeps one case's file from reaching the next case, whose sheet may be
        // empty and so not written.
        std::remove(path("s.plist").c_str());
    }
}

TEST_F(SheetCache, ASheetPastTheSizeBoundIsRefusedWithALogLineThatSaysSo) {
    _dir.write("t.png", testsupport::encodePng(SpriteSheetWriter::sample(2).texture()));
    _dir.write("big.plist", SpriteSheetWriter::sample(2).plist("t.png"));
    // The file is grown one byte past kMaxSpriteSheetBytes, so the size alone decides the refusal,
    // whatever its content.
    std::filesystem::resize_file(path("big.plist"), kMaxSpriteSheetBytes + 1);
    LogCapture log;
    EXPECT_FALSE(cache()->addSpriteFramesWithFile("big.plist"));
    EXPECT_TRUE(log.contains("SpriteFrameCache: big.plist holds more than 32 MiB"));

    log.clear();
    bool answered = false;
    // The asynchronous path applies the same bound and reports it through the callback with ok
    // false, logging the same line.
    cache()->addSpriteFramesWithFileAsync("big.plist", "t.png", [&](Texture2D*, bool ok) {
        answered = true;
        EXPECT_FALSE(ok);
    });
    stepUntil([&] { return answered; });
    EXPECT_TRUE(log.contains("SpriteFrameCache: big.plist holds more than 32 MiB"));
}

TEST_F(SheetCache, TextureExtTakesTheGivenTextureOrElseTheSheetsOwn) {
    SpriteSheetWriter::sample(2).write(path("x"));
    // A texture is loaded from the first sheet's image so it is distinct from the one the copy
    // would load on its own.
    Texture2D* other = textures()->addImage("x.png");
    ASSERT_NE(other, nullptr);
    SpriteSheetWriter::sample(2).write(path("copy/y"));
    EXPECT_TRUE(cache()->addSpriteFramesWithTextureExt("copy/y.plist", other));
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png")->getTexture(), other);

    cache()->removeSpriteFrames();
    // With a null texture, the frames take the sheet's own image, which is looked up in the
    // sheet's directory and cached as copy/y.png.
    EXPECT_TRUE(cache()->addSpriteFramesWithTextureExt("copy/y.plist", nullptr));
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png")->getTexture(),
              textures()->getTextureForKey("copy/y.png"));
    // A missing sheet fails even when a texture is supplied.
    EXPECT_FALSE(cache()->addSpriteFramesWithTextureExt("missing.plist", other));
}

TEST_F(SheetCache, AMissLogsUnlessQuiet) {
    LogCapture log;
    EXPECT_EQ(cache()->getSpriteFrameByName("ghost.png", true), nullptr);
    EXPECT_FALSE(log.contains("ghost.png"));
    // A miss without the quiet flag logs a line naming the frame.
    EXPECT_EQ(cache()->getSpriteFrameByName("ghost.png"), nullptr);
    EXPECT_TRUE(log.contains("ghost.png"));
}

TEST_F(SheetCache, RemovingASheetUsesTheNamesOfItsLoadEvenAfterTheFileIsGone) {
    SpriteSheetWriter::sample(2).write(path("first"));
    // The second sheet, in format 1, redefines plain.png as 8 by 8 and adds a name of its own.
    SpriteSheetWriter other(1);
    other.add("plain.png", 8, 8).add("only-other.png", 4, 4);
    other.write(path("second"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("first.plist"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("second.plist"));
    std::remove(path("first.plist").c_str());

    // The first sheet's file is already deleted, so removal can only go by the names recorded at
    // its load; plain.png now belongs to the second sheet and is kept.
    cache()->removeSpriteFramesFromFile("first.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("trimmed.png", true), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("rotated.png", true), nullptr);
    ASSERT_NE(cache()->getSpriteFrameByName("plain.png", true), nullptr)
        << "a name that a later sheet took over stays";
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png")->getRect().size, Size(8.0f, 8.0f));
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("first.plist"));
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("second.plist"));
}

TEST_F(SheetCache, UnusedFramesGoAndTheirSheetIsReadAgainWhenAsked) {
    SpriteSheetWriter::sample(2).write(path("u"));
    ASSERT_TRUE(cache()->addSpriteFramesWithFile("u.plist"));
    SpriteFrame* held = cache()->getSpriteFrameByName("trimmed.png");
    // The cache's reference and this retain make trimmed.png held from outside the cache, so
    // pruning must keep it.
    held->retain();
    Director::getInstance()->mainLoop(1.0f / 60.0f); // new frames leave the autorelease pool
    // Only frames that nothing outside the cache holds are dropped; because part of u.plist went,
    // the sheet no longer counts as loaded, so the next add reads it again.
    cache()->removeUnusedSpriteFrames();
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png", true), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("trimmed.png", true), held);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded("u.plist"));
    EXPECT_TRUE(cache()->addSpriteFramesWithFile("u.plist"));
    EXPECT_NE(cache()->getSpriteFrameByName("plain.png", true), nullptr);
    held->release();
}

TEST_F(SheetCache, AsyncCompletesOnceOnTheMainThreadAtALaterFrameWithFramesInPlace) {
    SpriteSheetWriter::sample(3).write(path("tiles/t0"));
    AsyncResult result;
    // Frame count at the moment of the request, compared with the count the completion saw.
    const unsigned int requested = Director::getInstance()->getTotalFrames();
    cache()->addSpriteFramesWithFileAsync(
        "tiles/t0.plist", "tiles/t0.png", [&](Texture2D* texture, bool ok) {
            ++result.calls;
            result.texture = texture;
            result.ok = ok;
            result.frame = Director::getInstance()->getTotalFrames();
            result.thread = std::this_thread::get_id();
            result.framesFound = cache()->getSpriteFrameByName("turned.png", true) != nullptr &&
                                 cache()->getSpriteFrameByName("plain.png", true) != nullptr;
        });
    // The request returns before its completion runs, even for a sheet that loads quickly.
    EXPECT_EQ(result.calls, 0) << "never inline";
    stepUntil([&] { return result.calls > 0; });
    // One more frame after the first completion would expose a second call.
    Director::getInstance()->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.ok);
    EXPECT_NE(result.texture, nullptr);
    EXPECT_EQ(result.texture, textures()->getTextureForKey("tiles/t0.png"));
    // The frame counter counts finished frames: the first frame after the request is the one
    // numbered as at the request, and a load that is done by then completes in it.
    EXPECT_GE(result.frame, requested);
    // The completion runs on the thread that steps the main loop, which here is the test's own
    // thread.
    EXPECT_EQ(result.thread, std::this_thread::get_id());
    EXPECT_TRUE(result.framesFound);
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("tiles/t0.plist"));
}

TEST_F(SheetCache, AsyncFailuresAnswerWithNullTextureOrFalse) {
    const SpriteSheetWriter writer = SpriteSheetWriter::sample(2);
    writer.write(path("good"));
    // The cut sheet keeps only its first 200 bytes; bad.png starts with the PNG signature but has
    // no valid image after it.
    _dir.write("cut.plist", writer.plist("good.png").substr(0, 200));
    _dir.write("bad.png", "\x89PNG\r\n\x1a\n not really");
    const struct {
        const char* sheet;
        const char* texture;
        bool textureExpected;
        bool okExpected;
        // What the log says of the file that failed.
        const char* logged;
    } cases[] = {
        {"missing.plist", "good.png", true, false, "No file found at missing.plist"},
        {"cut.plist", "good.png", true, false, "cut.plist is not a readable sprite sheet"},
        {"good.plist", "missing.png", false, true, "No file found at missing.png"},
        {"good.plist", "bad.png", false, true, "bad.png does not decode"},
        {"missing.plist", "missing.png", false, false, "No file found at missing.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + " " + c.texture);
        LogCapture log;
        AsyncResult result;
        cache()->addSpriteFramesWithFileAsync(c.sheet, c.texture, [&](Texture2D* texture, bool ok) {
            ++result.calls;
            result.texture = texture;
            result.ok = ok;
            result.thread = std::this_thread::get_id();
        });
        EXPECT_EQ(result.calls, 0);
        stepUntil([&] { return result.calls > 0; });
        // Three further frames give a duplicate completion a chance to show up before the call
        // count is checked.
        for (int i = 0; i < 3; ++i)
            Director::getInstance()->mainLoop(1.0f / 60.0f);
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.texture != nullptr, c.textureExpected);
        EXPECT_EQ(result.ok, c.okExpected);
        EXPECT_EQ(result.thread, std::this_thread::get_id());
        EXPECT_EQ(cache()->getSpriteFrameByName("plain.png", true), nullptr)
            << "frames only when both loaded";
        EXPECT_TRUE(log.contains(c.logged)) << c.logged;
    }
}
