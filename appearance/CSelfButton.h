#pragma once
#include "platform/widgets/Button.h"

// A button that styles itself as the skin's bordered text button.
class CSelfButton : public platform::Button {
    Q_OBJECT
public:
    explicit CSelfButton(QWidget* parent = nullptr);
};
