#pragma once
#include "appearance/CBackView.h"

// A background view without falling icons.
class CNoSnowBackView : public CBackView {
    Q_OBJECT
public:
    using CBackView::CBackView;
    bool isShowAnimation() const override;
};
