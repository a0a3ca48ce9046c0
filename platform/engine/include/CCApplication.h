#pragma once

#include <string>

namespace cocos2d {

enum class LanguageType { ENGLISH = 0 };

class ApplicationProtocol {
public:
    enum class Platform { OS_WINDOWS, OS_LINUX };

    virtual ~ApplicationProtocol() = default;
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(float interval) = 0;
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

// The application loop: launch, one director frame per animation interval until the window
// closes, the director ends or SIGINT or SIGTERM comes.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    static Application* getInstance();

    // Returns the process exit code: 0 unless endWithStatus gave another.
    int run();
    // Ends the loop after the current frame, as Director::end does; run then returns exitStatus.
    void endWithStatus(int exitStatus);

    void setAnimationInterval(float interval) override;
    LanguageType getCurrentLanguage() override { return LanguageType::ENGLISH; }
    const char* getCurrentLanguageCode() override { return "en"; }
    Platform getTargetPlatform() override { return Platform::OS_LINUX; }
    std::string getVersion() override { return ""; }
    bool openURL(const std::string& url) override;

private:
    float _animationInterval = 1.0f / 60.0f;
    int _exitStatus = 0;
};

} // namespace cocos2d
