#pragma once
#include "foundation/CBaseMainController.h"

class CPlaceholderView;

// A main screen whose content comes in a later version: its title in the
// bar and a quiet note in the middle.
class CPlaceholderMainController : public CBaseMainController {
    Q_OBJECT
public:
    CPlaceholderMainController(const QString& nibName, const QString& titleKey, const QString& iconName,
                               QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void changeTextColor() override;
    void changeLanguage() override;

private:
    QString m_TitleKey;
    QString m_IconName;
    CPlaceholderView* m_Placeholder = nullptr;
};
