#pragma once
#include "foundation/shell/CBaseViewControllerForGroupTableView.h"

#include <QList>
#include <QStringList>

class QAbstractButton;

// The file manager's settings: the text suffix list, the hidden suffix list
// and a switch that makes the tree re-read a folder each time it opens.
class CFileSetController : public CBaseViewControllerForGroupTableView {
    Q_OBJECT
public:
    static CFileSetController* createFileSetController();
    explicit CFileSetController(const QString& nibName = QStringLiteral("CFileSetController"), QObject* parent = nullptr);

    void initData();
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    // The switch shows the stored setting.
    void changeOpenFoldType();
    // Stores the switch's state at once.
    void changeOpenFoldSwich(QAbstractButton* sender);

    int numberOfSectionsInTableView(platform::TableView*) override { return 3; }
    int numberOfRowsInSection(platform::TableView*, int) override { return 1; }
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }
    int editingStyleForRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return 0; }

    const QList<QStringList>& m_TableValues() const { return m_Values; }
    QAbstractButton* m_OpenFoldSwitch() const { return m_Switch; }

private:
    void placeSwitch();

    QList<QStringList> m_Values;
    QAbstractButton* m_Switch = nullptr;
};
