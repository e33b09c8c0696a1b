#pragma once
#include "appearance/UATitledModalPanel.h"
#include "editor/text/KOKeyboardRawConDelegate.h"

class CLineNumTextViewForShowText;

// The execute panel: a titled modal panel holding the run's text view.
class UAExampleModalPanel : public UATitledModalPanel, public KOKeyboardRawConDelegate {
    Q_OBJECT
public:
    static UAExampleModalPanel* createExampleModalPanel(const QRect& frame, const QString& title,
                                                       UAModalPanelDelegate* andDelegate, QWidget* parent = nullptr);
    UAExampleModalPanel(const QRect& frame, const QString& title, UAModalPanelDelegate* andDelegate,
                        QWidget* parent = nullptr);

    // The panel's text view (made with the panel).
    CLineNumTextViewForShowText* m_View() const { return m_TextView; }
    void layoutSubviews() override;
    // Code-key row hooks: the panel keeps no history.
    bool changeToKOKeyboardLastValue() override { return true; }
    bool changeToKOKeyboardNextValue() override { return true; }
    std::optional<int> koKeyBoardType() const override { return 2; }
    std::optional<bool> isInseartChar() const override;

private:
    CLineNumTextViewForShowText* const m_TextView;
};
