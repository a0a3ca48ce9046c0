#pragma once

#include "cocos2d.h"

#include <vector>

// The scene both sprite benchmarks draw: sprites of one 512 x 512 atlas on a headless view.
namespace atlassprites {

constexpr int kSprites = 10000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The director afresh, on a headless view of kWidth x kHeight.
void startHeadlessDirector();
// kSprites sprites, each a 32 x 32 cell of a new atlas, spread over the view, added to parent.
std::vector<cocos2d::Sprite*> addSprites(cocos2d::Node* parent);

} // namespace atlassprites
