#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QStringList>

namespace platform {
class Label;
class Switch;
}

// The effect-icon page: the pictures of the shared "effectico" folder (the
// user's copies and the app's), the one the falling-icons background uses
// checked, and a switch for that animation. A tap stores the picture and
// turns the animation on.
class CChooseEffectIconController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    static CChooseEffectIconController* createChooseEffectIconController();
    explicit CChooseEffectIconController(const QString& nibName = QStringLiteral("CChooseEffectIconController"),
                                         QObject* parent = nullptr);

    // The sub-paths ("effectico/<name>.png") of every ".png" or ".PNG" of
    // the folder, the user's folder and the app's merged, sorted by name;
    // a picture kept only at double density is named without its "@2x".
    static QStringList effectIconPaths();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void backAnimationValueChange(bool on);

    platform::Switch* m_BackAnimationSwitch() const { return m_Switch; }
    QStringList m_TableValues() const { return m_Values; }
    // The row of the current picture, or -1.
    int m_SelectRow() const { return m_Selected; }

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

private:
    void initData();
    void turnAnimationOn();

    QWidget* m_Header = nullptr;
    platform::Label* m_SwitchLabel = nullptr;
    platform::Switch* m_Switch = nullptr;
    QStringList m_Values;
    int m_Selected = -1;
    bool m_ScrolledOnce = false;
};
