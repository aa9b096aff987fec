#pragma once
// The game's holder of its one local notification record, through which the menu schedules the
// reminder to come back and play. It survives scene loads; the first one made stays and a later
// copy (one that comes with a newly loaded menu) removes itself. Sending goes to the run's
// local-notifications service, which keeps the schedule and shows the reminder when it is due;
// a run without that service sends nothing.
#include <string>

#include "game/data/VexUtilsSingleton.h"
#include "platform/notifications/LocalNotification.h"

class Vex_Notifications : public Vex::Utils::SingletonPersistant<Vex_Notifications> {
public:
    // The record the menu fills (its other settings would come from the scene).
    af::LocalNotification notification;

    // The run's holder, or null.
    static Vex_Notifications* instance(const af::Engine& engine) { return Instance(engine); }

    // Writes the three values into the record and sends it.
    void SendNotification(const std::string& title, const std::string& message, int delay);
    // Sends the record unchanged.
    void SendNotification();

    // Builds the holder's object; returns the run's holder (this one, or the one already there).
    static Vex_Notifications* Create(af::Engine& engine);
};
