#pragma once
#include "platform/widgets/Button.h"

// A button that carries a key string (theKey / setTheKey): the text a key
// of the code-key row inserts.
class CUseButton : public platform::Button {
public:
    using platform::Button::Button;
};
