/*
 * Renders sprites through the scene fixture and checks what cameras do to them. It covers which
 * nodes each camera draws by its flag and the nodes' masks, the order cameras draw in by depth,
 * and what projectGL gives for an orthographic zoom and for a perspective view. It also checks how
 * a design resolution maps the scene into the frame. Frames are read back as pixels counted from
 * the bottom, and compared by colour or by the rectangle of non-black pixels.
 */
#include "SceneFixture.h"

#include <cmath>

using namespace cocos2d;
using testsupport::boundsOfNot;
using testsupport::PixelRect;
using testsupport::rgba;

using CameraTest = SceneFixture;

TEST_F(CameraTest, EachCameraDrawsTheNodesOfItsMask) {
    Sprite* world = solidSprite(4, 4, rgba(255, 0, 0));
    world->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    world->setPosition(20, 10);
    // Only a camera flagged USER1 draws this sprite, while the green one below keeps its default
    // mask.
    world->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(world);
    Sprite* hud = solidSprite(4, 4, rgba(0, 255, 0));
    hud->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    hud->setPosition(2, 2);
    scene->addChild(hud);

    // Draws the USER1 nodes, the view moved 16 right and 4 up.
    Camera* camera = Camera::createOrthographic(kWidth, kHeight, 1, 1000);
    camera->setCameraFlag(CameraFlag::USER1);
    camera->setDepth(1);
    // Moving the view by (16, 4) puts the red sprite's corner at (20 - 16, 10 - 4) = (4, 6). The
    // non-black area then spans x 2 to 8 and y 2 to 10, which the rectangle gives as origin (2, 2)
    // and size 6 by 8.
    camera->setPosition(16, 4);
    scene->addChild(camera);

    testsupport::Pixels frame = drawFrame();
    EXPECT_EQ(frame.fromBottom(2, 2), rgba(0, 255, 0));
    EXPECT_EQ(frame.fromBottom(4, 6), rgba(255, 0, 0));
    EXPECT_EQ(boundsOfNot(frame, rgba(0, 0, 0)), (PixelRect{2, 2, 6, 8}));

    // A camera out of the scene draws nothing.
    camera->removeFromParent();
    frame = drawFrame();
    // Only the green sprite is left, 4 by 4 at (2, 2).
    EXPECT_EQ(boundsOfNot(frame, rgba(0, 0, 0)), (PixelRect{2, 2, 4, 4}));
}

TEST_F(CameraTest, CamerasDrawInDepthOrder) {
    Sprite* red = solidSprite(4, 4, rgba(255, 0, 0));
    red->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    Sprite* green = solidSprite(4, 4, rgba(0, 255, 0));
    green->setCameraMask(static_cast<unsigned short>(CameraFlag::USER2));
    for (Sprite* s : {red, green}) {
        s->setPosition(10, 10);
        scene->addChild(s);
    }
    Camera* first = Camera::createOrthographic(kWidth, kHeight, 1, 1000);
    first->setCameraFlag(CameraFlag::USER1);
    Camera* second = Camera::createOrthographic(kWidth, kHeight, 1, 1000);
    second->setCameraFlag(CameraFlag::USER2);
    scene->addChild(first);
    scene->addChild(second);
    // Both sprites cover the same spot, so the colour there is that of the camera drawing last.
    // Red shows while its camera has the greater depth, and green shows once that depth drops to
    // 0, below the other camera's 1.
    first->setDepth(2);
    second->setDepth(1);
    EXPECT_EQ(drawFrame().fromBottom(10, 10), rgba(255, 0, 0));
    first->setDepth(0);
    EXPECT_EQ(drawFrame().fromBottom(10, 10), rgba(0, 255, 0));
}

TEST_F(CameraTest, ProjectGLShowsTheZoomOfAnOrthographicCamera) {
    const Size win = Director::getInstance()->getWinSize();
    for (float zoom : {1.0f, 2.5f}) {
        SCOPED_TRACE(zoom);
        // A view win * zoom wide maps the window's span onto win / zoom of projected space, so
        // dividing recovers the zoom. At 2.5 the window's width projects to width / 2.5.
        Camera* camera = Camera::createOrthographic(win.width * zoom, win.height * zoom, 1, 1000);
        const Vec2 p0 = camera->projectGL(Vec3(0, 0, 0));
        const Vec2 p1 = camera->projectGL(Vec3(win.width, win.height, 0));
        EXPECT_FLOAT_EQ(win.width / (p1.x - p0.x), zoom);
        EXPECT_FLOAT_EQ(win.height / (p1.y - p0.y), zoom);
        EXPECT_NEAR(p0.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p0.y, 0.0f, 1e-4f);
    }
}

TEST_F(CameraTest, PerspectiveCameraLooksAtTheScene) {
    const Size win = Director::getInstance()->getWinSize();
    // 60 degrees of height seen from the distance that shows the window exactly at z = 0.
    const float distance = win.height / 2 / std::tan(30.0f * static_cast<float>(M_PI) / 180.0f);
    Camera* camera = Camera::createPerspective(60, win.width / win.height, 1, 1000);
    camera->setPosition3D(Vec3(win.width / 2, win.height / 2, distance));
    camera->lookAt(Vec3(win.width / 2, win.height / 2, 0));
    const Vec2 corner = camera->projectGL(Vec3(win.width, win.height, 0));
    EXPECT_NEAR(corner.x, win.width, 1e-3f);
    EXPECT_NEAR(corner.y, win.height, 1e-3f);
    // Halving the distance to the camera doubles a point's offset from the centre, so the corner
    // lands near x = 1.5 * width. The check only asks that it lies past the edge.
    const Vec2 nearer = camera->projectGL(Vec3(win.width, win.height, distance / 2));
    EXPECT_GT(nearer.x, win.width) << "closer points spread out";
}

TEST_F(CameraTest, DesignResolutionScalesTheSceneIntoTheViewport) {
    GLView* view = Director::getInstance()->getOpenGLView();
    // A 16 x 16 design shown whole in the 64 x 48 frame: scale 3, borders left and right.
    view->setDesignResolutionSize(16, 16, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(Director::getInstance()->getWinSize(), Size(16, 16));
    EXPECT_EQ(view->getViewPortRect(), Rect(8, 0, 48, 48));
    Sprite* sprite = solidSprite(2, 2, rgba(0, 0, 255));
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setPosition(1, 1);
    scene->addChild(sprite);
    // The 2 by 2 sprite at (1, 1) lands at 8 + 3 * 1 = 11 and 0 + 3 * 1 = 3 in pixels, and is 6 by
    // 6.
    EXPECT_EQ(boundsOfNot(drawFrame(), rgba(0, 0, 0)), (PixelRect{11, 3, 6, 6}));

    view->setDesignResolutionSize(32, 32, ResolutionPolicy::FIXED_HEIGHT);
    // A fixed height scales by 48 / 32 = 1.5, so the 64-pixel width holds about 42.7 design units,
    // which the win size reports as 43.
    EXPECT_EQ(Director::getInstance()->getWinSize(), Size(43, 32));
}
