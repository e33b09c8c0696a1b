#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"

#include <QColor>
#include <QPointer>

class CSliderOnView;
class QLineEdit;
class QScrollArea;
class RSBrightnessSlider;
namespace platform {
class BarButtonItem;
class ColorWheel;
class Label;
}

// The colour chooser: a colour wheel with a brightness slider and fields
// for red, green and blue (0 to 255). The bar's sure item hands the colour
// to the delegate and closes; going back sends nothing.
class CChooseColorController : public CBaseViewController {
    Q_OBJECT
public:
    static CChooseColorController* createChooseColorController(CChooseColorControllerDelegate* delegate,
                                                               const QColor& startColor);
    explicit CChooseColorController(const QString& nibName = QStringLiteral("CChooseColorController"),
                                    QObject* parent = nullptr);

    // A field's text as shown: empty or below 0 gives "0", above 255 gives
    // "255", else its leading integer.
    static QString normalizedChannelText(const QString& text);
    // Per channel: c + 120 when c <= 135, else c - 135.
    static QColor contrastColor(const QColor& color);

    void setChooseColorDelegate(CChooseColorControllerDelegate* delegate);
    void setStartColor(const QColor& color);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The wheel moved: the colour, swatch and fields follow it.
    void colorPickerDidChangeSelection();
    void colorPickerTouchEndChangeSelection() {}
    // A field changed: normalise it and take the colour from the fields.
    void textFieldTextChange(QLineEdit* field);
    void sureChoose();

    QColor m_SureColor() const { return m_Color; }
    platform::ColorWheel* m_ColorPicker() const { return m_Wheel; }
    RSBrightnessSlider* m_BrightnessSlider() const { return m_Slider; }
    platform::Label* m_RLabel() const { return m_Labels[0]; }
    platform::Label* m_GLabel() const { return m_Labels[1]; }
    platform::Label* m_BLabel() const { return m_Labels[2]; }
    QLineEdit* m_RTextField() const { return m_Fields[0]; }
    QLineEdit* m_GTextField() const { return m_Fields[1]; }
    QLineEdit* m_BTextField() const { return m_Fields[2]; }
    platform::BarButtonItem* m_SureBarButtonItem() const { return m_SureItem; }
    CSliderOnView* m_SliderOnView() const { return m_SliderBase; }
    QWidget* m_ColorView() const { return m_Swatch; }
    QScrollArea* m_ScrollView() const { return m_Scroll; }
    platform::Label* m_NoteSliderUse() const { return m_Note; }

private:
    void showColorInFields(const QColor& color);
    void takeColorFromFields();
    void showColor();

    QColor m_Color = Qt::white;
    CChooseColorControllerDelegate* m_Delegate = nullptr;
    QPointer<QObject> m_DelegateGuard;
    bool m_DelegateIsObject = false;
    platform::ColorWheel* m_Wheel = nullptr;
    RSBrightnessSlider* m_Slider = nullptr;
    CSliderOnView* m_SliderBase = nullptr;
    platform::Label* m_Labels[3] = {nullptr, nullptr, nullptr};
    QLineEdit* m_Fields[3] = {nullptr, nullptr, nullptr};
    platform::BarButtonItem* m_SureItem = nullptr;
    QWidget* m_Swatch = nullptr;
    QScrollArea* m_Scroll = nullptr;
    QWidget* m_Panel = nullptr;
    platform::Label* m_Note = nullptr;
    bool m_InFieldChange = false;
};
