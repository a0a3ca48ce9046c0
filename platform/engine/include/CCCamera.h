#pragma once

#include "CCNode.h"

namespace cocos2d {

// Bits of a camera's flag; a node is drawn by the cameras whose flag is in its camera mask.
enum class CameraFlag : unsigned short {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

// A view of the world. The camera's own node transform places it: moving the camera moves
// what it shows the other way. It draws while it is in a running scene.
class Camera : public Node {
public:
    enum class Type { PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };

    // An orthographic camera that shows the director's window size, as a scene's default one.
    static Camera* create();
    // fieldOfView: vertical, in degrees. The camera sits at the origin looking down -z until it
    // is moved (setPosition3D) and turned (lookAt).
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane,
                                     float farPlane);
    // Shows a world of zoomX x zoomY from the camera's position; near and far are distances in
    // front of the eye, which stands halfway between them above the z = 0 plane.
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The camera drawing the scene right now, or null outside a scene's render.
    static const Camera* getVisitingCamera() { return s_visitingCamera; }
    // The running scene's default camera, or null.
    static Camera* getDefaultCamera();

    Type getType() const { return _type; }
    CameraFlag getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = flag; }
    // Cameras draw in ascending depth; later ones draw over earlier ones.
    void setDepth(int8_t depth);
    int8_t getDepth() const { return _depth; }

    // Turns the camera to face target, with up as its upward direction.
    void lookAt(const Vec3& target, const Vec3& up = Vec3::UNIT_Y);

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    Mat4 getViewProjectionMatrix() const { return _projection * getViewMatrix(); }

    // A world point on the window in design units: GL convention (origin bottom-left).
    Vec2 projectGL(const Vec3& src) const;

    void onEnter() override;
    void onExit() override;
    // Cameras are not drawn and do not draw their children.
    void visit(Renderer*, const Mat4&, uint32_t) override {}

    // Used by Scene::render.
    static void setVisitingCamera(const Camera* camera) { s_visitingCamera = camera; }

protected:
    friend class Scene;
    Camera() = default;
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    // A default camera follows the window size.
    void fitWinSize();

    static const Camera* s_visitingCamera;

    Type _type = Type::ORTHOGRAPHIC;
    CameraFlag _cameraFlag = CameraFlag::DEFAULT;
    int8_t _depth = 0;
    bool _followsWinSize = false;
    Size _orthographicSize;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    Mat4 _projection;
    // Rotation of a lookAt, applied after the node's own transform.
    Mat4 _lookAtRotation;
    mutable Mat4 _view;
    Scene* _scene = nullptr;
};

} // namespace cocos2d
