/*
 * Drives the director's frame loop headless to pin down its ordering rules: autoreleased objects
 * are freed at frame end, work posted to the main thread and updates scheduled mid-frame wait for
 * the next frame, custom events reach listeners by ascending fixed priority, and a closed window,
 * a quit signal or an end call ends Application::run. The EngineLoop fixture resets the director
 * and gives it a headless view before each test, and resets it again after. The application tests
 * reset once more before run, because each application installs its own view in
 * applicationDidFinishLaunching.
 */
#include "HostHarness.h"
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

using namespace cocos2d;

namespace {
// Counts its own destruction through a caller-owned int, so a test can see exactly when a Ref's
// count reached zero.
class Counted : public Ref {
public:
    explicit Counted(int* destroyed) : _destroyed(destroyed) {}
    ~Counted() override { ++*_destroyed; }

private:
    int* _destroyed;
};

// Runs frames with a fixed 1/60 s delta, which the scheduled-update test expects to be passed
// through unchanged.
void step(int frames = 1) {
    for (int i = 0; i < frames; ++i)
        Director::getInstance()->mainLoop(1.0f / 60.0f);
}

class EngineLoop : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        Director::getInstance()->setOpenGLView(GLViewImpl::createHeadless("test"));
    }
    void TearDown() override { Director::getInstance()->reset(); }
};
} // namespace

TEST_F(EngineLoop, AutoreleasedObjectsGoAtTheEndOfTheFrame) {
    int destroyed = 0;
    // kept has one autorelease and one retain, so the frame-end drain leaves it one reference. The
    // second object is held only by its autorelease and is destroyed: the count goes from 0, to 1
    // after the frame, to 2 after the explicit release.
    auto* kept = new Counted(&destroyed);
    kept->autorelease();
    kept->retain();
    (new Counted(&destroyed))->autorelease();
    EXPECT_EQ(destroyed, 0);
    step();
    EXPECT_EQ(destroyed, 1);
    kept->release();
    EXPECT_EQ(destroyed, 2);
}

TEST_F(EngineLoop, MainThreadQueueRunsAtTheNextFrameInOrderNeverInline) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    std::vector<int> order;
    // Posts from another thread, so the queue must accept cross-thread posts. Joining before the
    // main-thread post fixes the order as 0, 1, 2, then 3.
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            scheduler->performFunctionInCocosThread([&order, i] { order.push_back(i); });
    });
    worker.join();
    scheduler->performFunctionInCocosThread([&] {
        order.push_back(3);
        // Posted while the queue runs: waits for the following frame.
        scheduler->performFunctionInCocosThread([&] { order.push_back(4); });
    });
    // Nothing runs at post time, not even the post made on the main thread itself.
    EXPECT_TRUE(order.empty());
    step();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    step();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(EngineLoop, CustomEventsReachListenersByAscendingFixedPriority) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    std::vector<std::string> calls;
    // Listeners are registered in descending priority. Only the two named e fire, and priority 1
    // runs before 5, so dispatch order follows priority, not registration.
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("e", [&](EventCustom*) { calls.push_back("p5"); }), 5);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("e", [&](EventCustom*) { calls.push_back("p1"); }), 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("other", [&](EventCustom*) { calls.push_back("x"); }), 1);
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"p1", "p5"}));
}

TEST_F(EngineLoop, WindowClosedIsDispatchedOnceAndEndsTheLoop) {
    int closed = 0;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        EventListenerCustom::create(GLViewImpl::EVENT_WINDOW_CLOSED,
                                    [&](EventCustom*) { ++closed; }),
        1);
    auto* view = static_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView());
    // Two close requests and an end together must yield a single EVENT_WINDOW_CLOSED notice,
    // however many of these paths fire.
    EXPECT_FALSE(view->windowShouldClose());
    view->requestClose();
    view->requestClose();
    view->end();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(view->windowShouldClose());
}

TEST_F(EngineLoop, ScheduledUpdatesRunEachFrameUntilUnscheduled) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    int ticks = 0;
    int target = 0;
    // The callback unschedules itself on its second tick, so the remaining three of the five
    // frames must not call it.
    scheduler->scheduleUpdate(&target, [&](float dt) {
        EXPECT_FLOAT_EQ(dt, 1.0f / 60.0f);
        if (++ticks == 2)
            scheduler->unscheduleUpdate(&target);
    });
    step(5);
    EXPECT_EQ(ticks, 2);
}

TEST_F(EngineLoop, CallbacksScheduledDuringAFrameRunFromTheNextOne) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    std::vector<std::string> calls;
    int first = 0;
    int second = 0;
    // Frame 1 runs only the original callback. Its replacement of first and the new second are
    // both held until frame 2, where they run in that order.
    scheduler->scheduleUpdate(&first, [&](float) {
        calls.push_back("first");
        // Replaces the running callback and adds another; both wait for the next frame.
        scheduler->scheduleUpdate(&first, [&](float) { calls.push_back("first again"); });
        scheduler->scheduleUpdate(&second, [&](float) { calls.push_back("second"); });
    });
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first again", "second"}));
    // Unschedules both targets, since they are locals and the director outlives them until
    // TearDown.
    scheduler->unscheduleUpdate(&first);
    scheduler->unscheduleUpdate(&second);
}

TEST_F(EngineLoop, ReplacedSceneRunsFromTheNextFrame) {
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    Node* child = Node::create();
    scene->addChild(child);
    // runWithScene only queues the scene; it becomes the running scene, and its child starts
    // running, during the next mainLoop.
    director->runWithScene(scene);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    step();
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(child->isRunning());
    // A count of 1 means that, once the autorelease pool has drained, only the director's
    // reference is left.
    EXPECT_EQ(scene->getReferenceCount(), 1u);
}

namespace {
// Installs a headless view at launch and ends the director from its own update on frame 3. frames
// lets the test confirm that no update runs after that.
class EndingApp : public Application {
public:
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        director->setOpenGLView(GLViewImpl::createHeadless("app"));
        director->getScheduler()->scheduleUpdate(this, [this, director](float) {
            if (++frames == 3)
                director->end();
        });
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int frames = 0;
};
} // namespace

namespace {
// Runs onFrame with the frame's number each frame until the loop ends.
class FrameApp : public Application {
public:
    explicit FrameApp(std::function<void(int)> onFrame) : _onFrame(std::move(onFrame)) {}
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        director->setOpenGLView(GLViewImpl::createHeadless("app"));
        // frames is incremented before onFrame is called, so the first frame is numbered 1.
        director->getScheduler()->scheduleUpdate(this, [this](float) { _onFrame(++frames); });
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int frames = 0;

private:
    std::function<void(int)> _onFrame;
};

// The listener captures the pointer, so the int it counts into must live until the director is
// reset.
void countWindowClosed(int* closed) {
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        EventListenerCustom::create(GLViewImpl::EVENT_WINDOW_CLOSED,
                                    [closed](EventCustom*) { ++*closed; }),
        1);
}
} // namespace

// A quit signal takes the window's way out: the close notice once, the director's end, status 0;
// afterwards the signal acts as before the loop again.
TEST_F(EngineLoop, QuitSignalsEndTheLoopAsAClosedWindowDoes) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // Each signal gets a fresh director, so the listener and the application from the previous
        // round don't carry over.
        Director::getInstance()->reset();
        struct sigaction before = {};
        // Saves the disposition in place before run, to show afterwards that run restored whatever
        // it replaced.
        sigaction(signal, nullptr, &before);
        int closed = 0;
        countWindowClosed(&closed);
        // Raising on frame 2 must end the loop before frame 3 runs, so frames stays at 2.
        FrameApp app([signal](int frame) {
            if (frame == 2)
                raise(signal);
        });
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.frames, 2);
        EXPECT_EQ(closed, 1);
        // A null view after run shows that the loop released the window it set up.
        EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
        struct sigaction after = {};
        sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

TEST_F(EngineLoop, AnIgnoredQuitSignalStaysIgnored) {
    Director::getInstance()->reset();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    // SIG_IGN is installed before run. The raise on frame 2 must then do nothing, so only the
    // explicit end on frame 4 stops the loop.
    sigaction(SIGINT, &ignore, &before);
    FrameApp app([](int frame) {
        if (frame == 2)
            raise(SIGINT);
        if (frame == 4)
            Director::getInstance()->end();
    });
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames, 4);
    // Restores the saved action so later tests see the original SIGINT handling.
    sigaction(SIGINT, &before, nullptr);
}

TEST_F(EngineLoop, EndWithStatusEndsTheLoopAndGivesItsStatus) {
    Director::getInstance()->reset();
    FrameApp app([](int frame) {
        // The status given to endWithStatus on frame 3 becomes run's return value, and no further
        // frame runs.
        if (frame == 3)
            Application::getInstance()->endWithStatus(3);
    });
    EXPECT_EQ(app.run(), 3);
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
}

TEST_F(EngineLoop, ApplicationRunEndsAfterTheDirectorEnds) {
    Director::getInstance()->reset();
    int closed = 0;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        EventListenerCustom::create(GLViewImpl::EVENT_WINDOW_CLOSED,
                                    [&](EventCustom*) { ++closed; }),
        1);
    EndingApp app;
    // Ending the director without any close request still sends the window-closed notice exactly
    // once, and run returns 0.
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
}
