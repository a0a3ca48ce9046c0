/*
 * Checks Node's child list against ChildListModel, a plain vector that is updated alongside every
 * real add, removal, z change and tag lookup. LoggingNode writes its draws and cleanups into the
 * fixture's log, which is compared with what the model predicts for a visit, a cleanup or a
 * removal of all children. The fixture retains every node it makes and releases them all in
 * TearDown, so nodes taken off a parent stay alive to be added again. Two further tests remove
 * children from inside a draw and from inside a cleanup.
 */
#include "SceneFixture.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// A node that writes what happens to it into a shared log.
class LoggingNode : public Node {
public:
    // Made with new and then autoreleased. make in the fixture adds a retain on top.
    static LoggingNode* create(int id, std::vector<std::string>& log) {
        auto* node = new LoggingNode(id, log);
        node->autorelease();
        return node;
    }
    // Only logs "draw <id>" and renders nothing.
    void draw(Renderer*, const Mat4&, uint32_t) override { _log.push_back(name("draw")); }
    void cleanup() override {
        _log.push_back(name("cleanup"));
        // Logs before the base cleanup, so a parent's own line comes ahead of its children's.
        Node::cleanup();
    }
    int id() const { return _id; }

private:
    LoggingNode(int id, std::vector<std::string>& log) : _id(id), _log(log) {}
    std::string name(const char* what) const {
        return std::string(what) + " " + std::to_string(_id);
    }

    int _id;
    // A reference into the fixture's log, which outlives the nodes because TearDown releases them
    // first.
    std::vector<std::string>& _log;
};

// The child list as a plain vector: appended on add, erased in place on removal, sorted by z
// and then by the stamp of the last add or z change when visited.
class ChildListModel {
public:
    struct Entry {
        LoggingNode* node;
        int z;
        int tag;
        // The counter value from the entry's last add or z change, used to break ties in z.
        uint64_t stamp;
    };

    void add(LoggingNode* node, int z, int tag) { children.push_back({node, z, tag, ++_stamps}); }
    void remove(LoggingNode* node) { children.erase(find(node)); }
    void reorder(LoggingNode* node, int z) {
        find(node)->z = z;
        // A z change takes a fresh stamp, so among equal z the node reordered last draws last.
        find(node)->stamp = ++_stamps;
    }
    LoggingNode* byTag(int tag) const {
        for (const Entry& entry : children) {
            // Returns the first match in vector order, which after a visit is the sorted order.
            if (entry.tag == tag)
                return entry.node;
        }
        return nullptr;
    }
    // What a visit of the parent logs: the children below zero, the parent, the others.
    std::vector<std::string> visit(const std::string& parentDraw) {
        // Sorting in place keeps the model in drawn order after a visit. The getChildren
        // comparisons expect the real list in that same order.
        std::sort(children.begin(), children.end(), [](const Entry& a, const Entry& b) {
            return a.z < b.z || (a.z == b.z && a.stamp < b.stamp);
        });
        std::vector<std::string> drawn;
        bool parentDrawn = false;
        for (const Entry& entry : children) {
            // The parent draws just before the first child with z >= 0. With children at z -1, 0
            // and 2, the log shows the -1 child, the parent, then the other two. If every child is
            // negative, the parent draws last.
            if (entry.z >= 0 && !parentDrawn) {
                drawn.push_back(parentDraw);
                parentDrawn = true;
            }
            drawn.push_back("draw " + std::to_string(entry.node->id()));
        }
        if (!parentDrawn)
            drawn.push_back(parentDraw);
        return drawn;
    }
    std::vector<Node*> nodes() const {
        std::vector<Node*> result;
        for (const Entry& entry : children)
            result.push_back(entry.node);
        return result;
    }
    std::vector<std::string> logged(const char* what) const {
        std::vector<std::string> result;
        for (const Entry& entry : children)
            result.push_back(std::string(what) + " " + std::to_string(entry.node->id()));
        return result;
    }

    std::vector<Entry> children;

private:
    std::vector<Entry>::iterator find(LoggingNode* node) {
        return std::find_if(children.begin(), children.end(),
                            [node](const Entry& entry) { return entry.node == node; });
    }
    uint64_t _stamps = 0;
};

class NodeChildListTest : public SceneFixture {
protected:
    void TearDown() override {
        for (Node* node : _made)
            node->release();
        SceneFixture::TearDown();
    }

    LoggingNode* make() {
        // Ids count from 0 in creation order, so the first node made in a test is "0".
        LoggingNode* node = LoggingNode::create(static_cast<int>(_made.size()), log);
        // The retain keeps each node alive beyond the autorelease and beyond removal from its
        // parent.
        node->retain();
        _made.push_back(node);
        return node;
    }

    std::vector<std::string> log;

private:
    std::vector<Node*> _made;
};

} // namespace

// Random adds, removals (each way there is), z changes, visits, lookups, removal of all and
// cleanup, checked against the plain vector after every step.
TEST_F(NodeChildListTest, ChildrenMatchAPlainVectorOverRandomSequences) {
    Renderer renderer;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        // pick(n) returns a number from 0 to n - 1.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        LoggingNode* parent = make();
        ChildListModel model;
        // Nodes that left the parent come back now and then.
        std::vector<LoggingNode*> spare;
        for (int step = 0; step < 600; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            // Chosen as 40% adds, 30% runs of removals, 5% removals by tag, 10% z changes, 8%
            // visits, 3% list comparisons, 2% cleanups and 2% removals of all. An add is forced
            // when there are no children.
            const int op = pick(100);
            const int count = static_cast<int>(model.children.size());
            if (op < 40 || count == 0) {
                // When there are spares, the add reuses the most recent one in one case out of
                // three and otherwise makes a fresh node.
                LoggingNode* child = spare.empty() || pick(3) > 0 ? make() : spare.back();
                // A fresh node never equals spare.back(), so only a reused spare is popped.
                if (!spare.empty() && child == spare.back())
                    spare.pop_back();
                const int z = pick(5) - 2;
                const int tag = pick(8);
                parent->addChild(child, z, tag);
                model.add(child, z, tag);
            } else if (op < 70) {
                // Runs of removals, as a streaming scene makes them.
                for (int run = 1 + pick(4); run > 0 && !model.children.empty(); --run) {
                    LoggingNode* child =
                        model.children[pick(static_cast<int>(model.children.size()))].node;
                    // Either way of leaving the parent, chosen at random.
                    if (pick(2) == 0)
                        parent->removeChild(child);
                    else
                        child->removeFromParent();
                    model.remove(child);
                    spare.push_back(child);
                }
            } else if (op < 75) {
                const int tag = pick(8);
                LoggingNode* expected = model.byTag(tag);
                // Both the real parent and the model drop the first child in list order carrying
                // the tag, and drop nothing when no child carries it.
                parent->removeChildByTag(tag);
                if (expected != nullptr) {
                    model.remove(expected);
                    spare.push_back(expected);
                }
            } else if (op < 85) {
                LoggingNode* child = model.children[pick(count)].node;
                const int z = pick(5) - 2;
                child->setLocalZOrder(z);
                model.reorder(child, z);
            } else if (op < 93) {
                log.clear();
                parent->visit(&renderer, Mat4::IDENTITY, 0);
                ASSERT_EQ(log, model.visit("draw " + std::to_string(parent->id())));
            } else if (op < 96) {
                ASSERT_EQ(parent->getChildren(), model.nodes());
            } else if (op < 98) {
                log.clear();
                parent->cleanup();
                // The first line is the parent's own cleanup, and the rest are its children in
                // list order.
                ASSERT_EQ(std::vector<std::string>(log.begin() + 1, log.end()),
                          model.logged("cleanup"));
            } else {
                log.clear();
                parent->removeAllChildren();
                // removeAllChildren logs one cleanup per child, in list order.
                ASSERT_EQ(log, model.logged("cleanup"));
                for (const ChildListModel::Entry& entry : model.children)
                    spare.push_back(entry.node);
                model.children.clear();
            }
            // The count, every tag lookup and every parent link must agree with the model after
            // every step.
            ASSERT_EQ(parent->getChildrenCount(), static_cast<ssize_t>(model.children.size()));
            for (int tag = 0; tag < 8; ++tag)
                ASSERT_EQ(parent->getChildByTag(tag), model.byTag(tag)) << "tag " << tag;
            for (const ChildListModel::Entry& entry : model.children)
                ASSERT_EQ(entry.node->getParent(), parent);
        }
        ASSERT_EQ(parent->getChildren(), model.nodes());
        // Leaves this seed's parent with no children before the next seed makes a new parent.
        parent->removeAllChildren();
    }
}

TEST_F(NodeChildListTest, AChildRemovedWhileItsParentIsVisitedIsSkippedAndTheOthersDrawn) {
    // The first child's draw takes its next sibling off the parent.
    class Remover : public Node {
    public:
        void draw(Renderer*, const Mat4&, uint32_t) override {
            // The draw removes the victim at most once, then clears the pointer.
            if (victim != nullptr)
                victim->removeFromParent();
            victim = nullptr;
        }
        Node* victim = nullptr;
    };
    auto* remover = new Remover();
    remover->autorelease();
    LoggingNode* parent = make();
    parent->addChild(remover);
    LoggingNode* victim = make();
    LoggingNode* last = make();
    parent->addChild(victim);
    parent->addChild(last);
    remover->victim = victim;
    Renderer renderer;
    parent->visit(&renderer, Mat4::IDENTITY, 0);
    // Parent 0 draws first because every child sits at z 0. The remover logs nothing, removing
    // node 1 logs its cleanup, and node 2 still draws.
    EXPECT_EQ(log, (std::vector<std::string>{"draw 0", "cleanup 1", "draw 2"}));
    EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{remover, last}));
}

TEST_F(NodeChildListTest, AChildThatLeavesAgainWhileRemoveAllChildrenRunsIsNotRemovedTwice) {
    // Leaving its parent once more from its own cleanup finds it gone already.
    class SelfRemover : public Node {
    public:
        void cleanup() override {
            removeFromParent();
            Node::cleanup();
        }
    };
    LoggingNode* parent = make();
    // Held by the test beyond the parent's reference.
    auto* child = new SelfRemover();
    parent->addChild(child);
    LoggingNode* sibling = make();
    parent->addChild(sibling);
    parent->removeAllChildren();
    // Back to the test's single reference: the nested removeFromParent released nothing more.
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(sibling->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    // Gives back the test's reference.
    child->release();
}
