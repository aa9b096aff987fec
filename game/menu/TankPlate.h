#pragma once
// A plate with the selected tank's name and picture, written each time it is shown (the upgrade
// screen's header, the preparation screen's name plate).
#include "platform/engine/Component.h"

namespace af {
class ImageView;
class Label;
}

class TankPlate : public af::Component {
public:
    af::Label* nameLabel = nullptr;
    af::ImageView* picture = nullptr;

protected:
    void OnEnable() override;
};
