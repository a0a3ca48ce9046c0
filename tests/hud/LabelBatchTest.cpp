/*
 * Checks LabelBatchNode and LabelBatchString in the running headless client: glyph layout from the
 * atlas's letter definitions, the alignment table, attributes held as dirty flags until the node
 * is visited, and rebuilds on new text. It also covers the lists that tie strings to nodes and
 * decide who deletes them, atlas keys and sharing, and the response to the engine's font-atlas
 * purge and reset events. A node holds an atlas and a list of strings. Each string keeps glyph
 * sprites parented to its node, placed at the string's position plus a per-glyph offset plus an
 * alignment offset.
 */
#include "CCFontFreeType.h"
#include "HudTestSupport.h"
#include "LabelBatchNode.h"
#include "LabelBatchString.h"
#include "LabelGlyphPrograms.h"

#include <climits>

using namespace cocos2d;

namespace {

class LabelBatchTest : public HudTest {
protected:
    // A node in the running scene, which holds its only reference.
    LabelBatchNode* node(const char* font = kMono, float size = 14, int outline = 0) {
        LabelBatchNode* made = LabelBatchNode::create(font, size, outline);
        // create returns null for a font that cannot be loaded or an outline past the bound; both
        // cases have their own tests.
        EXPECT_NE(made, nullptr);
        scene()->addChild(made);
        made->release();
        return made;
    }

    // A node whose atlas no earlier test used: atlases stay in the engine's cache after their
    // nodes go, and an atlas logs a missing glyph only the first time. The font's path, part of
    // the atlas key, is this test's own.
    LabelBatchNode* nodeWithOwnAtlas() {
        // The path string differs from kMono, and atlasKey folds the path into the key, so this
        // node gets an atlas of its own.
        const std::string ownPath = harness.root().path() + "mod_launcher/" + kMono;
        return node(ownPath.c_str());
    }

    static FontLetterDefinition letter(LabelBatchNode* on, char32_t c) {
        FontLetterDefinition definition;
        // Fails the test if the atlas has no entry for c; the definition then stays
        // default-constructed.
        EXPECT_TRUE(on->getFontAtlas()->getLetterDefinitionForChar(c, definition));
        return definition;
    }
};

} // namespace

TEST_F(LabelBatchTest, GlyphsFollowThePenAndHangFromTheLineTop) {
    LabelBatchNode* mono = node();
    LabelBatchString* text = mono->createLabelString(0, 2);
    text->setString("Hello");
    ASSERT_EQ(text->getGlyphs().size(), 5u);
    ASSERT_EQ(text->getGlyphOffsets().size(), 5u);
    // Glyph tops are measured down from the font's maximum height by each letter's offsetY.
    const float top = static_cast<float>(mono->getFontAtlas()->getFont()->getFontMaxHeight());
    const char* chars = "Hello";
    for (int i = 0; i < 5; ++i) {
        const FontLetterDefinition l = letter(mono, chars[i]);
        // The mono font at size 14 advances 8 units per character, so the pen for 'l' at index 2
        // is 16 and its glyph starts at 16 + offsetX.
        EXPECT_EQ(text->getGlyphOffsets()[i], Vec2(8.0f * i + l.offsetX, top - l.offsetY)) << i;
        Sprite* glyph = text->getGlyphs()[i];
        EXPECT_EQ(glyph->getParent(), mono);
        EXPECT_EQ(glyph->getAnchorPoint(), Vec2::ANCHOR_TOP_LEFT);
        EXPECT_EQ(glyph->getTextureRect().size.width, l.width);
    }
    // Width is the pen at the last character, 4 * 8 = 32, plus the width of 'o'; height is the
    // atlas line height.
    EXPECT_EQ(text->getContentSize(),
              Size(32.0f + letter(mono, 'o').width, mono->getFontAtlas()->getLineHeight()));
    // Nothing has been visited yet, so every attribute is still pending.
    EXPECT_EQ(text->getDirtyFlags(), LabelBatchString::DIRTY_ALL);
}

TEST_F(LabelBatchTest, AlignmentOffsetsFollowTheTable) {
    LabelBatchNode* mono = node();
    struct Case {
        int h, v;
        float fx, fy; // of the content width and height
    };
    // h picks 0, -0.5 or -1 of the width for 0, 1, 2; v picks -1, -0.5 or 0 of the height for 0,
    // 1, 2. Values outside those fall back to 0, as the last three rows show. For a 40 by 16
    // string, (1, 1) gives (-20, -8).
    const Case cases[] = {
        {0, 2, 0, 0},  {1, 0, -0.5f, -1}, {2, 0, -1, -1}, {0, 0, 0, -1},  {1, 1, -0.5f, -0.5f},
        {2, 2, -1, 0}, {7, 1, 0, -0.5f},  {-1, 9, 0, 0},  {2, -3, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
        LabelBatchString* text = mono->createLabelString(c.h, c.v);
        text->setString("aligned");
        const Size size = text->getContentSize();
        EXPECT_EQ(text->getAlignmentOffset(), Vec2(c.fx * size.width, c.fy * size.height));
    }
}

TEST_F(LabelBatchTest, AlignmentChangesOnlyWithTheNextText) {
    LabelBatchNode* mono = node();
    LabelBatchString* text = mono->createLabelString(0, 2);
    text->setString("abcd");
    text->setAlignment(2, 0);
    // setAlignment only stores the new pair; the offset is computed when text is laid out.
    EXPECT_EQ(text->getAlignmentOffset(), Vec2::ZERO);
    text->setString("abcde");
    const Size size = text->getContentSize();
    // The next setString lays out with (2, 0): minus the full width and height.
    EXPECT_EQ(text->getAlignmentOffset(), Vec2(-size.width, -size.height));
}

TEST_F(LabelBatchTest, AttributesReachGlyphsAtVisitAndNotWhileHidden) {
    LabelBatchNode* mono = node();
    LabelBatchString* text = mono->createLabelString(1, 2);
    text->setString("ab");
    frame();
    // The visit applied every pending attribute and cleared the flags.
    EXPECT_EQ(text->getDirtyFlags(), 0);
    Sprite* glyph = text->getGlyphs()[1];

    // A hidden node is not visited, so none of these changes reach the glyph.
    mono->setVisible(false);
    text->setColor(Color3B(10, 20, 30));
    text->setOpacity(40);
    text->setPosition(Vec2(100, 50));
    text->setVisible(false);
    text->setLocalZOrder(3);
    frame(2);
    EXPECT_EQ(glyph->getColor(), Color3B::WHITE);
    EXPECT_EQ(glyph->getOpacity(), 255);
    EXPECT_TRUE(glyph->isVisible());
    EXPECT_EQ(glyph->getLocalZOrder(), 0);
    // Flags 31 record the five changes, all still pending.
    EXPECT_EQ(text->getDirtyFlags(), 31);

    mono->setVisible(true);
    frame();
    EXPECT_EQ(glyph->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(glyph->getOpacity(), 40);
    // A glyph's place is the string position plus its own offset plus the alignment offset.
    EXPECT_EQ(glyph->getPosition(),
              Vec2(100, 50) + text->getGlyphOffsets()[1] + text->getAlignmentOffset());
    // The glyph follows the string's visibility, not the node's.
    EXPECT_FALSE(glyph->isVisible());
    EXPECT_EQ(glyph->getLocalZOrder(), 3);
    EXPECT_EQ(text->getDirtyFlags(), 0);
}

TEST_F(LabelBatchTest, TheSameTextBuildsOnceAndEmptyTextRemovesTheGlyphs) {
    LabelBatchNode* mono = node();
    LabelBatchString* text = mono->createLabelString(0, 2);
    text->setString("same");
    frame();
    const std::vector<Sprite*> glyphs = text->getGlyphs();
    text->setString("same");
    // An equal string does no rebuild: no flags rise and the same sprites stay.
    EXPECT_EQ(text->getDirtyFlags(), 0);
    EXPECT_EQ(text->getGlyphs(), glyphs);

    const ssize_t children = mono->getChildrenCount();
    text->setString("");
    EXPECT_TRUE(text->getGlyphs().empty());
    EXPECT_EQ(text->getContentSize(), Size::ZERO);
    EXPECT_EQ(mono->getChildrenCount(), children - 4);
}

TEST_F(LabelBatchTest, InvalidUtf8IsStoredWhileThePreviousCharactersStay) {
    LabelBatchNode* mono = node();
    LabelBatchString* text = mono->createLabelString(0, 2);
    text->setString("ok");
    const std::string broken("\xff\xfe", 2);
    text->setString(broken);
    // Text that is not valid UTF-8 is stored as given, but layout keeps the two glyphs built for
    // "ok".
    EXPECT_EQ(text->getString(), broken);
    EXPECT_EQ(text->getGlyphs().size(), 2u);
}

TEST_F(LabelBatchTest, CharactersWithoutGlyphGetNoSpriteOffsetOrAdvance) {
    LabelBatchNode* mono = nodeWithOwnAtlas();
    LabelBatchString* text = mono->createLabelString(0, 2);
    // The font has no glyph for this character, so it adds nothing to the layout.
    text->setString("a\xf4\x8f\xbf\xbd"
                    "b"); // U+10FFFD between two letters
    ASSERT_EQ(text->getGlyphs().size(), 2u);
    ASSERT_EQ(text->getGlyphOffsets().size(), 2u);
    // 'b' stands at pen 8, not 16: the missing character takes no advance.
    EXPECT_EQ(text->getGlyphOffsets()[1].x, 8.0f + letter(mono, 'b').offsetX);
    text->setString("\xf4\x8f\xbf\xbd");
    EXPECT_TRUE(text->getGlyphs().empty());
    // With only that character, nothing is laid out and the width is 0.
    EXPECT_EQ(text->getContentSize().width, 0.0f);
    // The character was asked for twice but logged once.
    int logged = 0;
    for (const std::string& line : harness.log().lines())
        logged += line.find("U+10FFFD") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

TEST_F(LabelBatchTest, RemoveHidesAtOnceAndDestroyOnlyTouchesItsOwnStrings) {
    LabelBatchNode* first = node();
    LabelBatchNode* second = node();
    LabelBatchString* a = first->createLabelString(0, 2);
    LabelBatchString* b = first->createLabelString(0, 2);
    LabelBatchString* c = second->createLabelString(0, 2);
    a->setString("aa");
    a->setColor(Color3B(1, 2, 3));
    // removeLabelString returns true only for a string the node lists.
    EXPECT_TRUE(first->removeLabelString(a));
    // Every pending flag went out with the removal.
    EXPECT_FALSE(a->getGlyphs()[0]->isVisible());
    EXPECT_EQ(a->getGlyphs()[0]->getColor(), Color3B(1, 2, 3));
    // The sprites stay children of first; only their attributes changed.
    EXPECT_EQ(a->getGlyphs()[0]->getParent(), first);
    EXPECT_FALSE(first->removeLabelString(a));
    EXPECT_EQ(first->getLabelStrings(), std::vector<LabelBatchString*>{b});

    // destroyLabelString refuses a string listed by another node and leaves it there.
    EXPECT_FALSE(first->destroyLabelString(c));
    EXPECT_EQ(second->getLabelStrings(), std::vector<LabelBatchString*>{c});
    EXPECT_TRUE(first->destroyLabelString(b));
    EXPECT_TRUE(first->getLabelStrings().empty());
    EXPECT_FALSE(first->destroyLabelString(nullptr));
    // a, removed before, can be listed again and then destroyed.
    first->addLabelString(a);
    EXPECT_TRUE(first->destroyLabelString(a));
}

TEST_F(LabelBatchTest, AStringSitsInOneListOnceAndMovesWithItsGlyphs) {
    LabelBatchNode* first = node();
    LabelBatchNode* second = node();
    LabelBatchString* text = first->createLabelString(0, 2);
    text->setString("move");
    const std::vector<Sprite*> glyphs = text->getGlyphs();
    // Adding a string already listed by the same node does not duplicate it.
    first->addLabelString(text);
    EXPECT_EQ(first->getLabelStrings().size(), 1u);

    // Adding to another node moves the string: off the first list, owner changed, the same sprites
    // reparented.
    second->addLabelString(text);
    EXPECT_TRUE(first->getLabelStrings().empty());
    EXPECT_EQ(second->getLabelStrings(), std::vector<LabelBatchString*>{text});
    EXPECT_EQ(text->getOwner(), second);
    EXPECT_EQ(text->getGlyphs(), glyphs);
    for (Sprite* glyph : glyphs)
        EXPECT_EQ(glyph->getParent(), second);
    // The node that lists a string it made deletes it with itself.
    second->removeFromParent();
    frame();
}

TEST_F(LabelBatchTest, CleanupLeavesTheStringListedWithoutOwner) {
    LabelBatchNode* mono = node();
    LabelBatchString* text = mono->createLabelString(1, 0);
    text->setString("abc");
    text->setPosition(Vec2(5, 5));
    // cleanup drops the owner and the glyphs and resets alignment to (0, 2) and position to zero,
    // while the node's list still holds the string.
    text->cleanup();
    EXPECT_EQ(text->getOwner(), nullptr);
    EXPECT_TRUE(text->getGlyphs().empty());
    EXPECT_EQ(text->getHorizontalAlignment(), 0);
    EXPECT_EQ(text->getVerticalAlignment(), 2);
    EXPECT_EQ(text->getPosition(), Vec2::ZERO);
    // Without an owner, setString is ignored and the stored text stays empty.
    text->setString("ignored");
    EXPECT_EQ(text->getString(), "");
    EXPECT_EQ(mono->getLabelStrings(), std::vector<LabelBatchString*>{text});

    // Adding it back to the same node sets the owner again without a second list entry, and text
    // builds glyphs once more.
    mono->addLabelString(text);
    EXPECT_EQ(mono->getLabelStrings().size(), 1u);
    text->setString("back");
    EXPECT_EQ(text->getGlyphs().size(), 4u);
}

TEST_F(LabelBatchTest, StringsKeepTheirGlyphsAliveWhateverHappensToTheNode) {
    // Made outside any node, so the test deletes it itself.
    auto* own = new LabelBatchString(0, 2);
    {
        LabelBatchNode* mono = node();
        LabelBatchString* made = mono->createLabelString(0, 2);
        mono->addLabelString(own);
        own->setString("mine");
        made->setString("node");
        // Removing all children detaches the glyph sprites from the node, but the string still
        // holds them.
        mono->removeAllChildren();
        frame();
        EXPECT_EQ(own->getGlyphs()[0]->getParent(), nullptr);
        // A rebuild puts the glyphs back.
        own->setString("mine!");
        EXPECT_EQ(own->getGlyphs()[0]->getParent(), mono);
        // This drops the scene's reference, the node's only one.
        mono->removeFromParent();
        frame();
    }
    // The node is gone: it deleted its own string and only let go of this one.
    EXPECT_EQ(own->getOwner(), nullptr);
    EXPECT_EQ(own->getList(), nullptr);
    EXPECT_TRUE(own->getGlyphs().empty());
    delete own;
}

TEST_F(LabelBatchTest, GlyphsOfAnUnlistedStringStayHidden) {
    LabelBatchNode* mono = node();
    LabelBatchString* text = mono->createLabelString(0, 2);
    text->setString("a");
    mono->removeLabelString(text);
    // Neither setVisible nor a rebuild shows glyphs of a string no node lists, even after a visit.
    text->setVisible(true);
    text->setString("abc");
    frame();
    for (Sprite* glyph : text->getGlyphs())
        EXPECT_FALSE(glyph->isVisible());
    // Unlisted, the string is no node's to delete.
    delete text;
}

TEST_F(LabelBatchTest, AtlasKeysKeepPathSizeAndOutline) {
    const std::string longPath(300, 'p');
    struct Case {
        std::string path;
        float size;
        int outline;
        std::string key;
    };
    // The key is the path, "_HUD_FONT_KEY_", the size as an integer padded to at least two
    // characters, then "_outline_N" only for a positive outline: 12.4 gives "12", 8 gives " 8",
    // and -1 adds nothing, like 0. A 300-character path is kept whole.
    const Case cases[] = {
        {"f.ttf", 8, 0, "f.ttf_HUD_FONT_KEY_ 8"},
        {"f.ttf", 12.4f, 0, "f.ttf_HUD_FONT_KEY_12"},
        {"f.ttf", 14, -1, "f.ttf_HUD_FONT_KEY_14"},
        {"f.ttf", 14, 2, "f.ttf_HUD_FONT_KEY_14_outline_2"},
        {longPath, 120, 0, longPath + "_HUD_FONT_KEY_120"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelBatchNode::atlasKey(c.path, c.size, c.outline), c.key);
}

TEST_F(LabelBatchTest, NodesShareAnAtlasPerFontSizeAndOutline) {
    LabelBatchNode* a = node(kSans, 14);
    LabelBatchNode* b = node(kSans, 14, 0);
    LabelBatchNode* outlined = node(kSans, 14, 2);
    LabelBatchNode* other = node(kMono, 14);
    // a and b ask for the same key, so they share one atlas; an outline or another font makes a
    // separate one.
    EXPECT_EQ(a->getFontAtlas(), b->getFontAtlas());
    EXPECT_NE(a->getFontAtlas(), outlined->getFontAtlas());
    EXPECT_NE(a->getFontAtlas(), other->getFontAtlas());
    EXPECT_FALSE(a->hasOutline());
    EXPECT_TRUE(outlined->hasOutline());
    EXPECT_EQ(outlined->getFontAtlas()->getFont()->getOutlineSize(), 2);
    EXPECT_EQ(LabelBatchNode::create("fonts/none.ttf", 14, 0), nullptr);
}

TEST_F(LabelBatchTest, PurgeEmptiesNodesUntilTheResetRebuildsThemWithTheirOwnAtlas) {
    LabelBatchNode* plain = node(kSans, 14);
    LabelBatchNode* outlined = node(kSans, 14, 2);
    FontAtlas* plainAtlas = plain->getFontAtlas();
    FontAtlas* outlineAtlas = outlined->getFontAtlas();
    LabelBatchString* a = plain->createLabelString(0, 2);
    LabelBatchString* b = outlined->createLabelString(0, 2);
    a->setString("plain");
    b->setString("outline");
    frame();
    // The program every plain glyph of the process draws with; kept here to see it let go.
    GLProgram* shared = a->getGlyphs()[0]->getGLProgramState()->getGLProgram();
    // Retained so it outlives the purge's release and its count can still be read.
    shared->retain();
    const unsigned int heldBefore = shared->getReferenceCount();

    int checked = 0;
    // Before the nodes hear the reset (their listeners come at priority 2).
    auto* probe =
        EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* event) {
            // Each reset event carries its atlas; the probe maps it back to its node and skips
            // other atlases.
            LabelBatchNode* purged = event->getUserData() == plainAtlas     ? plain
                                     : event->getUserData() == outlineAtlas ? outlined
                                                                            : nullptr;
            if (purged == nullptr)
                return;
            // By reset time the purge has emptied the node: no atlas, no glyphs, zero size, the
            // shared programs gone and one reference fewer on the program.
            EXPECT_EQ(purged->getFontAtlas(), nullptr);
            EXPECT_TRUE(purged->getLabelStrings()[0]->getGlyphs().empty());
            EXPECT_EQ(purged->getLabelStrings()[0]->getContentSize(), Size::ZERO);
            EXPECT_FALSE(LabelGlyphPrograms::exist());
            EXPECT_EQ(shared->getReferenceCount(), heldBefore - 1);
            ++checked;
        });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(probe, 1);
    // The test expects this call to raise a reset for each of the two atlases.
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(checked, 2);
    // After reset each node takes back the same atlas and rebuilds its strings: 5 glyphs for
    // "plain", 7 for "outline", on the outline atlas's first page.
    EXPECT_EQ(plain->getFontAtlas(), plainAtlas);
    EXPECT_EQ(outlined->getFontAtlas(), outlineAtlas);
    EXPECT_EQ(a->getGlyphs().size(), 5u);
    EXPECT_EQ(b->getGlyphs().size(), 7u);
    EXPECT_EQ(b->getGlyphs()[0]->getTexture(), outlineAtlas->getTexture(0));
    // Rebuilt glyphs carry every attribute as pending again.
    EXPECT_EQ(a->getDirtyFlags(), 31);
    // New glyphs use a program made after the purge, not the old shared one.
    EXPECT_NE(a->getGlyphs()[0]->getGLProgramState()->getGLProgram(), shared);
    shared->release();
    frame();
    // The next visit applies the pending flags, and the rebuilt glyph shows.
    EXPECT_TRUE(a->getGlyphs()[0]->isVisible());
}

TEST_F(LabelBatchTest, APurgeOfANodeWithoutStringsLeavesTheSharedProgramsAlone) {
    // Another node keeps glyphs on screen, so the shared programs stay in use.
    node()->createLabelString(0, 2)->setString("shown");
    LabelBatchNode* empty = nodeWithOwnAtlas();
    FontAtlas* atlas = empty->getFontAtlas();
    ASSERT_TRUE(LabelGlyphPrograms::exist());
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    // The purge carries the atlas as user data and reaches only the node using it.
    events->dispatchCustomEvent(FontAtlas::CMD_PURGE_FONTATLAS, atlas);
    EXPECT_EQ(empty->getFontAtlas(), nullptr);
    // Emptying a node with no strings releases nothing of the shared programs.
    EXPECT_TRUE(LabelGlyphPrograms::exist());
    events->dispatchCustomEvent(FontAtlas::CMD_RESET_FONTATLAS, atlas);
    EXPECT_NE(empty->getFontAtlas(), nullptr);
}

TEST_F(LabelBatchTest, EventsOfAnotherAtlasAreIgnored) {
    LabelBatchNode* mono = node();
    LabelBatchString* text = mono->createLabelString(0, 2);
    text->setString("kept");
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    int elsewhere = 0;
    // User data that is no node's atlas matches nothing, so both events pass the node by.
    events->dispatchCustomEvent(FontAtlas::CMD_PURGE_FONTATLAS, &elsewhere);
    events->dispatchCustomEvent(FontAtlas::CMD_RESET_FONTATLAS, &elsewhere);
    EXPECT_NE(mono->getFontAtlas(), nullptr);
    EXPECT_EQ(text->getGlyphs().size(), 4u);
}

TEST_F(LabelBatchTest, AnAtlasPurgeDuringARebuildWaitsForItsEnd) {
    LabelBatchNode* mono = nodeWithOwnAtlas();
    LabelBatchString* text = mono->createLabelString(0, 2);
    text->setString("ab");
    FontAtlas* atlas = mono->getFontAtlas();
    // The atlas logs a missing glyph in the middle of the rebuild; the purge comes right then.
    // The atlas lives on from test to test: the character is one that no other test asks for.
    bool purged = false;
    // The sink sees each log line; the first "no glyph" line sets off a purge inside setString.
    setLogSink([&](const std::string& line) {
        if (!purged && line.find("no glyph") != std::string::npos) {
            purged = true;
            Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
                FontAtlas::CMD_PURGE_FONTATLAS, atlas);
        }
    });
    text->setString("cd\xf4\x8f\xbf\xbc"
                    "e"); // U+10FFFC
    // Detached before the checks, so later log lines start no further purge.
    setLogSink(nullptr);
    ASSERT_TRUE(purged);
    // The rebuild ran to its end, then the purge emptied the node.
    EXPECT_EQ(mono->getFontAtlas(), nullptr);
    EXPECT_TRUE(text->getGlyphs().empty());
    EXPECT_TRUE(text->getGlyphOffsets().empty());

    // Reset rebuilds the last text: three glyphs for c, d and e, none for the missing character.
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
        FontAtlas::CMD_RESET_FONTATLAS, atlas);
    EXPECT_NE(mono->getFontAtlas(), nullptr);
    EXPECT_EQ(text->getGlyphs().size(), 3u);
    frame();
}

TEST_F(LabelBatchTest, OutlinesPastTheBoundAreRefusedWithALogLine) {
    // An outline of INT_MAX is refused, and the log line names the requested size, the font and
    // the bound.
    EXPECT_EQ(LabelBatchNode::create(kSans, 16, INT_MAX), nullptr);
    EXPECT_TRUE(harness.log().contains("LabelBatchNode: outline size 2147483647 of " +
                                       std::string(kSans) + " is larger than 64"));
    LabelBatchNode* widest = node(kSans, 16, FontFreeType::MAX_OUTLINE_SIZE);
    ASSERT_TRUE(widest->hasOutline());
    LabelBatchString* text = widest->createLabelString(0, 2);
    text->setString("o");
    // With the outline on both top and bottom, even 'o' must be taller than twice its size.
    EXPECT_GT(text->getContentSize().height, 2 * FontFreeType::MAX_OUTLINE_SIZE);
}

TEST_F(LabelBatchTest, AFontScaledUpByItsHeaderFillsItsPagesAndStops) {
    // Sixteen units to the em: each glyph 128 times its size, most of a page or more.
    harness.writeLauncherFile(
        "fonts/patched.ttf",
        testsupport::withUnitsPerEm(testsupport::readBinaryFile(testsupport::kDejaVuSans), 16));
    LabelBatchNode* patched = node("fonts/patched.ttf", 8);
    LabelBatchString* text = patched->createLabelString(0, 2);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789.,;:";
    text->setString(letters);
    // The atlas stops at its page limit, so some of the 40 characters get no glyph and the log
    // says the pages are full.
    EXPECT_LE(patched->getFontAtlas()->getTextureCount(), FontAtlas::MAX_PAGES);
    EXPECT_LT(text->getGlyphs().size(), letters.size());
    EXPECT_TRUE(harness.log().contains("pages are full"));
    frame();
}
