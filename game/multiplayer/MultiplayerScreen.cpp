/*
 * Shows the state of the connection and the room on the waiting screen. OnFrame polls the service
 * for the connection and relay lines, while UpdateLabels must be called from outside when the team
 * counts change.
 */
#include "game/multiplayer/MultiplayerScreen.h"

#include "game/multiplayer/MultiplayerService.h"
#include "game/multiplayer/RoomProperty.h"
#include "platform/engine/Engine.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"

void MultiplayerScreen::OnFirstFrame() {
    if (!backButton) return;
    af::Handle<MultiplayerScreen> self(this);
    backButton->onClick.Add([self] {
        if (MultiplayerScreen* screen = self.Get()) screen->Back();
    });
}

// Half the room's places belong to each side, so 16 places and 3 players read 3/8. Without a room
// the labels keep their last text.
void MultiplayerScreen::UpdateLabels() {
    const MultiplayerService* service = GetEngine().Service<MultiplayerService>();
    const af::net::RoomState* room = service ? service->Client().CurrentRoom() : nullptr;
    if (!room) return;
    const std::string half = std::to_string(room->maxPlayers / 2);
    if (teamAlliesAmount)
        teamAlliesAmount->SetText("Team 1: " + std::to_string(room->customProperties.GetInt(RoomProperty::AlliesAmount)) + "/" + half);
    if (teamGermanyAmount)
        teamGermanyAmount->SetText("Team 2: " + std::to_string(room->customProperties.GetInt(RoomProperty::EnemiesAmount)) + "/" + half);
}

void MultiplayerScreen::OnFrame() {
    const MultiplayerService* service = GetEngine().Service<MultiplayerService>();
    if (!service) return;
    const af::net::Client& client = service->Client();
    // A relay that cannot be reached says so, instead of a "Connecting..." that never ends.
    if (!service->ConnectionProblem().empty()) {
        if (connectionStateInfo) connectionStateInfo->SetText("Not connected");
        if (relayInfo) relayInfo->SetText(service->ConnectionProblem() + "\nBack returns to the menu.");
        return;
    }
    // While disconnected with no problem reported, the previous text stays. A note from the
    // service about hosting takes precedence over the relay's address.
    if (client.Connection() != af::net::ConnectionState::Disconnected && connectionStateInfo)
        connectionStateInfo->SetText(std::string("Connecting...\n") + client.DetailedStateName());
    if (relayInfo)
        relayInfo->SetText(service->HostNote().empty() ? "Relay " + service->RelayText() : service->HostNote());
}

// Disconnecting comes before the scene change, and a missing service does not stop the way back.
void MultiplayerScreen::Back() {
    if (MultiplayerService* service = GetEngine().Service<MultiplayerService>()) service->Client().Disconnect();
    if (!GetEngine().LoadScene("Menu")) GetEngine().Quit();
}
