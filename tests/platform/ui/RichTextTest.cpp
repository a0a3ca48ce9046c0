/*
 * Tests RichText: its XML parsing into styled elements and its nesting-depth bound. It also covers
 * layout of glyph sprites on lines (advances, wrapping, vertical space), reuse of a face's atlas
 * across changes, falling back to DejaVu Sans, and the background sprite. The fixture builds texts
 * in the mono face at 14 px, where every advance is 8 px, so glyph columns can be checked exactly.
 * Layout happens only in formatText, so each test calls it before reading renderers or sizes.
 */
#include "CCFontAtlas.h"
#include "CCSprite.h"
#include "CCTexture2D.h"
#include "Fonts.h"
#include "HostHarness.h"
#include "ui/UIRichText.h"

#include <gtest/gtest.h>

using namespace cocos2d;
using namespace cocos2d::ui;
using testsupport::kDejaVuSansMono;

namespace {

// Texts in the mono face at 14 px: every advance is 8 px.
class RichTextTest : public testing::Test {
protected:
    // Tag 0, colour (1,2,3) and opacity 200, which the single-line test reads back from the first
    // glyph.
    RichText* mono(const std::string& text) {
        RichText* richText = RichText::create();
        richText->pushBackElement(
            RichElementText::create(0, Color3B(1, 2, 3), 200, text, kDejaVuSansMono, 14));
        return richText;
    }

    // The x of each glyph sprite, from the first one's.
    static std::vector<float> columns(const RichText* richText) {
        std::vector<float> xs;
        // Offsets from the first sprite make the result independent of where the text is placed. A
        // space has no sprite, so it shows as a gap.
        for (Sprite* sprite : richText->getRenderers())
            xs.push_back(sprite->getPosition().x - richText->getRenderers()[0]->getPosition().x);
        return xs;
    }

    testsupport::HostHarness host;
};

// The markup must give eight elements in order: a, b, a newline, c, " & ", d, the image and e. The
// font tag's face, size and colour carry into the nested b.
TEST_F(RichTextTest, XmlTagsBecomeStyledElements) {
    RichText* richText =
        RichText::createWithXML("<font face='f.ttf' size='20' color='#FF8000'>a<b>b</b></font><br/>"
                                "<a href='http://x/'><u>c</u></a> &amp; <small>d</small>"
                                "<img src='i.png' width='10' height='5'/><del><i>e</i></del>");
    ASSERT_NE(richText, nullptr);
    const auto& elements = richText->getElements();
    ASSERT_EQ(elements.size(), 8u);
    auto text = [&](size_t i) { return static_cast<RichElementText*>(elements[i]); };

    EXPECT_EQ(text(0)->getText(), "a");
    EXPECT_EQ(text(0)->getFontName(), "f.ttf");
    EXPECT_EQ(text(0)->getFontSize(), 20);
    EXPECT_EQ(text(0)->getColor(), Color3B(0xFF, 0x80, 0x00));
    EXPECT_EQ(text(1)->getFlags(), RichElementText::BOLD_FLAG);
    EXPECT_EQ(text(1)->getColor(), Color3B(0xFF, 0x80, 0x00));
    EXPECT_EQ(elements[2]->getType(), RichElement::Type::NEWLINE);
    EXPECT_EQ(text(3)->getFlags(), RichElementText::URL_FLAG | RichElementText::UNDERLINE_FLAG);
    EXPECT_EQ(text(3)->getUrl(), "http://x/");
    // After </font> the colour falls back to white.
    EXPECT_EQ(text(3)->getColor(), Color3B::WHITE) << "the font tag ended";
    // The &amp; entity is decoded to a single ampersand.
    EXPECT_EQ(text(4)->getText(), " & ");
    // small scales the default font size by 0.8.
    EXPECT_FLOAT_EQ(text(5)->getFontSize(), RichText::DEFAULT_FONT_SIZE * 0.8f);
    auto* image = static_cast<RichElementImage*>(elements[6]);
    ASSERT_EQ(image->getType(), RichElement::Type::IMAGE);
    EXPECT_EQ(image->getFilePath(), "i.png");
    EXPECT_EQ(image->getWidth(), 10);
    EXPECT_EQ(image->getHeight(), 5);
    EXPECT_EQ(text(7)->getFlags(),
              RichElementText::STRIKETHROUGH_FLAG | RichElementText::ITALICS_FLAG);

    // An unclosed tag makes the whole text refused.
    EXPECT_EQ(RichText::createWithXML("<b>open"), nullptr);
}

TEST_F(RichTextTest, NestingPastTheDepthBoundIsRefusedWithALogLine) {
    // nested(n) opens n tags, a font at even indices and b at odd ones, then closes them in
    // reverse so the markup is well formed.
    auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i)
            open += i % 2 ? "<b>" : "<font size='9'>";
        for (int i = depth - 1; i >= 0; --i)
            close += i % 2 ? "</b>" : "</font>";
        return open + "x<br/>" + close;
    };
    RichText* deepest = RichText::createWithXML(nested(RichText::MAX_XML_DEPTH - 1));
    ASSERT_NE(deepest, nullptr) << "a <br/> at the deepest level";
    // The text "x" and the newline; the innermost tag at this depth is b.
    ASSERT_EQ(deepest->getElements().size(), 2u);
    EXPECT_EQ(static_cast<RichElementText*>(deepest->getElements()[0])->getFlags(),
              RichElementText::BOLD_FLAG);
    EXPECT_FALSE(host.log().contains("deeper than"));

    // One level past the bound and far past it must both be refused with the same log line.
    for (int depth : {RichText::MAX_XML_DEPTH, 50000}) {
        SCOPED_TRACE(depth);
        host.log().clear();
        EXPECT_EQ(RichText::createWithXML(nested(depth)), nullptr);
        EXPECT_TRUE(host.log().contains("RichText: the text nests tags deeper than 100 levels"));
    }
}

TEST_F(RichTextTest, GlyphsAdvanceAlongOneLineThatTheContentFits) {
    RichText* richText = mono("aa aa");
    richText->formatText();
    EXPECT_EQ(richText->getLineCount(), 1);
    // "aa aa" puts glyphs at 0 and 8, skips the space at 16, then 24 and 32. The width is 5 x 8 =
    // 40.
    EXPECT_EQ(columns(richText), (std::vector<float>{0, 8, 24, 32})) << "the space has no sprite";
    EXPECT_EQ(richText->getContentSize().width, 40);
    const Sprite* glyph = richText->getRenderers()[0];
    EXPECT_EQ(glyph->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(glyph->getOpacity(), 200);
    ASSERT_NE(glyph->getTexture(), nullptr);
}

// A rich text alone in its face keeps the face's atlas across a change: its glyphs are not
// rasterised again. The size is this test's own, so that no other text shares the atlas.
TEST_F(RichTextTest, AChangeKeepsTheAtlasOfAFaceStillInUse) {
    RichText* richText = RichText::create();
    richText->pushBackElement(
        RichElementText::create(0, Color3B::WHITE, 255, "ab", kDejaVuSansMono, 13));
    richText->formatText();
    ASSERT_FALSE(richText->getRenderers().empty());
    // Held, so that a page made anew could not take its address.
    Texture2D* page = richText->getRenderers()[0]->getTexture();
    // Held also so the comparison below cannot pass by a fresh page reusing a freed address.
    page->retain();
    richText->pushBackElement(
        RichElementText::create(1, Color3B::WHITE, 255, "cd", kDejaVuSansMono, 13));
    richText->formatText();
    ASSERT_EQ(richText->getRenderers().size(), 4u);
    // The first and last glyphs sharing this page show nothing was rasterised again.
    EXPECT_EQ(richText->getRenderers()[0]->getTexture(), page);
    EXPECT_EQ(richText->getRenderers()[3]->getTexture(), page);
    page->release();
}

TEST_F(RichTextTest, TextWithoutAUsableFaceIsDrawnInDejaVuSans) {
    // A file that exists but is not a font.
    const std::string broken = host.root().write("broken.ttf", "not a font at all");
    RichText* richText = RichText::create();
    richText->pushBackElement(RichElementText::create(0, Color3B::WHITE, 255, "ab", broken, 14));
    RichText* dejaVu = RichText::create();
    dejaVu->pushBackElement(
        RichElementText::create(0, Color3B::WHITE, 255, "ab", testsupport::kDejaVuSans, 14));
    richText->formatText();
    dejaVu->formatText();
    ASSERT_EQ(richText->getRenderers().size(), 2u);
    // Same page and same width as text set in DejaVu Sans show the broken face was replaced by it.
    EXPECT_EQ(richText->getRenderers()[0]->getTexture(), dejaVu->getRenderers()[0]->getTexture());
    EXPECT_EQ(richText->getContentSize().width, dejaVu->getContentSize().width);
}

// At 24 px, three 8 px advances per line: "aa aa" breaks at the space, "aaaaaaa" splits inside the
// word into 3 + 3 + 1 glyphs, and "\n" forces a break. The width stays the fixed 24 in every case.
TEST_F(RichTextTest, AFixedWidthWrapsAtSpacesOrInsideLongWords) {
    struct Case {
        const char* text;
        int lines;
        std::vector<float> columns;
    };
    for (const Case& c :
         {Case{"aa aa", 2, {0, 8, 0, 8}}, Case{"aaaaaaa", 3, {0, 8, 16, 0, 8, 16, 0}},
          Case{"a\naa", 2, {0, 0, 8}}}) {
        SCOPED_TRACE(c.text);
        RichText* richText = mono(c.text);
        richText->ignoreContentAdaptWithSize(false);
        richText->setContentSize(Size(24, 0));
        richText->formatText();
        EXPECT_EQ(richText->getLineCount(), c.lines);
        EXPECT_EQ(columns(richText), c.columns);
        EXPECT_EQ(richText->getContentSize().width, 24);
    }
}

TEST_F(RichTextTest, LinesStackDownwardWithTheVerticalSpace) {
    RichText* richText = mono("a");
    richText->pushBackElement(RichElementNewLine::create(0, Color3B::WHITE, 255));
    richText->pushBackElement(
        RichElementText::create(0, Color3B::WHITE, 255, "a", kDejaVuSansMono, 14));
    richText->setVerticalSpace(5);
    richText->formatText();
    ASSERT_EQ(richText->getRenderers().size(), 2u);
    // Two lines plus one gap of 5 make the height, so one line is (height - 5) / 2. Consecutive
    // lines then lie lineHeight + 5 apart.
    const float lineHeight = (richText->getContentSize().height - 5) / 2;
    EXPECT_GT(lineHeight, 0);
    EXPECT_FLOAT_EQ(richText->getRenderers()[0]->getPosition().y -
                        richText->getRenderers()[1]->getPosition().y,
                    lineHeight + 5);
}

TEST_F(RichTextTest, TheBackgroundFillsTheContentBehindTheText) {
    RichText* richText = mono("aaa");
    richText->setBackgroundColor(Color3B(9, 8, 7));
    richText->formatText();
    const Sprite* background = nullptr;
    // The background is the child placed behind the text with a negative z order.
    for (Node* child : richText->getChildren()) {
        if (child->getLocalZOrder() < 0)
            background = static_cast<Sprite*>(child);
    }
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(background->isVisible()) << "off until enabled";
    // Enabling shows it with the set colour, covering the whole content size.
    richText->setBackgroundColorEnable(true);
    EXPECT_TRUE(richText->isBackgroundColorEnabled());
    EXPECT_TRUE(background->isVisible());
    EXPECT_EQ(background->getColor(), Color3B(9, 8, 7));
    EXPECT_EQ(background->getContentSize().width, richText->getContentSize().width);
    EXPECT_EQ(background->getContentSize().height, richText->getContentSize().height);
}

} // namespace
