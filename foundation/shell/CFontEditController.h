#pragma once
#include "foundation/shell/CBaseViewController.h"

#include <QPointer>
#include <QStringList>

class CFontEditControllerDelegate;
class QScrollArea;
namespace platform {
class BarButtonItem;
class Button;
class PickerView;
}

// The font page: a column of font families (the system font first, shown
// as "normal") and a column of sizes from 14 to the delegate's largest;
// confirming hands the chosen pair to the delegate. For a code font the
// fixed-pitch families come before the others.
class CFontEditController : public CBaseViewController {
    Q_OBJECT
public:
    static constexpr int kSmallestSize = 14;
    static constexpr int kRowHeight = 45;

    static CFontEditController* createFontEditController(CFontEditControllerDelegate* delegate);
    explicit CFontEditController(const QString& nibName = QStringLiteral("CFontEditController"),
                                 QObject* parent = nullptr);

    // The families the page offers: the system font, then the desktop's
    // families in its order (fixed-pitch ones first when asked).
    static QStringList fontTypes(bool fixedPitchFirst);

    void setDelegate(CFontEditControllerDelegate* delegate);
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The sizes offered (none without a delegate).
    int numberOfSizeRows() const;
    void sureChangeFont();
    void cancelChoose();

    platform::PickerView* m_PickView() const { return m_FontPicker; }
    platform::PickerView* m_SizePickView() const { return m_SizePicker; }
    platform::Button* m_SureButton() const { return m_Sure; }
    platform::Button* m_CancelButton() const { return m_Cancel; }
    platform::BarButtonItem* m_SurButtonItem() const { return m_SureItem; }
    QScrollArea* m_ScrollView() const { return m_Scroll; }
    const QStringList& m_FontTypes() const { return m_Fonts; }

private:
    CFontEditControllerDelegate* delegate() const;

    CFontEditControllerDelegate* m_Delegate = nullptr;
    QPointer<QObject> m_DelegateGuard;
    bool m_DelegateIsObject = false;
    int m_EndSize = 0;
    QStringList m_Fonts;
    platform::PickerView* m_FontPicker = nullptr;
    platform::PickerView* m_SizePicker = nullptr;
    platform::Button* m_Sure = nullptr;
    platform::Button* m_Cancel = nullptr;
    platform::BarButtonItem* m_SureItem = nullptr;
    QScrollArea* m_Scroll = nullptr;
    QWidget* m_Panel = nullptr;
};
