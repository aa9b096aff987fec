/*
 * Builds the three outside addresses once, on the first frame, and ties each to its button. The
 * share addresses both wrap StoreURL, which depends on bundle, so bundle has to be set before any
 * of them is asked for. A missing setting yields an empty address, and the button then logs a
 * warning when tapped.
 */
#include "game/promo/VexSocialButtons.h"

#include "game/promo/CrossGame.h"
#include "game/rewards/WebEndpoints.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"

namespace Vex::Utilites {
namespace {

const Vex::Utils::WebEndpoints& Endpoints(const af::Engine& engine) {
    // Static because the function returns a reference, which callers keep using after it returns.
    static const Vex::Utils::WebEndpoints none{};
    const auto* e = engine.Service<Vex::Utils::WebEndpoints>();
    return e ? *e : none;
}

} // namespace

void VexSocialButtons::OnFirstFrame() {
    bundle = af::App::Identifier;
    SetUpButton(privacyButton, GetPrivacyURL());
    SetUpButton(facebookButton, GetFacebookURL());
    SetUpButton(vkButton, GetVkURL());
}

std::string VexSocialButtons::GetPrivacyURL() const {
    // A shorter identifier has no full prefix to compare. For "com.studio.tanks" the prefix is
    // "com.studio", and the first row that equals it wins.
    if (bundle.size() >= 10) {
        const std::string prefix = bundle.substr(0, 10);
        for (const auto& row : Endpoints(GetEngine()).privacy)
            if (row.prefix == prefix) return row.url;
    }
    af::Log::Warning("Brindlecrest.Utilites.VexSocialButtons: Unknown account");
    return {};
}

std::string VexSocialButtons::StoreURL() const {
    const std::string& page = Endpoints(GetEngine()).storePage;
    if (page.empty()) return {};
    return page + "?id=" + Vex::Utils::EscapeQueryValue(bundle);
}

std::string VexSocialButtons::GetFacebookURL() const {
    const std::string& share = Endpoints(GetEngine()).facebookShare;
    const std::string store = StoreURL();
    if (share.empty() || store.empty()) return {};
    // The store address is escaped as a whole, although its identifier already is: "?id=" becomes
    // "%3Fid%3D", so it stays one value of the outer query.
    return share + "?u=" + Vex::Utils::EscapeQueryValue(store);
}

std::string VexSocialButtons::GetVkURL() const {
    const std::string& share = Endpoints(GetEngine()).vkShare;
    const std::string store = StoreURL();
    if (share.empty() || store.empty()) return {};
    std::string url = share + "?url=" + Vex::Utils::EscapeQueryValue(store);
    if (!title.empty()) url += "&title=" + Vex::Utils::EscapeQueryValue(title);
    if (!description.empty()) url += "&description=" + Vex::Utils::EscapeQueryValue(description);
    return url;
}

void VexSocialButtons::SetUpButton(af::ButtonWidget* button, const std::string& url) {
    if (!button) return;
    // The address is captured by value, so later changes to title or bundle don't reach the
    // button. Each call adds a handler.
    button->onClick.Add([this, url] {
        if (url.empty()) {
            af::Log::Warning("social buttons: no address to open");
            return;
        }
        if (!GetEngine().app.OpenURL(url)) af::Log::Warning("social buttons: refused to open " + url);
    });
}

} // namespace Vex::Utilites
