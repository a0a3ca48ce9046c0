/*
 * Drives the cocos2d director one frame at a time with a fixed dt to check how actions start,
 * pause, stop and end along with their nodes. The fixture resets the director, runs a fresh scene
 * and steps once before each test, then resets again afterwards, so no state carries between
 * tests. Watched records its destruction through a caller's bool, which lets tests see when the
 * scene and the action manager let go of a node. Timings count on the first running frame only
 * starting an action, so a frame's dt moves things from the second frame on.
 */
#include "cocos2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// A node that reports its destruction.
class Watched : public Node {
public:
    // Autoreleased like the engine's own create functions, so the node lives only while something
    // such as the scene, a parent or the action manager holds it.
    static Watched* create(bool* destroyed) {
        auto* node = new Watched(destroyed);
        node->autorelease();
        return node;
    }
    // The bool must outlive the node, since destruction writes through the pointer.
    ~Watched() override { *_destroyed = true; }

private:
    explicit Watched(bool* destroyed) : _destroyed(destroyed) {}
    bool* _destroyed;
};

// An interval action without a copy or a reverse of its own.
class Uncopyable : public ActionInterval {
public:
    static Uncopyable* create() {
        auto* action = new Uncopyable();
        // A one-second duration makes it a valid interval action, and its clone and reverse come
        // from ActionInterval, which CopiesAndReversesGiveNullWhereAPartHasNone expects to give
        // null.
        action->initWithDuration(1.0f);
        action->autorelease();
        return action;
    }
};

class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        director()->reset();
        _scene = Scene::create();
        director()->runWithScene(_scene);
        // One frame makes the scene the running one before a test adds children to it.
        step();
    }
    void TearDown() override { director()->reset(); }

    static Director* director() { return Director::getInstance(); }
    static ActionManager* manager() { return director()->getActionManager(); }
    // At the default dt, 60 frames make one second of action time.
    static void step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            director()->mainLoop(dt);
    }

    Scene* _scene = nullptr;
};

void expectNear(const Vec2& actual, const Vec2& expected) {
    // Steps of 1/60 s do not add up exactly in float, so positions are compared within 1e-3.
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

} // namespace

TEST_F(Actions, AnActionStartedBeforeAddChildWaitsForTheRunningScene) {
    Node* node = Node::create();
    node->runAction(MoveBy::create(1.0f, Vec2(60.0f, 0.0f)));
    step(10);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    // Through a parent that is not running yet either: nothing until the parent enters.
    Node* parent = Node::create();
    // Retained because, outside any running scene, nothing else holds the autoreleased parent
    // across frames.
    parent->retain();
    parent->addChild(node);
    step(10);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);

    _scene->addChild(parent);
    parent->release();
    step(); // the first running frame shows the start
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    // After the start frame, 30 steps of 1/60 s are half the second, so the node is half of 60
    // along.
    step(30);
    expectNear(node->getPosition(), Vec2(30.0f, 0.0f));
    step(30);
    expectNear(node->getPosition(), Vec2(60.0f, 0.0f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(Actions, ARemovedNodePausesAndResumesWhereItStopped) {
    Node* node = Node::create();
    _scene->addChild(node);
    node->runAction(MoveTo::create(1.0f, Vec2(0.0f, 60.0f)));
    // One start frame plus 30 steps reach the move's half-way point.
    step(31);
    expectNear(node->getPosition(), Vec2(0.0f, 30.0f));
    node->retain();
    // Without cleanup the move is kept and only paused, and the retain holds the node while no
    // parent does.
    node->removeFromParentAndCleanup(false);
    step(20);
    expectNear(node->getPosition(), Vec2(0.0f, 30.0f));
    _scene->addChild(node);
    node->release();
    // The remaining half second after re-adding brings it to 60.
    step(30);
    expectNear(node->getPosition(), Vec2(0.0f, 60.0f));
}

TEST_F(Actions, ANodeWithRunningActionsIsFreedOnceRemoved) {
    bool destroyed = false;
    Watched* node = Watched::create(&destroyed);
    _scene->addChild(node);
    node->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(0.1f, Vec2(1.0f, 0.0f)), CallFunc::create([] {})})));
    node->runAction(DelayTime::create(5.0f));
    step(3);
    // Removing with cleanup stops both actions, so within two frames nothing holds the node.
    node->removeFromParent();
    step(2);
    EXPECT_TRUE(destroyed);
}

TEST_F(Actions, ANodeRemovedByItsOwnActionGoesAfterTheStep) {
    bool destroyed = false;
    Watched* node = Watched::create(&destroyed);
    _scene->addChild(node);
    int after = 0;
    node->runAction(Sequence::create(
        {CallFunc::createWithTarget([](Node* target) { target->removeFromParent(); }),
         CallFunc::create([&after] { ++after; })}));
    // The node goes during this one step although its own action is running, and the second
    // CallFunc never runs.
    step();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(after, 0) << "a stopped sequence runs nothing more";
}

TEST_F(Actions, ANodeThatNeverRunsIsLetGoWhenTheDirectorResets) {
    bool destroyed = false;
    Watched* node = Watched::create(&destroyed);
    node->runAction(DelayTime::create(1.0f));
    step(2);
    EXPECT_FALSE(destroyed) << "held while it has actions";
    // The action manager held the node only for its action, and reset lets it go.
    director()->reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(Actions, ActionsAddedOrRemovedWhileSteppingAreSafe) {
    Node* a = Node::create();
    Node* b = Node::create();
    _scene->addChild(a);
    _scene->addChild(b);
    std::vector<std::string> calls;
    b->runAction(DelayTime::create(10.0f));
    a->runAction(CallFunc::create([&] {
        calls.push_back("a");
        b->stopAllActions();
        a->runAction(CallFunc::create([&] { calls.push_back("a again"); }));
        b->runAction(CallFunc::create([&] { calls.push_back("b"); }));
    }));
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    step();
    // Actions added inside a's callback wait for the next frame, and there the expected order has
    // b's new action run before a's.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a again"}));
    EXPECT_EQ(a->getNumberOfRunningActions(), 0);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0);
}

TEST_F(Actions, AnActionRunsOnOneNodeAtATime) {
    Node* a = Node::create();
    Node* b = Node::create();
    _scene->addChild(a);
    _scene->addChild(b);
    MoveBy* move = MoveBy::create(1.0f, Vec2(10.0f, 0.0f));
    move->retain();
    a->runAction(move);
    b->runAction(move);
    // An action already running on a is refused for b.
    EXPECT_EQ(b->getNumberOfRunningActions(), 0);
    // 62 frames are the start frame, a full second and one spare, so the move on a is done.
    step(62);
    // Once done it may run again.
    b->runAction(move);
    step(62);
    expectNear(b->getPosition(), Vec2(10.0f, 0.0f));
    move->release();
}

TEST_F(Actions, SequenceRunsEachActionInTurn) {
    Node* node = Node::create();
    _scene->addChild(node);
    std::vector<std::string> calls;
    auto mark = [&](const char* name) {
        return CallFunc::create([&calls, name] { calls.push_back(name); });
    };
    // dt = 1/8 keeps every sum exact.
    node->runAction(Sequence::create({mark("start"), MoveBy::create(0.5f, Vec2(8.0f, 0.0f)),
                                      mark("moved"), DelayTime::create(0.25f), mark("end")}));
    // The first frame starts the sequence and runs its first CallFunc at once, before any move.
    step(1, 0.125f);
    EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    step(2, 0.125f);
    // Two steps of 1/8 s are half of the 0.5 s move, so the node is 4 of 8 along.
    EXPECT_EQ(node->getPosition(), Vec2(4.0f, 0.0f));
    step(2, 0.125f);
    EXPECT_EQ(node->getPosition(), Vec2(8.0f, 0.0f));
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "moved"}));
    // One step is half of the 0.25 s delay, so 'end' waits one more.
    step(1, 0.125f);
    EXPECT_EQ(calls.size(), 2u);
    step(1, 0.125f);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "moved", "end"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(Actions, AFrameLongerThanSeveralActionsFinishesThemAll) {
    Node* node = Node::create();
    _scene->addChild(node);
    int called = 0;
    node->runAction(Sequence::create({MoveBy::create(0.1f, Vec2(5.0f, 0.0f)),
                                      MoveBy::create(0.1f, Vec2(0.0f, 5.0f)),
                                      CallFunc::create([&] { ++called; })}));
    step(1);
    // A 2 s frame covers both 0.1 s moves and the CallFunc, and each runs once.
    step(1, 2.0f);
    EXPECT_EQ(node->getPosition(), Vec2(5.0f, 5.0f));
    EXPECT_EQ(called, 1);
}

TEST_F(Actions, RepeatForeverCarriesTheTimePastEachRound) {
    Node* node = Node::create();
    _scene->addChild(node);
    int rounds = 0;
    node->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { ++rounds; })})));
    // The first frame starts the round; 3/8 s frames overshoot the rounds by varying amounts.
    step(1, 0.375f);
    for (int frame = 1; frame <= 100; ++frame) {
        step(1, 0.375f);
        // After n frames 0.375n s have passed, so floor(0.375n / 0.5) = n * 3 / 4 rounds are done:
        // at frame 3, 1.125 s gives 2. The count holds only if each round's overshoot carries into
        // the next.
        ASSERT_EQ(rounds, frame * 3 / 4) << frame;
    }
}

TEST_F(Actions, MovesStackWithMovesOthersMake) {
    Node* node = Node::create();
    _scene->addChild(node);
    node->runAction(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)));
    node->runAction(MoveBy::create(1.0f, Vec2(0.0f, 50.0f)));
    // Each MoveBy adds its own share of its delta to wherever the node is, so the two moves add up
    // to (100, 50) after the start frame and one second.
    step(1, 0.25f);
    step(4, 0.25f);
    expectNear(node->getPosition(), Vec2(100.0f, 50.0f));
}

TEST_F(Actions, ShakeStaysNearItsStartAndPutsTheTargetBack) {
    Node* node = Node::create();
    node->setPosition(50.0f, 40.0f);
    _scene->addChild(node);
    // Strengths 3 and 2 bound the offset along x and y on every frame of the half second.
    node->runAction(ActionShake::create(0.5f, 3.0f, 2.0f));
    bool moved = false;
    for (int i = 0; i < 29; ++i) {
        step();
        const Vec2 p = node->getPosition();
        ASSERT_LE(std::fabs(p.x - 50.0f), 3.0f);
        ASSERT_LE(std::fabs(p.y - 40.0f), 2.0f);
        moved = moved || p != Vec2(50.0f, 40.0f);
    }
    EXPECT_TRUE(moved);
    step(3);
    EXPECT_EQ(node->getPosition(), Vec2(50.0f, 40.0f));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // Stopped half-way, with a move of its own meanwhile: back at the moved start.
    node->runAction(ActionShake::create(10.0f, 5.0f));
    step(5);
    node->setPosition(node->getPosition() + Vec2(10.0f, 0.0f));
    step(5);
    node->stopAllActions();
    // The start the shake returns to includes the 10 added meanwhile: 50 + 10 = 60.
    EXPECT_EQ(node->getPosition(), Vec2(60.0f, 40.0f));
}

TEST_F(Actions, BadDurationsAndStrengthsAreRefused) {
    EXPECT_EQ(DelayTime::create(-1.0f), nullptr);
    EXPECT_EQ(MoveTo::create(NAN, Vec2::ZERO), nullptr);
    EXPECT_EQ(ActionShake::create(1.0f, INFINITY), nullptr);
    EXPECT_EQ(ActionShake::create(NAN, 1.0f, 1.0f), nullptr);
    // A zero duration is accepted, unlike the negative, NaN and infinite values above.
    EXPECT_NE(ActionShake::create(0.0f, 1.0f, 1.0f), nullptr);
}

TEST_F(Actions, CopiesAndReversesGiveNullWhereAPartHasNone) {
    EXPECT_EQ(Sequence::create({DelayTime::create(1.0f), nullptr}), nullptr);
    EXPECT_EQ(Sequence::create({}), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(Uncopyable::create()->clone(), nullptr);
    EXPECT_EQ(Uncopyable::create()->reverse(), nullptr);
    EXPECT_EQ(MoveTo::create(1.0f, Vec2::ZERO)->reverse(), nullptr);

    // MoveTo has no reverse, so a sequence holding one can be copied but not reversed, while a
    // part with no copy makes the whole copy null.
    Sequence* withMoveTo = Sequence::create(
        {MoveBy::create(1.0f, Vec2(1.0f, 0.0f)), MoveTo::create(1.0f, Vec2::ZERO)});
    EXPECT_NE(withMoveTo->clone(), nullptr);
    EXPECT_EQ(withMoveTo->reverse(), nullptr);
    EXPECT_EQ(Sequence::create({DelayTime::create(1.0f), Uncopyable::create()})->clone(), nullptr);
    EXPECT_EQ(RepeatForever::create(Uncopyable::create())->clone(), nullptr);
}

TEST_F(Actions, AReversedSequenceUndoesTheOriginal) {
    Node* node = Node::create();
    _scene->addChild(node);
    Sequence* there = Sequence::create(
        {MoveBy::create(0.25f, Vec2(8.0f, 0.0f)), MoveBy::create(0.25f, Vec2(0.0f, 4.0f))});
    // there serves twice, as the first half and as the source of its own reverse.
    node->runAction(Sequence::create({there, there->reverse()}));
    step(1, 0.125f);
    step(2, 0.125f);
    EXPECT_EQ(node->getPosition(), Vec2(8.0f, 0.0f));
    step(2, 0.125f);
    EXPECT_EQ(node->getPosition(), Vec2(8.0f, 4.0f));
    // The reverse undoes the later y move first, then the x move.
    step(2, 0.125f);
    EXPECT_EQ(node->getPosition(), Vec2(8.0f, 0.0f));
    step(2, 0.125f);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
}
