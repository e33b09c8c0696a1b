#pragma once
#include "foundation/shell/CBaseViewController.h"

// A page that may carry a banner; no behaviour of its own.
class CBaseViewControllerForAdShow : public CBaseViewController {
public:
    using CBaseViewController::CBaseViewController;
};
