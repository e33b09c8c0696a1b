#pragma once
#include <QRect>

// A screen that shows the execute panel: the frame, in its view, the panel
// is to take.
class CUseTextPopViewDelegate {
public:
    virtual ~CUseTextPopViewDelegate() = default;
    virtual QRect getShowViewFrame() = 0;
};
