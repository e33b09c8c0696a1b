#pragma once
#include "foundation/shell/CBaseViewControllerForTableViewSearch.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include <memory>

class COneColorData;
class CTableJumpButtons;
namespace platform {
class BarButtonItem;
class Button;
class Label;
}

// The opener of the used-theme page, told after a theme was applied.
class CUsedThemeControllerDelegate {
public:
    virtual ~CUsedThemeControllerDelegate() = default;
    virtual void refreshTheInterface() = 0;
};

// The themes applied from the shared list, newest first: a tap applies one
// again; in editing mode rows are chosen and deleted.
class CUsedThemeController : public CBaseViewControllerForTableViewSearch {
    Q_OBJECT
public:
    // The opener outlives the page.
    static CUsedThemeController* createUsedThemeController(CUsedThemeControllerDelegate* delegate);
    explicit CUsedThemeController(const QString& nibName = QStringLiteral("CUsedThemeController"),
                                  QObject* parent = nullptr);

    const QList<std::shared_ptr<COneColorData>>& m_TableValues() const { return m_Rows; }
    const QStringList& m_SelectValues() const { return m_Selected; }
    QWidget* m_TableBottomView() const { return m_EditBar; }
    platform::Button* m_SelectAllButton() const { return m_SelectAll; }
    platform::Button* m_InvertSelecting() const { return m_Invert; }
    platform::Button* m_DeleteAllSelectButton() const { return m_Delete; }
    platform::BarButtonItem* m_EditItem() const { return m_EditBarItem; }
    bool isEditing() const { return m_Editing; }
    CUsedThemeControllerDelegate* m_Delegate = nullptr;
    // The floating buttons to the first and the last row.
    CTableJumpButtons* jumpButtons() const { return m_JumpButtons; }
    // What the page says while no theme has been used.
    platform::Label* m_EmptyLabel() const { return m_Empty; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    void setEditing(bool editing);
    void selectAll();
    void invertSelect();
    void deleteSelected();
    void changeTextColor();

private:
    void buildRows();
    void refreshEditBar();
    void layoutEditBar();
    void refreshEmpty();

    QList<std::shared_ptr<COneColorData>> m_Rows;
    QStringList m_Selected;
    QHash<QString, QImage> m_Previews;
    QWidget* m_EditBar = nullptr;
    CTableJumpButtons* m_JumpButtons = nullptr;
    platform::Label* m_Empty = nullptr;
    platform::Button* m_SelectAll = nullptr;
    platform::Button* m_Invert = nullptr;
    platform::Button* m_Delete = nullptr;
    platform::BarButtonItem* m_EditBarItem = nullptr;
    bool m_Editing = false;
};
