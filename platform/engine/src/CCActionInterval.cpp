/*
 * Implements timed actions on ActionInterval: advance moves the elapsed time, progress turns it
 * into a 0..1 fraction, and step passes that to update. Sequence runs retained children one after
 * another from precomputed start offsets. RepeatForever restarts its retained inner action and
 * carries leftover time into the next round. MoveBy, MoveTo and ActionShake move their target
 * while keeping position changes made by others. Factories return autoreleased actions, or null
 * when init fails.
 */
#include "CCActionInterval.h"

#include "CCNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cocos2d {

namespace {
// Autoreleases a new action whose init succeeded; destroys it otherwise.
template <class T> T* autoreleased(T* action, bool initialised) {
    if (!initialised) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}
} // namespace

bool ActionInterval::initWithDuration(float d) {
    // The negated test also rejects NaN, which fails every comparison.
    if (!(d >= 0.0f))
        return false;
    _duration = d;
    _elapsed = 0.0;
    _firstTick = true;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0;
    _firstTick = true;
}

void ActionInterval::advance(float dt) {
    // The first tick after a start counts as zero, so the first update sees progress 0.
    if (_firstTick)
        _firstTick = false;
    else
        _elapsed += dt;
}

float ActionInterval::progress() const {
    if (_duration <= 0.0f)
        return 1.0f;
    return static_cast<float>(std::clamp(_elapsed / _duration, 0.0, 1.0));
}

void ActionInterval::step(float dt) {
    advance(dt);
    update(progress());
}

// Sequence

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    // An empty list or any null member gives null before anything is allocated or retained.
    if (actions.empty() || std::find(actions.begin(), actions.end(), nullptr) != actions.end())
        return nullptr;
    auto* sequence = new Sequence();
    double total = 0.0;
    for (FiniteTimeAction* action : actions) {
        action->retain();
        // _starts[i] is the sum of the durations before action i: durations 1, 2 and 0.5 give
        // starts 0, 1 and 3 and a total of 3.5.
        sequence->_starts.push_back(total);
        total += action->getDuration();
    }
    sequence->_actions = actions;
    // _actions is set before init, so deleting a sequence whose init failed still releases every
    // retained child through the destructor.
    return autoreleased(sequence, sequence->initWithDuration(static_cast<float>(total)));
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create({first, second});
}

Sequence::~Sequence() {
    for (FiniteTimeAction* action : _actions)
        action->release();
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(_actions.size());
    for (const FiniteTimeAction* action : _actions)
        copies.push_back(action->clone());
    // A null clone of any child makes create return null.
    return create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(_actions.size());
    for (auto it = _actions.rbegin(); it != _actions.rend(); ++it)
        reversed.push_back((*it)->reverse());
    return create(reversed);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _current = 0;
    _currentStarted = false;
}

void Sequence::stop() {
    // Only the child that was started and has not yet finished is stopped; finished children were
    // stopped when they ended.
    if (_currentStarted && _current < _actions.size())
        _actions[_current]->stop();
    _currentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(float time) {
    // At the end every action finishes, whatever rounding did to the sum of the durations.
    const double now =
        time >= 1.0f ? std::numeric_limits<double>::infinity() : double(time) * _duration;
    while (_current < _actions.size()) {
        FiniteTimeAction* action = _actions[_current];
        if (!_currentStarted) {
            action->startWithTarget(_target);
            _currentStarted = true;
        }
        const double start = _starts[_current];
        const double duration = action->getDuration();
        // Example: starts 0 and 1, durations 1 and 2, time 0.5 gives now 1.5. The first child gets
        // update(1) and stops, and the second starts and gets (1.5 - 1) / 2 = 0.25. Zero-duration
        // children are finished in passing with update(1).
        if (duration > 0.0 && now < start + duration) {
            action->update(static_cast<float>(std::max(0.0, now - start) / duration));
            return;
        }
        action->update(1.0f);
        // The action may have stopped the whole sequence, and with it itself.
        if (_target == nullptr)
            return;
        action->stop();
        _currentStarted = false;
        ++_current;
    }
}

// RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (action == nullptr)
        return nullptr;
    auto* repeat = new RepeatForever();
    action->retain();
    repeat->_inner = action;
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() {
    if (_inner != nullptr)
        _inner->release();
}

RepeatForever* RepeatForever::clone() const {
    return create(_inner->clone());
}

RepeatForever* RepeatForever::reverse() const {
    return create(_inner->reverse());
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    // The inner action is stopped only while it still has a target.
    if (_inner->getTarget() != nullptr)
        _inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    _inner->step(dt);
    // Also returns when stepping the inner action left this action without a target.
    if (!_inner->isDone() || _target == nullptr)
        return;
    // The time past the end carries into the next round.
    const double duration = _inner->getDuration();
    double over = static_cast<double>(_inner->getElapsed()) - duration;
    // Example: inner duration 1 s and elapsed 2.5 s give over 1.5, which fmod reduces to 0.5. A
    // zero duration carries nothing.
    if (duration <= 0.0)
        over = 0.0;
    else if (over > duration)
        over = std::fmod(over, duration);
    _inner->stop();
    _inner->startWithTarget(_target);
    // step(0) uses up the restart's first tick, which ignores dt, so the next step really adds the
    // carried-over time.
    _inner->step(0.0f);
    _inner->step(static_cast<float>(over));
}

// DelayTime

DelayTime* DelayTime::create(float duration) {
    auto* delay = new DelayTime();
    return autoreleased(delay, delay->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const {
    return create(_duration);
}

DelayTime* DelayTime::reverse() const {
    return create(_duration);
}

// MoveBy and MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* move = new MoveBy();
    move->_delta = delta;
    return autoreleased(move, move->initWithDuration(duration));
}

MoveBy* MoveBy::clone() const {
    return create(_duration, _delta);
}

MoveBy* MoveBy::reverse() const {
    return create(_duration, Vec2(-_delta.x, -_delta.y));
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // _previous keeps the last position this action set, so moves made by others can be detected.
    _previous = _start = target->getPosition();
}

void MoveBy::update(float time) {
    if (_target == nullptr)
        return;
    // A move made by someone else since the last update shifts the base. If the node was pushed by
    // (10, 0), the start moves by (10, 0) too, so several moves add up.
    _start = _start + (_target->getPosition() - _previous);
    const Vec2 position = _start + _delta * time;
    _target->setPosition(position);
    _previous = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* move = new MoveTo();
    move->_end = position;
    return autoreleased(move, move->initWithDuration(duration));
}

MoveTo* MoveTo::clone() const {
    return create(_duration, _end);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The delta is fixed only at start, from wherever the target is then to _end.
    _delta = _end - target->getPosition();
}

// ActionShake

namespace {
uint32_t nextShakeSeed() {
    // Each shake draws a different seed from a shared counter. Or-ing in 1 keeps the seed odd and
    // so never zero, which xorshift needs because a zero state stays zero.
    static uint32_t seed = 0x9E3779B9u;
    seed += 0x6D2B79F5u;
    return seed | 1u;
}
} // namespace

ActionShake::ActionShake() : _random(nextShakeSeed()) {}

ActionShake* ActionShake::create(float duration, float strength) {
    return create(duration, strength, strength);
}

ActionShake* ActionShake::create(float duration, float strengthX, float strengthY) {
    auto* shake = new ActionShake();
    return autoreleased(shake, shake->initWithDuration(duration, strengthX, strengthY));
}

bool ActionShake::initWithDuration(float duration, float strengthX, float strengthY) {
    // Non-finite strengths fail init; negative ones are taken by their size.
    if (!std::isfinite(strengthX) || !std::isfinite(strengthY))
        return false;
    _strength = Vec2(std::fabs(strengthX), std::fabs(strengthY));
    return ActionInterval::initWithDuration(duration);
}

ActionShake* ActionShake::clone() const {
    return create(_duration, _strength.x, _strength.y);
}

void ActionShake::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _previous = _start = target->getPosition();
}

float ActionShake::nextUnit() {
    // xorshift32: cheap, and each shake has its own sequence.
    _random ^= _random << 13;
    _random ^= _random >> 17;
    _random ^= _random << 5;
    // Maps the 32-bit state onto roughly -1..1.
    return static_cast<float>(_random) / 4294967295.0f * 2.0f - 1.0f;
}

void ActionShake::followTarget() {
    _start = _start + (_target->getPosition() - _previous);
}

void ActionShake::update(float time) {
    if (_target == nullptr)
        return;
    followTarget();
    Vec2 position = _start;
    // At progress 1 the target lands back on its unshaken start.
    if (time < 1.0f) {
        position.x += _strength.x * nextUnit();
        position.y += _strength.y * nextUnit();
    }
    _target->setPosition(position);
    _previous = position;
}

void ActionShake::stop() {
    if (_target != nullptr) {
        followTarget();
        // Stopping early also puts the target back at its start, including whatever others moved
        // it by.
        _target->setPosition(_start);
    }
    ActionInterval::stop();
}

} // namespace cocos2d
