// What the window draws of a battle beyond its rules: the team bars' pictures of their tanks,
// drawn from the tanks' own models through the renderer's offscreen snapshot.
#include "PlayRig.h"
#include "game/app/window/TankIcons.h"
#include "game/combat/IngameTankInfo.h"
#include "game/combat/TankController.h"
#include "game/scenes/TankTemplates.h"
#include "platform/render/SceneSnapshot.h"
#include "platform/ui/ImageView.h"

namespace {

TEST_F(PlayTest, TheTeamBarsShowEachTanksPictureDrawnFromItsModel) {
    StartBattle();
    Frames(2);
    GameManager& hub = *GameManager::instance(Engine());
    for (TankController* tank : af::Targets(hub.allTanks)) {
        SCOPED_TRACE(tank->tankNameKey);
        af::Object* picture = tank->ingameTankInfo->avatar->GetObject().FindChild("Picture");
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->IsActive());
        EXPECT_EQ(picture->GetComponent<af::ImageView>()->sprite, app::TankIcons::Key(tank->tankNameKey));
    }

    // A picture: the tank side on, wider than high, centred, transparent round it.
    std::string error;
    auto snapshot = af::SceneSnapshot::Create(session->Renderer(), &error);
    ASSERT_TRUE(snapshot) << error;
    const TankDefinition t34 = TankTemplates::Load(fs::path(ARMORFALL_TEST_ASSETS) / "tanks" / "T-34.json");
    const std::vector<std::uint8_t> rgba = app::TankIcons::Draw(*snapshot, t34, &error);
    ASSERT_EQ(rgba.size(), static_cast<size_t>(app::TankIcons::Width * app::TankIcons::Height * 4)) << error;
    int x0 = app::TankIcons::Width, x1 = -1, y0 = app::TankIcons::Height, y1 = -1;
    for (int y = 0; y < app::TankIcons::Height; ++y)
        for (int x = 0; x < app::TankIcons::Width; ++x)
            if (rgba[(static_cast<size_t>(y) * app::TankIcons::Width + x) * 4 + 3] > 128) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GT(x1, x0);
    EXPECT_GT(x1 - x0, 2 * (y1 - y0)) << "a tank from the side is long and low";
    EXPECT_GT(x1 - x0, app::TankIcons::Width * 0.8f) << "fitted to the picture";
    EXPECT_EQ(rgba[3], 0) << "nothing in the corner";
    EXPECT_NEAR((x0 + x1) / 2.0f, app::TankIcons::Width / 2.0f, 4);
}

} // namespace
