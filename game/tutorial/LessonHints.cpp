/*
 * Turns the tutorial's lesson number and flags, read each frame, into the scale of two button
 * groups, and ties the message backdrop's alpha to its text.
 */
#include "game/tutorial/LessonHints.h"

#include <cmath>

#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void LessonHints::OnFrame() {
    const TutorialManager* tutorial = TutorialManager::instance(GetEngine());
    bool wantsFire = false, wantsRepair = false;
    if (tutorial) {
        const int lesson = tutorial->Lesson();
        wantsFire = (lesson == 2 && !tutorial->shootToWall) || (lesson == 5 && !tutorial->destroyEnemy);
        wantsRepair = lesson == 4 && !tutorial->repair;
    }
    // Game time: the breathing stops with the game.
    phase = std::fmod(phase + GetEngine().time.deltaTime / PulseSeconds, 1.0f);
    // The pulse runs from 1 at phase 0 to 1.08 at phase 0.5 and back, so the wrap at 1 shows no
    // jump.
    const float pulse = 1 + PulseScale * (0.5f - 0.5f * std::cos(2 * af::Pi * phase));
    // A group not wanted gets scale 1, so it drops to normal size as soon as its flag is set.
    Scale(fire, wantsFire ? pulse : 1);
    Scale(repair, wantsRepair ? pulse : 1);

    if (af::ImageView* back = messageBack.Get())
        if (const af::Label* label = messageLabel.Get()) back->color.a = BackAlpha * label->color.a;
}

void LessonHints::Scale(const std::vector<af::Handle<af::Object>>& objects, float scale) {
    for (const af::Handle<af::Object>& o : objects)
        if (af::Object* object = o.Get()) object->localScale = {scale, scale, 1};
}
