// Rich-text XML: parsed into elements, then laid out with its fonts and images, once as it
// comes and once wrapped at a narrow width.
#include "FuzzHost.h"
#include "Images.h"
#include "cocos2d.h"
#include "ui/UIRichText.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Also holds the atlases of the default face at its three usual sizes, as a running game
    // does: without it every input would read the face and clear new pages again.
    static cocos2d::ui::RichText* const usual = [] {
        fuzzsupport::host().writeLauncherFile(
            "img/dot.png",
            testsupport::encodePng(testsupport::solidPixels(4, 3, testsupport::rgba(9, 8, 7))));
        auto* kept = cocos2d::ui::RichText::createWithXML("a<small>a</small><big>a</big>");
        kept->retain();
        kept->formatText();
        return kept;
    }();
    (void)usual;
    const std::string xml(reinterpret_cast<const char*>(data), size);
    if (cocos2d::ui::RichText* text = cocos2d::ui::RichText::createWithXML(xml)) {
        text->formatText();
        text->ignoreContentAdaptWithSize(false);
        text->setContentSize(cocos2d::Size(48, 0));
        text->formatText();
    }
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
