#pragma once
// The special shells' stock, made plain in a window: with none left the AP button is disabled
// (greyed, and the 2 key taps nothing), the gun goes back to the standard shell as soon as the
// last special one has left the barrel, and asking for it anyway, or pulling the trigger on it,
// puts a line on the message bar saying why and clicks like a gun that will not fire.
//
// A component of the battle scene's window dressing; it works through the HUD's own buttons, as
// a player's taps would, so the battle's rules are those of every other shot.
#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace af {
class AudioSource;
class InputSystem;
}

namespace app {

class ShellStock : public af::Component {
public:
    explicit ShellStock(const af::InputSystem* input) : input(input) {}

    static constexpr const char* NoneLeft = "No AP shells left: buy them in the garage";
    static constexpr const char* BackToStandard = "AP shells used up: loading STD";

    // Times the player was told (for tests).
    int Notices() const { return notices; }

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void Tell(const char* line);

    const af::InputSystem* input = nullptr;
    af::Handle<af::AudioSource> speaker;
    af::AudioClipPtr click;
    int notices = 0;
};

} // namespace app
