#pragma once

// The torch beside the back camera: whether there is one, its state, and
// switching it. Without a camera or a torch every answer is false.
class CLightOperation {
public:
    static bool checkHaveLight();
    static bool isLightOn();
    // True when the torch is (already) on; false without a torch or when
    // the camera refused.
    static bool openLight();
    // True when the torch is (already) off; false without a torch or when
    // the camera refused.
    static bool closeLight();
};
