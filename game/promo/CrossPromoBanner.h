#pragma once
// A tappable banner for another of the publisher's applications: downloads the promotion list,
// leaves this game out, picks an entry at random, downloads its picture and shows it on the
// banner's own canvas; a tap opens the entry's store page and hides the banner. Everything
// downloaded is checked (the list's lines, the picture's size and format); when anything is
// missing or fails (no network, no list configured, a bad picture) the banner simply stays
// hidden. The downloads never hold up the menu: they run on the web client's worker.
#include <string>
#include <vector>

#include "game/promo/CrossGame.h"
#include "platform/engine/Component.h"

namespace af {
class ImageView;
class UiRoot;
}

class CrossPromoBanner : public af::Component {
public:
    static constexpr const char* PictureKey = "promo/banner";
    static constexpr std::size_t MaxListBytes = 32 * 1024;

    bool showOnStart = true;
    float delay = 0;
    bool removeThisApp = true;
    std::string bannerServerURL;  // {0} company, {1} platform; unset: the build's setting
    std::string bannerAppURL;     // the store link of the entry shown
    af::ImageView* uiBannerImg = nullptr;
    std::vector<CrossGame> tempBase;
    int showsFinished = 0;  // runs of the show routine that have ended, however they ended

    // The canvas on this object or above it; the banner shows while it is enabled.
    af::UiRoot* CanvasBanner() const;
    void Show();
    void BtnBanner();
    void Init(std::string_view txtFile);
    void RemoveThis();
    std::string GetCompanyName() const;
    // The running application's package identifier (the engine's).
    std::string Bundle() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    af::Routine ShowRoutine();
};
