/*
 * Exercises an intrusive AVL tree: the links live in a hook inside each node, and the test owns
 * the nodes. Small trees pin down rotations, refused duplicates, removal and in-order stepping. A
 * long random run then compares the tree with a std::map after each insert or remove. Nodes are
 * declared before or alongside their tree and must stay in place while linked.
 */
#include "foundation/VornAVLTree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

struct Node;

// Tells the tree how to reach a node's hook and key. Both functions are defined after Node, which
// is still incomplete here and itself contains this hook.
struct NodeHook : VornAVLTree_TreeHook<Node> {
    static VornAVLTree_TreeHook<Node>& Hook(Node* n);
    static uint32_t Key(const Node* n);
};

struct Node {
    uint32_t key = 0;
    NodeHook hook;
};

VornAVLTree_TreeHook<Node>& NodeHook::Hook(Node* n) { return n->hook; }
uint32_t NodeHook::Key(const Node* n) { return n->key; }

using Tree = VornAVLTree<uint32_t, Node, NodeHook>;

std::vector<uint32_t> InOrder(const Tree& tree)
{
    std::vector<uint32_t> keys;
    for (Node* n = tree.First(); n != nullptr; n = Tree::Next(n))
        keys.push_back(n->key);
    return keys;
}

TEST(VornAVLTree, SingleAndDoubleRotationGiveTheSameShape)
{
    // In turn: a single left rotation, a left-right double, a single right and a right-left
    // double. Each must end with 2 above 1 and 3. A leaf has depth 0, so the root has depth 1.
    for (std::vector<uint32_t> order : {std::vector<uint32_t>{1, 2, 3}, {3, 1, 2}, {3, 2, 1}, {1, 3, 2}}) {
        Node nodes[3];
        Tree tree;
        for (size_t i = 0; i < order.size(); ++i) {
            nodes[i].key = order[i];
            ASSERT_TRUE(tree.Insert(&nodes[i]));
        }
        ASSERT_NE(tree.m_pHead, nullptr);
        EXPECT_EQ(tree.m_pHead->key, 2u);
        EXPECT_EQ(tree.m_pHead->hook.m_pLeft->key, 1u);
        EXPECT_EQ(tree.m_pHead->hook.m_pRight->key, 3u);
        EXPECT_EQ(tree.m_pHead->hook.m_depth, 1);
        EXPECT_TRUE(tree.Check());
    }
}

TEST(VornAVLTree, DuplicateKeyLeavesTreeAndElementUnchanged)
{
    Node a{5, {}}, b{7, {}}, dup{5, {}};
    Tree tree;
    tree.Insert(&a);
    tree.Insert(&b);
    EXPECT_FALSE(tree.Insert(&dup));
    // A refused insert must leave the links null, since the element is still outside the tree.
    EXPECT_EQ(dup.hook.m_pParent, nullptr);
    EXPECT_EQ(dup.hook.m_pLeft, nullptr);
    EXPECT_EQ(dup.hook.m_pRight, nullptr);
    EXPECT_EQ(tree.Find(5), &a);
    EXPECT_EQ(Tree::GetBranchSize(tree.m_pHead), 2u);
}

TEST(VornAVLTree, RemoveEdges)
{
    Tree tree;
    EXPECT_FALSE(tree.Remove(nullptr));

    Node only{1, {}};
    tree.Insert(&only);
    EXPECT_TRUE(tree.Remove(&only));
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_FALSE(tree.Remove(&only)); // not in the tree any more
    EXPECT_EQ(only.hook.m_depth, 0);
}

TEST(VornAVLTree, RemoveWithTwoChildrenUsesPredecessor)
{
    // 20 with left child 10 (no right child) and right child 30: 10 takes its place.
    Node n10{10, {}}, n20{20, {}}, n30{30, {}};
    Tree tree;
    // Inserting 20 first keeps it at the root without any rotation, so the removal below hits a
    // node with two children.
    tree.Insert(&n20);
    tree.Insert(&n10);
    tree.Insert(&n30);
    ASSERT_TRUE(tree.Remove(&n20));
    EXPECT_EQ(tree.m_pHead, &n10);
    EXPECT_EQ(n10.hook.m_pRight, &n30);
    EXPECT_EQ(n30.hook.m_pParent, &n10);
    EXPECT_TRUE(tree.Check());
    EXPECT_EQ(InOrder(tree), (std::vector<uint32_t>{10, 30}));
}

TEST(VornAVLTree, NextVisitsKeysInOrderAndEndsWithNull)
{
    // These inserts give root 30 with children 10 and 40, then 50 under 40 and 20 under 10. The
    // successor of 20 is therefore its ancestor 30, not a descendant.
    Node nodes[5] = {{40, {}}, {10, {}}, {30, {}}, {50, {}}, {20, {}}};
    Tree tree;
    for (Node& n : nodes)
        tree.Insert(&n);
    EXPECT_EQ(InOrder(tree), (std::vector<uint32_t>{10, 20, 30, 40, 50}));
    EXPECT_EQ(Tree::Next(tree.Find(50)), nullptr);
}

TEST(VornAVLTree, RandomisedAgainstStdMap)
{
    constexpr int kNodes = 256;
    std::vector<Node> nodes(kNodes);
    std::map<uint32_t, Node*> reference;
    Tree tree;
    std::mt19937 rng(1234);

    for (int step = 0; step < 4000; ++step) {
        Node& n = nodes[rng() % kNodes];
        // The root has no parent either, so the parent link alone would take it for an unlinked
        // node.
        const bool linked = n.hook.m_pParent != nullptr || tree.m_pHead == &n;
        if (linked) {
            ASSERT_TRUE(tree.Remove(&n));
            reference.erase(n.key);
        } else {
            // The key changes only while the node is unlinked, as changing it in place would break
            // the order. With 512 possible keys, duplicates come up and test the refusal path.
            n.key = rng() % 512;
            const bool inserted = tree.Insert(&n);
            ASSERT_EQ(inserted, reference.emplace(n.key, &n).second);
            if (!inserted)
                n.key = 0;
        }
        ASSERT_TRUE(tree.Check()) << "step " << step;
        ASSERT_EQ(Tree::GetBranchSize(tree.m_pHead), reference.size());
    }

    std::vector<uint32_t> expected;
    for (const auto& [key, node] : reference) {
        expected.push_back(key);
        EXPECT_EQ(tree.Find(key), node);
    }
    EXPECT_EQ(InOrder(tree), expected);
}

} // namespace
