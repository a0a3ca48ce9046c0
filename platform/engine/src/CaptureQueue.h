#pragma once

// Screenshots asked for with utils::captureScreen, taken after the next drawn frame. Internal.
namespace cocos2d {

class GLView;

// Writes every pending capture from the view's frame and runs their callbacks.
void runPendingCaptures(GLView* view);
// Forgets pending captures without calling them (Director::reset).
void dropPendingCaptures();

} // namespace cocos2d
