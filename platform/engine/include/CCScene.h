#pragma once

#include "CCNode.h"

#include <vector>

namespace cocos2d {

class Camera;

// The root of a drawn tree. It owns a default camera; every camera added under it draws the
// tree once per frame, in ascending camera depth.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

    // The cameras that draw this scene, in drawing order.
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }

    // Draws the scene once through each camera.
    virtual void render(Renderer* renderer);

protected:
    friend class Camera;
    Scene() = default;
    void addCamera(Camera* camera);
    void removeCamera(Camera* camera);

    std::vector<Camera*> _cameras;
    bool _camerasDirty = false;
    Camera* _defaultCamera = nullptr;
};

} // namespace cocos2d
