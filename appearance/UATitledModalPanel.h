#pragma once
#include "appearance/UAModalPanel.h"

class CNoiseGradientView;
namespace platform {
class Label;
}

// A modal panel with a title bar across the top of its frame and a centred
// header label in it.
class UATitledModalPanel : public UAModalPanel {
    Q_OBJECT
public:
    explicit UATitledModalPanel(const QRect& frame, QWidget* parent = nullptr);

    double titleBarHeight() const { return m_TitleBarHeight; }
    void setTitleBarHeight(double height) { m_TitleBarHeight = height; }
    CNoiseGradientView* titleBar() const { return m_TitleBar; }
    platform::Label* headerLabel() const { return m_HeaderLabel; }

    // In the rounded rectangle's coordinates.
    QRectF titleBarFrame();
    QRectF contentViewFrame() const override;
    void layoutSubviews() override;

    void showAnimationStarting() override;
    void showAnimationFinished() override;

private:
    double m_TitleBarHeight = 35;
    CNoiseGradientView* m_TitleBar = nullptr;
    platform::Label* m_HeaderLabel = nullptr;
};
