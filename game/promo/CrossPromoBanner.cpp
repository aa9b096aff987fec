/*
 * Runs the banner as one coroutine, from a first wait through two downloads to enabling the
 * canvas. OnFirstFrame or a caller starts it with Show. Init fills tempBase from the list text,
 * and the entry picked from it supplies both the picture and the link that BtnBanner opens. Each
 * early exit leaves the canvas as it was.
 */
#include "game/promo/CrossPromoBanner.h"

#include <algorithm>
#include <cctype>

#include "game/rewards/WebEndpoints.h"
#include "game/rewards/WebRequest.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PictureStore.h"
#include "platform/ui/UiRoot.h"

af::UiRoot* CrossPromoBanner::CanvasBanner() const { return GetObject().GetComponentInParent<af::UiRoot>(); }

std::string CrossPromoBanner::Bundle() const { return af::App::Identifier; }

// The second dot-separated part of the identifier: "com.studio.tanks" has dots at 3 and 10, so
// substr(4, 6) gives "studio". With one dot the rest of the text is taken, with none the result is
// empty.
std::string CrossPromoBanner::GetCompanyName() const {
    const std::string id = Bundle();
    const size_t first = id.find('.');
    if (first == std::string::npos) return {};
    const size_t second = id.find('.', first + 1);
    return id.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

void CrossPromoBanner::OnCreate() {
    // An address set on the component wins over the build's setting.
    if (bannerServerURL.empty())
        if (const auto* endpoints = GetEngine().Service<Vex::Utils::WebEndpoints>())
            bannerServerURL = endpoints->bannerServerURL;
}

void CrossPromoBanner::OnFirstFrame() {
    if (showOnStart) Show();
    else delay = -1;
}

void CrossPromoBanner::Show() { StartRoutine(ShowRoutine()); }

void CrossPromoBanner::Init(std::string_view txtFile) {
    tempBase = Vex::Utils::ParsePromotionList(txtFile);
    RemoveThis();
}

void CrossPromoBanner::RemoveThis() {
    if (!removeThisApp) return;
    std::string self = Bundle();
    // Taken as unsigned char because std::tolower is undefined for negative values.
    std::transform(self.begin(), self.end(), self.begin(), [](unsigned char c) { return std::tolower(c); });
    auto found = std::find_if(tempBase.begin(), tempBase.end(), [&](const CrossGame& g) { return g.bundle == self; });
    if (found != tempBase.end()) tempBase.erase(found);
}

af::Routine CrossPromoBanner::ShowRoutine() {
    const std::string platform = "android";
    // Counts in its destructor, so every co_return below raises showsFinished without a line of
    // its own.
    struct Count {
        int& n;
        ~Count() { ++n; }
    } count{showsFinished};
    co_await af::Wait(delay > 0 ? delay : 0.15f);
    af::WebClient* web = GetEngine().Service<af::WebClient>();
    if (!web || bannerServerURL.empty()) {
        af::Log::Info("promotion banner: no promotion list is configured");
        co_return;
    }
    Vex::Utils::WebRequest list =
        Vex::Utils::WebRequest::Text(*web, Vex::Utils::FormatText(bannerServerURL, {GetCompanyName(), platform}), MaxListBytes);
    co_await list.Wait();
    if (!list.Response().Succeeded()) {
        af::Log::Info("promotion banner: no list (" + list.Response().error + ")");
        co_return;
    }
    if (list.Response().body.empty()) co_return;
    Init(list.Response().body);
    // The pick below indexes the list unchecked, so an empty one must stop here.
    if (tempBase.empty()) {
        af::Log::Warning("promotion banner: the list has no entry to show");
        co_return;
    }
    // A copy, not a reference: another Init during the download may replace tempBase.
    const CrossGame chosen = tempBase[static_cast<size_t>(GetEngine().random.Range(0, static_cast<int>(tempBase.size())))];
    Vex::Utils::WebRequest picture = Vex::Utils::WebRequest::Picture(*web, chosen.img);
    co_await picture.Wait();
    if (!picture.PictureResult()) {
        af::Log::Warning("promotion banner: picture dropped (" + picture.Response().error + ")");
        co_return;
    }
    const af::WebPicture& p = *picture.PictureResult();
    auto* store = GetEngine().Service<af::PictureStore>();
    if (store) store->Put(PictureKey, p.width, p.height, p.rgba);
    if (uiBannerImg) {
        uiBannerImg->sprite = PictureKey;
        uiBannerImg->preserveAspect = true;
    }
    // No co_await separates this from setting the link, so the routine is never suspended with the
    // canvas on and the link still old.
    if (af::UiRoot* canvas = CanvasBanner()) canvas->SetEnabled(true);
    bannerAppURL = chosen.GetUrl();
}

void CrossPromoBanner::BtnBanner() {
    af::Log::Info("OPEN " + bannerAppURL);
    GetEngine().app.OpenURL(bannerAppURL);
    if (af::UiRoot* canvas = CanvasBanner()) canvas->SetEnabled(false);
}
