#pragma once
// Three buttons of the menu that open outside pages: the publisher's privacy policy for this
// application (looked up by the first 10 characters of its package identifier in the build's
// privacy table) and two share pages carrying the game's store address. Every value put into
// an address is escaped, and only http(s) and store addresses are ever opened.
#include <string>

#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
}

namespace Vex::Utilites {

class VexSocialButtons : public af::Component {
public:
    std::string title;
    std::string description;
    af::ButtonWidget* facebookButton = nullptr;
    af::ButtonWidget* vkButton = nullptr;
    af::ButtonWidget* privacyButton = nullptr;
    std::string bundle;  // the running application's package identifier, taken at start

    std::string GetPrivacyURL() const;
    std::string GetFacebookURL() const;
    std::string GetVkURL() const;
    std::string StoreURL() const;
    void SetUpButton(af::ButtonWidget* button, const std::string& url);

protected:
    void OnFirstFrame() override;
};

} // namespace Vex::Utilites
