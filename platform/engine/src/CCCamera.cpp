/*
 * Cameras hold a projection plus a view built from the node transform and a look-at rotation. A
 * camera registers with its scene on enter and leaves it on exit, and a depth change marks the
 * scene's cameras dirty. The camera from create follows the window size through fitWinSize.
 */
#include "CCCamera.h"

#include "CCDirector.h"
#include "CCScene.h"

namespace cocos2d {

const Camera* Camera::s_visitingCamera = nullptr;

namespace {
constexpr float kDefaultNear = 1.0f;
constexpr float kDefaultFar = 1024.0f;
} // namespace

Camera* Camera::create() {
    const Size size = Director::getInstance()->getWinSize();
    Camera* camera = createOrthographic(size.width, size.height, kDefaultNear, kDefaultFar);
    // Only a camera made by create tracks the window size.
    camera->_followsWinSize = true;
    return camera;
}

void Camera::fitWinSize() {
    const Size size = Director::getInstance()->getWinSize();
    // Rebuilt only when the window size changed, keeping the near and far planes.
    if (_followsWinSize && size != _orthographicSize)
        initOrthographic(size.width, size.height, _nearPlane, _farPlane);
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane,
                                  float farPlane) {
    auto* camera = new Camera();
    camera->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    auto* camera = new Camera();
    camera->initOrthographic(zoomX, zoomY, nearPlane, farPlane);
    camera->autorelease();
    return camera;
}

Camera* Camera::getDefaultCamera() {
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene != nullptr ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    _type = Type::ORTHOGRAPHIC;
    _orthographicSize = Size(zoomX, zoomY);
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    // The origin is at the bottom left: x runs 0..zoomX and y runs 0..zoomY.
    _projection = Mat4::createOrthographicOffCenter(0.0f, zoomX, 0.0f, zoomY, nearPlane, farPlane);
    // Sits halfway between the planes: 512.5 for the defaults 1 and 1024.
    setPositionZ((nearPlane + farPlane) / 2.0f);
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane,
                             float farPlane) {
    _type = Type::PERSPECTIVE;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    _projection = Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    return true;
}

void Camera::setDepth(int8_t depth) {
    if (depth == _depth)
        return;
    _depth = depth;
    if (_scene != nullptr)
        _scene->_camerasDirty = true;
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    const Vec3 eye = getPosition3D();
    // Camera to world is T(eye) * R; the node transform gives T(eye).
    _lookAtRotation = Mat4::createTranslation(-eye.x, -eye.y, -eye.z) *
                      Mat4::createLookAt(eye, target, up).getInversed();
}

const Mat4& Camera::getViewMatrix() const {
    // Recomputed on each call, so it follows the node's current transform; _view only backs the
    // returned reference.
    _view = (getNodeToWorldTransform() * _lookAtRotation).getInversed();
    return _view;
}

Vec2 Camera::projectGL(const Vec3& src) const {
    const Size size = Director::getInstance()->getWinSize();
    const Vec4 clip = getViewProjectionMatrix().transformVector(Vec4(src.x, src.y, src.z, 1.0f));
    // A zero w is taken as 1 to avoid dividing by zero.
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    // Maps normalised -1..1 to window pixels: 0 lands at half the width.
    return Vec2((clip.x / w + 1.0f) * 0.5f * size.width, (clip.y / w + 1.0f) * 0.5f * size.height);
}

void Camera::onEnter() {
    Node::onEnter();
    // The scene is kept so that onExit leaves the same scene the camera joined.
    _scene = getScene();
    if (_scene != nullptr)
        _scene->addCamera(this);
}

void Camera::onExit() {
    if (_scene != nullptr)
        _scene->removeCamera(this);
    _scene = nullptr;
    Node::onExit();
}

} // namespace cocos2d
