#pragma once

#include "CCRef.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace cocos2d {

class Action;
class Node;

// Steps the running actions of every node once per frame. A node is retained while it has
// actions, so the manager never holds a freed node; a paused node's actions wait (a node that
// is not in the running scene is paused until it enters it).
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Starts action on target; paused applies when target has no actions yet. An action that
    // already runs somewhere is refused.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    void update(float dt);

    // Seconds of every update so far: the clock that synced animations share.
    double getClock() const { return _clock; }

private:
    struct Element {
        Node* target;
        std::vector<Action*> actions;
        bool paused;
    };

    Element* find(const Node* target) const;
    // Releases the actions in [from, end) and drops them from the element.
    void dropActions(Element& element, size_t from);
    // Forgets elements without actions and lets their targets go.
    void sweep();

    std::vector<Element*> _elements;
    std::unordered_map<const Node*, Element*> _byTarget;
    std::vector<Element*> _spareElements;
    std::vector<Node*> _releasedTargets;
    double _clock = 0.0;
    bool _updating = false;
    bool _dirty = false;
};

} // namespace cocos2d
