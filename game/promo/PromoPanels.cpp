/*
 * Assembles the two promotion widgets from objects and components and wires them together. The
 * banner gets its image and its tap handler here, while its download starts later from its own
 * first frame. The social buttons are created without an action, because VexSocialButtons attaches
 * the handlers on its first frame, once it can work out the addresses.
 */
#include "game/promo/PromoPanels.h"

#include "game/promo/CrossPromoBanner.h"
#include "game/promo/VexSocialButtons.h"
#include "game/rewards/RewardWidgets.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UiRoot.h"
#include "platform/ui/WidgetRect.h"

CrossPromoBanner* BuildCrossPromoBanner(af::Engine& engine, af::Object* canvas) {
    // A canvas of its own, disabled until the banner is ready. A nested canvas spans the
    // screen as its own root, so the banner is placed inside it.
    af::Object* holder = engine.CreateObject("CrossPromoBanner", canvas);
    auto* root = holder->AddComponent<af::UiRoot>();
    root->SetMatch(1);
    root->sortOrder = 10;
    root->SetEnabled(false);
    // Anchored to the bottom edge: the centre is 72 above it and half the height is 56, which
    // leaves a gap of 16.
    af::Object* image = canvas::Centred(engine, holder, "BtnBanner", {0.5f, 1}, {0, -72}, {560, 112});
    auto* picture = image->AddComponent<af::ImageView>();
    auto* button = image->AddComponent<af::ButtonWidget>();
    auto* banner = holder->AddComponent<CrossPromoBanner>();
    banner->uiBannerImg = picture;
    button->onClick.Add([banner] { banner->BtnBanner(); });
    return banner;
}

Vex::Utilites::VexSocialButtons* BuildSocialButtons(af::Engine& engine, af::Object* canvas) {
    using Vex::Utils::AddButton;
    // The centre is 190 from the right edge and half the width is 180, so 10 remain free.
    af::Object* holder = canvas::Centred(engine, canvas, "VexSocialButtons", {1, 0}, {-190, 50}, {360, 64});
    auto* social = holder->AddComponent<Vex::Utilites::VexSocialButtons>();
    social->title = "Armorfall";
    social->description = "WWII tank battles";
    social->privacyButton = AddButton(engine, holder, "privacyButton", "PRIVACY", {0, 0.5f}, {60, 0}, {116, 56}, {},
                                      {0.25f, 0.27f, 0.3f, 1});
    social->facebookButton = AddButton(engine, holder, "facebookButton", "SHARE", {0.5f, 0.5f}, {0, 0}, {116, 56}, {},
                                       {0.23f, 0.35f, 0.6f, 1});
    social->vkButton = AddButton(engine, holder, "vkButton", "VK", {1, 0.5f}, {-60, 0}, {116, 56}, {},
                                 {0.27f, 0.46f, 0.7f, 1});
    return social;
}
