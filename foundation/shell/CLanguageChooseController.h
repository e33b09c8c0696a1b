/*
 * Declares a page controller that keeps its widgets in raw pointers, all null at first, and hands
 * them out through read-only accessors.
 */
#pragma once
#include "foundation/shell/CBaseViewController.h"

#include <QStringList>

class QScrollArea;
namespace platform {
class BarButtonItem;
class Button;
class PickerView;
}

// The language page: a picker of the two languages, applied with Sure.
class CLanguageChooseController : public CBaseViewController {
    Q_OBJECT
public:
    static CLanguageChooseController* createLanguageChooseController();
    explicit CLanguageChooseController(const QString& nibName = QStringLiteral("CLanguageChooseController"),
                                       QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void sureChangeLanguage();
    void cancelChoose();

    // Null for as long as no picker has been assigned, so a caller that may run before the view is
    // loaded must test it; the same holds for the other widget accessors.
    platform::PickerView* m_PickView() const { return m_Picker; }
    platform::Button* m_SureButton() const { return m_Sure; }
    platform::Button* m_CancelButton() const { return m_Cancel; }
    platform::BarButtonItem* m_SurButtonItem() const { return m_SureItem; }
    QScrollArea* m_ScrollView() const { return m_Scroll; }
    // Returned by value: changing the result leaves the page's own list as it was.
    QStringList m_Languages() const { return m_LanguageNames; }

private:
    platform::PickerView* m_Picker = nullptr;
    platform::Button* m_Sure = nullptr;
    platform::Button* m_Cancel = nullptr;
    platform::BarButtonItem* m_SureItem = nullptr;
    QScrollArea* m_Scroll = nullptr;
    // Has no accessor, unlike the other widgets here.
    QWidget* m_Panel = nullptr;
    QStringList m_LanguageNames;
};
