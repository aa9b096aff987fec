#include "game/menu/MultiplayerSeam.h"

#include "game/menu/MenuWidgets.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Label.h"

MultiplayerScreenParts BuildMultiplayerScreen(af::Engine& engine, af::Object* parent) {
    using namespace menu::widgets;
    MultiplayerScreenParts parts;
    parts.screen = Fill(engine, parent, "multiPlayerScreen");
    parts.screen->SetActive(false);
    Paint(parts.screen, BarBackColor);
    parts.prepareTimer = Text(Fill(engine, parts.screen, "prepareTimer", {16, 16, 8, 8}),
                              "<b>Online battles are not available yet.</b>", 28, af::UiAlign::Center, AccentColor);
    parts.prepareTimer->bestFit = true;
    return parts;
}
