/*
 * Groups actions per target node. Each target has an Element, found through _byTarget, that holds
 * its retained actions and a paused flag, and the node itself is retained while the Element
 * exists. update steps the actions present at the start of the frame, finishes those that are
 * done, then sweeps. An Element left with no actions goes back to a spare list for reuse, and its
 * node is autoreleased.
 */
#include "CCActionManager.h"

#include "CCAction.h"
#include "CCConsole.h"
#include "CCNode.h"

#include <algorithm>

namespace cocos2d {

// Removal only empties slots; sweep() compacts, so stepping can go on over stable indices
// whatever an action does to the manager while it steps.

ActionManager::~ActionManager() {
    // Sweeps before deleting the spares, so elements emptied here join the spare list and are
    // deleted with it.
    removeAllActions();
    for (Element* element : _spareElements)
        delete element;
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr)
        return;
    if (action->getTarget() != nullptr) {
        log("ActionManager: an action runs on one node at a time");
        return;
    }
    Element* element = find(target);
    if (element == nullptr) {
        if (_spareElements.empty()) {
            element = new Element();
        } else {
            element = _spareElements.back();
            _spareElements.pop_back();
        }
        element->target = target;
        // paused applies only to a new element; adding to a known target keeps its current pause
        // state.
        element->paused = paused;
        target->retain();
        _elements.push_back(element);
        _byTarget.emplace(target, element);
    }
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

namespace {
// Takes an action out of its slot: it is stopped if it still runs, then let go.
void finishSlot(Action*& slot) {
    Action* action = slot;
    slot = nullptr;
    // An action whose target is already null is not stopped again, only released.
    if (action->getTarget() != nullptr)
        action->stop();
    action->release();
}
} // namespace

void ActionManager::removeAction(Action* action) {
    if (action == nullptr)
        return;
    Element* element = find(action->getOriginalTarget());
    if (element == nullptr)
        return;
    auto it = std::find(element->actions.begin(), element->actions.end(), action);
    if (it == element->actions.end())
        return;
    _dirty = true;
    finishSlot(*it);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (element == nullptr)
        return;
    for (Action*& slot : element->actions) {
        if (slot != nullptr && slot->getTag() == tag) {
            _dirty = true;
            finishSlot(slot);
            // Only the first action with the tag is removed.
            return;
        }
    }
}

void ActionManager::dropActions(Element& element, size_t from) {
    // Indexed: stopping an action may add actions to this element.
    for (size_t i = from; i < element.actions.size(); ++i) {
        if (element.actions[i] != nullptr) {
            _dirty = true;
            finishSlot(element.actions[i]);
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (element != nullptr)
        dropActions(*element, 0);
}

void ActionManager::removeAllActions() {
    for (size_t i = 0; i < _elements.size(); ++i)
        dropActions(*_elements[i], 0);
    // A sweep during update would shift indices under the loop, so update's own sweep runs
    // afterwards.
    if (!_updating)
        sweep();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* element = find(target);
    if (element == nullptr)
        return nullptr;
    for (Action* action : element->actions) {
        if (action != nullptr && action->getTag() == tag)
            return action;
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    if (element == nullptr)
        return 0;
    return static_cast<size_t>(std::count_if(element->actions.begin(), element->actions.end(),
                                             [](const Action* a) { return a != nullptr; }));
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target))
        element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target))
        element->paused = false;
}

void ActionManager::update(float dt) {
    // The clock adds up every dt, paused targets or not; Animate reads it to sync frames.
    _clock += dt;
    _updating = true;
    // Targets and actions added while stepping start at the next frame.
    const size_t elementCount = _elements.size();
    for (size_t i = 0; i < elementCount; ++i) {
        Element* element = _elements[i];
        const size_t actionCount = element->actions.size();
        // Pause is checked on each action, so an action that pauses its own target skips that
        // target's remaining actions this frame.
        for (size_t j = 0; j < actionCount && !element->paused; ++j) {
            Action* action = element->actions[j];
            if (action == nullptr)
                continue;
            // Held across step so that an action which removes itself stays alive until isDone is
            // asked.
            action->retain();
            action->step(dt);
            if (element->actions[j] == action && action->isDone()) {
                _dirty = true;
                finishSlot(element->actions[j]);
            }
            action->release();
        }
    }
    _updating = false;
    sweep();
}

void ActionManager::sweep() {
    if (!_dirty)
        return;
    _dirty = false;
    size_t kept = 0;
    for (Element* element : _elements) {
        auto& actions = element->actions;
        // Drops the emptied slots and keeps the others in order.
        actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
        if (!actions.empty()) {
            _elements[kept++] = element;
            continue;
        }
        _byTarget.erase(element->target);
        // The node goes at the end of the frame, never while a caller may still use it.
        element->target->autorelease();
        element->target = nullptr;
        _spareElements.push_back(element);
    }
    _elements.resize(kept);
}

} // namespace cocos2d
