#pragma once
// Builders of the promotion widgets inside a menu canvas (or a test's own): the banner on a
// canvas of its own at the bottom (hidden until a picture has come), and the privacy and share
// buttons at the top right. Button objects carry the names of their fields or operations
// (BtnBanner, privacyButton, facebookButton, vkButton).
namespace af {
class Engine;
class Object;
}
class CrossPromoBanner;
namespace Vex::Utilites {
class VexSocialButtons;
}

CrossPromoBanner* BuildCrossPromoBanner(af::Engine& engine, af::Object* canvas);
Vex::Utilites::VexSocialButtons* BuildSocialButtons(af::Engine& engine, af::Object* canvas);
