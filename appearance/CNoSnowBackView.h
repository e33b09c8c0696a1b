#pragma once
#include "appearance/CBackView.h"

// A background view without falling icons.
class CNoSnowBackView : public CBackView {
    Q_OBJECT
public:
    explicit CNoSnowBackView(QWidget* parent = nullptr);
};
