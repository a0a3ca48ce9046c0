#pragma once

#include "CCGeometry.h"
#include "netClientHolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The values of the settings record as it is made.
struct gameEnviromentValues {
    static constexpr size_t kUrlFieldSize = 512;
    static constexpr size_t kLoginFieldSize = 256;

    netClient* NetClient = nullptr;
    char VersionPHPUrl[kUrlFieldSize] = {};
    char BulletinPHPUrl[kUrlFieldSize] = {};
    char PackageVer[kUrlFieldSize] = {};
    char DownloadRootURL[kUrlFieldSize] = {};
    char LoginPHPUrl[kUrlFieldSize] = {};
    cocos2d::Size MainDesignSize{1136, 640};
    cocos2d::Size NormalDesignSize{1136, 640};
    int32_t MainResolutionPolicy = 1;
    int32_t NormalResolutionPolicy = 2;
    char LoginAccount[kLoginFieldSize] = {};
    char LoginServer[kLoginFieldSize] = {};
};

// The scripts' settings record: service addresses, design sizes, login, and the shared
// netClient. Native code only stores and returns these values; they survive restarts.
class gameEnviroment : public netClientHolder, private gameEnviromentValues {
public:
    using gameEnviromentValues::kLoginFieldSize;
    using gameEnviromentValues::kUrlFieldSize;

    static gameEnviroment* Inst();
    // Puts every value, once made, back to the one it was made with (keeping no client), for a
    // client that starts after another in the same process. A Lua-state restart keeps them.
    static void ResetInst();

    netClient* GetNetClient() const { return NetClient; }
    void SetNetClient(netClient* client) { NetClient = client; }
    // The shared client is freed: the record keeps none.
    void ForgetNetClient(netClient* client) override;

    const char* GetVersionPHPUrl() const { return VersionPHPUrl; }
    void SetVersionPHPUrl(const std::string& text) { store(VersionPHPUrl, text); }
    const char* GetBulletinPHPUrl() const { return BulletinPHPUrl; }
    void SetBulletinPHPUrl(const std::string& text) { store(BulletinPHPUrl, text); }
    const char* GetPackageVer() const { return PackageVer; }
    void SetPackageVer(const std::string& text) { store(PackageVer, text); }
    const char* GetDownloadRootURL() const { return DownloadRootURL; }
    void SetDownloadRootURL(const std::string& text) { store(DownloadRootURL, text); }
    const char* GetLoginPHPUrl() const { return LoginPHPUrl; }
    void SetLoginPHPUrl(const std::string& text) { store(LoginPHPUrl, text); }
    const char* GetLoginAccount() const { return LoginAccount; }
    void SetLoginAccount(const std::string& text) { store(LoginAccount, text); }
    const char* GetLoginServer() const { return LoginServer; }
    void SetLoginServer(const std::string& text) { store(LoginServer, text); }

    const cocos2d::Size& GetMainDesignSize() const { return MainDesignSize; }
    void SetMainDesignSize(const cocos2d::Size& size) { MainDesignSize = size; }
    const cocos2d::Size& GetNormalDesignSize() const { return NormalDesignSize; }
    void SetNormalDesignSize(const cocos2d::Size& size) { NormalDesignSize = size; }
    int32_t GetMainResolutionPolicy() const { return MainResolutionPolicy; }
    void SetMainResolutionPolicy(int32_t policy) { MainResolutionPolicy = policy; }
    int32_t GetNormalResolutionPolicy() const { return NormalResolutionPolicy; }
    void SetNormalResolutionPolicy(int32_t policy) { NormalResolutionPolicy = policy; }

private:
    gameEnviroment();

    // The text up to its first NUL, cut to the field, always NUL-terminated.
    template <size_t N> static void store(char (&field)[N], const std::string& text) {
        size_t length = 0;
        while (length < text.size() && length < N - 1 && text[length] != '\0')
            ++length;
        text.copy(field, length);
        field[length] = '\0';
    }
};
