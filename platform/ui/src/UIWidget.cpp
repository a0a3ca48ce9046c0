/*
 * Creates a widget, initialises it and hands it to autorelease.
 */
#include "ui/UIWidget.h"

namespace cocos2d {
namespace ui {

Widget* Widget::create() {
    auto* widget = new Widget();
    widget->init();
    widget->autorelease();
    return widget;
}

} // namespace ui
} // namespace cocos2d
