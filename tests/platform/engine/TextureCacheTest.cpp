/*
 * Tests the texture cache on image files written under the harness's root. It covers synchronous
 * loads and the keys they are cached under, removal of unused textures, asynchronous loads
 * answered on the main thread at a later frame, failures answered once with null, requests for one
 * path sharing a texture, and the size checks of Texture2D::initWithData. request() registers a
 * callback that appends an Answer. waitFor() steps frames until enough answers exist, then a few
 * more, so that any extra answer fails the size checks that follow.
 */
#include "FrameWait.h"
#include "SceneFixture.h"

#include <thread>
#include <vector>

using namespace cocos2d;
using testsupport::rgba;

namespace {
// One call of the async callback as seen by the test: the texture passed, the director's frame
// count at that time, and the calling thread.
struct Answer {
    Texture2D* texture;
    // Frames finished when the answer came: a request between frames N - 1 and N answered
    // within frame N records N.
    unsigned int frame;
    std::thread::id thread;
};
} // namespace

class TextureCacheTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // A single empty search path, so names are looked up as given rather than under a further
        // folder.
        FileUtils::getInstance()->setSearchPaths({""});
    }

    TextureCache* cache() { return Director::getInstance()->getTextureCache(); }

    // Writes a solid-colour PNG of the given size and returns the relative path to use as a key.
    std::string writeImage(const std::string& relative, int width, int height) {
        host.root().write(relative, testsupport::encodePng(
                                        testsupport::solidPixels(width, height, rgba(1, 2, 3))));
        return relative;
    }

    // Asks for path and records every answer.
    void request(const std::string& path, std::vector<Answer>& answers) {
        // The callback holds answers by reference, so the vector must live until the answer has
        // come; every test keeps it on its stack past waitFor.
        cache()->addImageAsync(path, [&answers](Texture2D* texture) {
            answers.push_back(
                {texture, Director::getInstance()->getTotalFrames(), std::this_thread::get_id()});
        });
    }

    void waitFor(const std::vector<Answer>& answers, size_t count) {
        // Fails the test if the count is not reached within the limit of stepFramesUntil.
        ASSERT_TRUE(testsupport::stepFramesUntil(host, [&] { return answers.size() >= count; }));
        // Late duplicates get their chance to show up.
        host.stepFrame(3);
    }
};

TEST_F(TextureCacheTest, AddImageCachesByFullPathAndNothingOnFailure) {
    writeImage("img/a.png", 4, 2);
    host.root().write("img/bad.png", "not an image");
    Texture2D* texture = cache()->addImage("img/a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getContentSize(), Size(4, 2));
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    // The same file named by its full path maps to the same texture as the relative name.
    EXPECT_EQ(cache()->addImage(host.root().path() + "img/a.png"), texture);
    EXPECT_EQ(cache()->getTextureForKey("img/a.png"), texture);

    EXPECT_EQ(cache()->addImage("img/missing.png"), nullptr);
    // A file that does not decode yields null and leaves no entry under its name.
    EXPECT_EQ(cache()->addImage("img/bad.png"), nullptr);
    EXPECT_EQ(cache()->getTextureForKey("img/bad.png"), nullptr);

    cache()->removeTextureForKey("img/a.png");
    EXPECT_EQ(cache()->getTextureForKey("img/a.png"), nullptr);
}

TEST_F(TextureCacheTest, RemoveUnusedTexturesKeepsThoseInUse) {
    writeImage("used.png", 2, 2);
    writeImage("unused.png", 2, 2);
    Sprite* sprite = Sprite::create("used.png");
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    ASSERT_NE(cache()->addImage("unused.png"), nullptr);
    // The sprite on the scene still uses its texture, so only unused.png is dropped.
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->getTextureForKey("used.png"), sprite->getTexture());
    EXPECT_EQ(cache()->getTextureForKey("unused.png"), nullptr);
    // Removal by pointer drops the entry even while the sprite still uses the texture.
    cache()->removeTexture(sprite->getTexture());
    EXPECT_EQ(cache()->getTextureForKey("used.png"), nullptr);
}

TEST_F(TextureCacheTest, AsyncLoadsAnswerOnceOnTheMainThreadAtALaterFrame) {
    writeImage("a.png", 8, 4);
    host.root().write("b.jpg",
                      testsupport::encodeJpeg(testsupport::solidPixels(6, 6, rgba(9, 9, 9))));
    std::vector<Answer> png, jpeg;
    // The frame count before the requests; every answer must carry this count or a later one.
    const unsigned int asked = Director::getInstance()->getTotalFrames();
    request("a.png", png);
    request("b.jpg", jpeg);
    EXPECT_TRUE(png.empty() && jpeg.empty()) << "never inside the request";
    waitFor(png, 1);
    waitFor(jpeg, 1);
    ASSERT_EQ(png.size(), 1u);
    ASSERT_EQ(jpeg.size(), 1u);
    for (const Answer& answer : {png[0], jpeg[0]}) {
        ASSERT_NE(answer.texture, nullptr);
        EXPECT_GE(answer.frame, asked);
        // Loading may run elsewhere, but the callback must run on the test's own thread.
        EXPECT_EQ(answer.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(png[0].texture->getPixelsWide(), 8);
    EXPECT_EQ(jpeg[0].texture->getPixelsHigh(), 6);
    EXPECT_EQ(cache()->getTextureForKey("a.png"), png[0].texture);

    // Cached: still answered at a later frame, not inline.
    std::vector<Answer> again;
    const unsigned int askedAgain = Director::getInstance()->getTotalFrames();
    request("a.png", again);
    EXPECT_TRUE(again.empty());
    waitFor(again, 1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].texture, png[0].texture);
    EXPECT_GE(again[0].frame, askedAgain);
}

TEST_F(TextureCacheTest, EachFailureAnswersOnceWithNull) {
    const std::string png = testsupport::encodePng(testsupport::solidPixels(16, 16, rgba(1, 1, 1)));
    host.root().write("truncated.png", png.substr(0, png.size() / 2));
    host.root().write("corrupt.png", "\x89PNG\r\n\x1a\n garbage");
    host.root().write("empty.png", "");
    // A header that claims a picture far larger than allowed.
    std::string huge = png;
    huge[16] = huge[20] = 0x7f;
    host.root().write("huge.png", huge);
    // Each path must give exactly one null answer and leave no cache entry. missing.png was never
    // written, and empty.png has zero bytes.
    for (const char* path :
         {"missing.png", "truncated.png", "corrupt.png", "empty.png", "huge.png"}) {
        SCOPED_TRACE(path);
        std::vector<Answer> answers;
        request(path, answers);
        waitFor(answers, 1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].texture, nullptr);
        EXPECT_EQ(cache()->getTextureForKey(path), nullptr);
    }
}

TEST_F(TextureCacheTest, RequestsForOnePathShareOneTexture) {
    writeImage("shared.png", 4, 4);
    std::vector<Answer> first, second;
    request("shared.png", first);
    // The second request comes before the first is answered, so both are pending for the same path
    // at once.
    request("shared.png", second);
    waitFor(first, 1);
    waitFor(second, 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_NE(first[0].texture, nullptr);
    EXPECT_EQ(first[0].texture, second[0].texture);
}

TEST_F(TextureCacheTest, TexturesAboveTheLargestSizeAreRefused) {
    std::vector<unsigned char> pixels(4);
    Texture2D texture;
    // The first call asks for a width of 1048576 pixels. The second gives 4 bytes where 2 × 2
    // RGBA8888 pixels need 16. The third fits exactly, 1 × 1 × 4 = 4.
    EXPECT_FALSE(texture.initWithData(pixels.data(), 4, Texture2D::PixelFormat::RGBA8888, 1 << 20,
                                      1, Size(1 << 20, 1)));
    EXPECT_FALSE(
        texture.initWithData(pixels.data(), 4, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)))
        << "data too short";
    EXPECT_TRUE(
        texture.initWithData(pixels.data(), 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
}
