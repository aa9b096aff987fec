#pragma once
// One local notification: what it says and how long after it is sent the device shows it.
#include <string>

namespace af {

struct LocalNotification {
    std::string title;
    std::string message;
    int delay = 0;  // whole seconds from the send; below 0 counts as 0
};

} // namespace af
