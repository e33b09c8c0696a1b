#include "foundation/CBaseViewControllerForAdShow.h"
