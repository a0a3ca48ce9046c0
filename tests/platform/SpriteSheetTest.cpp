/*
 * Tests parseSpriteSheet, which reads a property-list sprite sheet from memory into a SpriteSheet
 * of format, texture file name and frames, without the frame cache or any texture. Writer output
 * in each format must read back field for field, and a trimmed frame must give the worked offset.
 * Missing optional keys must take their defaults. Malformed or out-of-range input must be refused,
 * leaving the result's texture name as it was, and frames together with their aliases are capped
 * at kMaxSpriteSheetFrames.
 */
#include "CCSpriteSheet.h"
#include "HostHarness.h"
#include "SpriteSheetWriter.h"

#include <gtest/gtest.h>

#include <string>

using namespace cocos2d;
using testsupport::SheetFrame;
using testsupport::SpriteSheetWriter;

namespace {

// Passes pointer and length, so the parser reads exactly the string's bytes.
bool parse(const std::string& text, SpriteSheet& sheet) {
    return parseSpriteSheet(text.data(), text.size(), sheet);
}

} // namespace

TEST(SpriteSheet, EveryFormatReadsBackWhatTheWriterLaidOut) {
    for (int format = 0; format <= 3; ++format) {
        SCOPED_TRACE(format);
        const SpriteSheetWriter writer = SpriteSheetWriter::sample(format);
        SpriteSheet sheet;
        ASSERT_TRUE(parse(writer.plist("atlas.png"), sheet));
        EXPECT_EQ(sheet.format, format);
        EXPECT_EQ(sheet.textureFileName, "atlas.png");
        const auto placed = writer.layout();
        // Frames come back in the writer's layout order, so they are compared index by index.
        ASSERT_EQ(sheet.frames.size(), placed.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            const auto& expected = placed[i];
            const SpriteSheetFrame& frame = sheet.frames[i];
            SCOPED_TRACE(frame.name);
            EXPECT_EQ(frame.name, expected.frame.name);
            EXPECT_EQ(frame.rect.origin, Vec2(expected.x, expected.y));
            EXPECT_EQ(frame.rect.size, Size(expected.storedWidth, expected.storedHeight));
            EXPECT_EQ(frame.rotated, expected.frame.rotated);
            EXPECT_EQ(frame.offset, Vec2(expected.offsetX, expected.offsetY));
            EXPECT_EQ(frame.originalSize, Size(expected.frame.width, expected.frame.height));
            EXPECT_EQ(frame.aliases, expected.frame.aliases);
        }
    }
}

TEST(SpriteSheet, ATrimmedFrameIsOffsetFromTheUntrimmedCentreYUp) {
    SpriteSheetWriter writer(2);
    SheetFrame frame;
    frame.name = "f";
    frame.width = 20;
    frame.height = 10;
    frame.trimLeft = 6; // 6 cut on the left, 2 at the bottom: the centre moves right and up
    frame.trimBottom = 2;
    writer.add(frame);
    SpriteSheet sheet;
    ASSERT_TRUE(parse(writer.plist("t.png"), sheet));
    // The width of 20 loses 6 on the left, leaving 14, and the centre moves 6/2 = 3 right; the
    // height of 10 loses 2 at the bottom, leaving 8, and the centre moves 2/2 = 1 up.
    EXPECT_EQ(sheet.frames[0].offset, Vec2(3.0f, 1.0f));
    EXPECT_EQ(sheet.frames[0].rect.size, Size(14.0f, 8.0f));
}

TEST(SpriteSheet, MissingOptionalEntriesTakeTheirDefaults) {
    // Spaces inside the rectangle string are accepted; with no offset, rotation or source size,
    // the original size falls back to the rectangle's size of 3 by 4, and no texture name reads as
    // empty.
    const std::string text = R"(<plist><dict><key>frames</key><dict>
        <key>a</key><dict><key>frame</key><string> { {1, 2} , {3,4} } </string></dict>
        </dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>)";
    SpriteSheet sheet;
    ASSERT_TRUE(parse(text, sheet));
    ASSERT_EQ(sheet.frames.size(), 1u);
    EXPECT_EQ(sheet.frames[0].rect.origin, Vec2(1.0f, 2.0f));
    EXPECT_FALSE(sheet.frames[0].rotated);
    EXPECT_EQ(sheet.frames[0].offset, Vec2::ZERO);
    EXPECT_EQ(sheet.frames[0].originalSize, Size(3.0f, 4.0f));
    EXPECT_TRUE(sheet.textureFileName.empty());

    // No metadata at all reads as format 0.
    ASSERT_TRUE(parse(R"(<plist><dict><key>frames</key><dict><key>b</key><dict>
        <key>x</key><integer>0</integer><key>y</key><real>1.5</real>
        <key>width</key><integer>2</integer><key>height</key><integer>3</integer>
        <key>originalWidth</key><integer>-4</integer></dict></dict></dict></plist>)",
                      sheet));
    EXPECT_EQ(sheet.format, 0);
    // The originalWidth of -4 is taken as 4, and the absent originalHeight falls back to the
    // height of 3.
    EXPECT_EQ(sheet.frames[0].originalSize, Size(4.0f, 3.0f));
}

TEST(SpriteSheet, BrokenOrAbsurdSheetsAreRefusedAndLeaveTheResultAlone) {
    const std::string good = SpriteSheetWriter::sample(2).plist("atlas.png");
    // Wraps the given entries as the only frame, "f", of a format 2 sheet, so each case varies
    // just one thing.
    auto frameWith = [](const std::string& entries) {
        return "<plist><dict><key>frames</key><dict><key>f</key><dict>" + entries +
               "</dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
               "</dict></dict></plist>";
    };
    const std::string rect = "<key>frame</key><string>{{0,0},{8,8}}</string>";
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not xml", "frames = {}"},
        {"a binary property list", "bplist00\x01\x02"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"cut inside a frame rectangle", good.substr(0, good.find("{{") + 4)},
        {"no frames", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
        {"frames not a dict", "<plist><dict><key>frames</key><array/></dict></plist>"},
        {"a key without a value", "<plist><dict><key>frames</key><dict><key>f</key></dict>"
                                  "</dict></plist>"},
        {"an unknown format",
         frameWith(rect).replace(frameWith(rect).find("<integer>2"), 10, "<integer>4")},
        {"no rectangle", frameWith("<key>offset</key><string>{0,0}</string>")},
        {"a rectangle of three numbers", frameWith("<key>frame</key><string>{{0,0},{8}}</string>")},
        {"text after the rectangle", frameWith("<key>frame</key><string>{{0,0},{8,8}}}</string>")},
        {"a word for a number", frameWith("<key>frame</key><string>{{0,x},{8,8}}</string>")},
        {"a negative width", frameWith("<key>frame</key><string>{{0,0},{-8,8}}</string>")},
        {"a huge size", frameWith("<key>frame</key><string>{{0,0},{1e30,8}}</string>")},
        {"not a number", frameWith("<key>frame</key><string>{{nan,0},{8,8}}</string>")},
        {"infinity", frameWith("<key>frame</key><string>{{0,0},{8,inf}}</string>")},
        {"an offset in words", frameWith(rect + "<key>offset</key><string>left</string>")},
        {"rotated as text", frameWith(rect + "<key>rotated</key><string>yes</string>")},
        {"a negative source size",
         frameWith(rect + "<key>sourceSize</key><string>{-1,2}</string>")},
    };
    for (const auto& c : cases) {
        SpriteSheet sheet;
        // Any failed parse must leave this preset value untouched.
        sheet.textureFileName = "kept";
        EXPECT_FALSE(parse(c.text, sheet)) << c.why;
        EXPECT_EQ(sheet.textureFileName, "kept") << c.why;
    }
}

TEST(SpriteSheet, TooManyFramesAreRefused) {
    std::string text = "<plist><dict><key>frames</key><dict>";
    // The loop runs from 0 to the cap inclusive, writing one frame more than allowed.
    for (size_t i = 0; i <= kMaxSpriteSheetFrames; ++i)
        text += "<key>" + std::to_string(i) +
                "</key><dict><key>frame</key>"
                "<string>{{0,0},{1,1}}</string></dict>";
    text += "</dict><key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
            "</dict></plist>";
    SpriteSheet sheet;
    EXPECT_FALSE(parse(text, sheet));
}

TEST(SpriteSheet, AliasesCountAgainstTheFrameCap) {
    // A frame counts along with its aliases: cap-1 aliases plus the frame make exactly the cap and
    // fit, while cap aliases make one too many and are refused with a log line.
    for (const size_t aliases : {kMaxSpriteSheetFrames - 1, kMaxSpriteSheetFrames}) {
        SCOPED_TRACE(aliases);
        testsupport::LogCapture log;
        testsupport::SheetFrame frame;
        frame.name = "f.png";
        frame.width = frame.height = 2;
        for (size_t i = 0; i < aliases; ++i)
            frame.aliases.push_back("a" + std::to_string(i));
        SpriteSheet sheet;
        const bool fits = aliases < kMaxSpriteSheetFrames;
        EXPECT_EQ(parse(testsupport::SpriteSheetWriter(3).add(frame).plist("t.png"), sheet), fits);
        EXPECT_EQ(log.contains("SpriteSheet: more than 65536 frames and aliases"), !fits);
        if (fits) {
            EXPECT_EQ(sheet.frames.at(0).aliases.size(), aliases);
        }
    }
}
