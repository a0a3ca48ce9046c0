/*
 * Draws the node tree once per camera. init makes a default camera, which is both a child and the
 * first listed camera. getCameras re-sorts the list by depth only after an addition, and render
 * sets each visible camera as the visiting one and its projection before visiting and flushing.
 */
#include "CCScene.h"

#include "CCCamera.h"
#include "CCRenderer.h"

#include <algorithm>

namespace cocos2d {

Scene* Scene::create() {
    auto* scene = new Scene();
    scene->init();
    scene->autorelease();
    return scene;
}

bool Scene::init() {
    _defaultCamera = Camera::create();
    addChild(_defaultCamera);
    addCamera(_defaultCamera);
    return true;
}

void Scene::addCamera(Camera* camera) {
    // A camera already listed is ignored, so no camera draws twice in a frame.
    if (std::find(_cameras.begin(), _cameras.end(), camera) == _cameras.end()) {
        _cameras.push_back(camera);
        _camerasDirty = true;
    }
}

void Scene::removeCamera(Camera* camera) {
    auto it = std::find(_cameras.begin(), _cameras.end(), camera);
    if (it != _cameras.end())
        _cameras.erase(it);
}

const std::vector<Camera*>& Scene::getCameras() {
    if (_camerasDirty) {
        // Stable, so cameras of equal depth keep the order they were added in; removal needs no
        // re-sort because erasing keeps the rest in order.
        std::stable_sort(_cameras.begin(), _cameras.end(), [](const Camera* a, const Camera* b) {
            return a->getDepth() < b->getDepth();
        });
        _camerasDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer) {
    for (Camera* camera : getCameras()) {
        if (!camera->isVisible())
            continue;
        camera->fitWinSize();
        Camera::setVisitingCamera(camera);
        renderer->setProjection(camera->getViewProjectionMatrix());
        visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }
    // Cleared after the loop so no later code sees the last camera as the visiting one.
    Camera::setVisitingCamera(nullptr);
}

} // namespace cocos2d
