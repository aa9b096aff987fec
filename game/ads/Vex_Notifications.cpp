/*
 * Fills and sends one shared notification record; a send with values overwrites the previous
 * title, message and delay, which a plain send then reuses.
 */
#include "Vex_Notifications.h"

#include "platform/engine/Log.h"
#include "platform/notifications/Notifications.h"

void Vex_Notifications::SendNotification(const std::string& title, const std::string& message, int delay) {
    notification.title = title;
    notification.message = message;
    notification.delay = delay;
    SendNotification();
}

void Vex_Notifications::SendNotification() {
    af::Notifications* service = GetEngine().Service<af::Notifications>();
    if (!service) {
        af::Log::Warning("notifications: this run has no local notifications; the reminder is not scheduled");
        return;
    }
    service->Send(notification);
}

Vex_Notifications* Vex_Notifications::Create(af::Engine& engine) {
    auto* holder = engine.CreateObject("Vex_Notifications")->AddComponent<Vex_Notifications>();
    // The new object comes back destroyed when an earlier holder exists, so that one is returned.
    if (holder->GetObject().IsDestroyed()) return Instance(engine);
    return holder;
}
