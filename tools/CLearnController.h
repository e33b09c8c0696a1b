#pragma once
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CPopupPanelViewDelegate.h"
#include "foundation/shell/CBaseMainControllerForGroupTableView.h"
#include "foundation/shell/CNavigationController.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace platform {
class BarButtonItem;
}

// The learning tab, the left pane of the IDE screen: the built-in lessons
// and tutorials, the user's own folders (three of them behind the app
// lock), the code template, the interpreter's standard library, a few web
// pages and a menu of extra tools.
class CLearnController : public CBaseMainControllerForGroupTableView, public CPopupPanelViewDelegate {
    Q_OBJECT
public:
    // The folder that waits behind the app lock.
    enum NeedControllersType { NeedNone = 0, NeedCopyLearn = 1, NeedMyCode = 2, NeedOther = 3 };

    // Makes the page, registers it and returns it inside its own navigation
    // stack with a hidden bar.
    static CNavigationController* createLearnController();
    explicit CLearnController(const QString& nibName = {}, QObject* parent = nullptr);
    ~CLearnController() override;

    // The text keys of the rows, one section each, in table order; the
    // iCloud row only where this computer has an iCloud folder.
    static QStringList rowKeys();
    // The rows' texts in the language of the moment.
    void initData();
    const QList<QStringList>& m_TableValues() const { return m_Values; }
    int m_CallBackForShowNeedControllersType() const { return m_PendingFolder; }

    // The tools menu, made on first call and kept until it closes.
    CPopupPanelRightView* getPopMenuRightView();
    void closePopMenuRightView();
    CPopupPanelRightView* m_PopupPanelRightView() const { return m_Menu.data(); }
    platform::BarButtonItem* m_OperationButtonItem() const { return m_OperationItem; }

    void changeLanguage() override;
    void changeTextColor() override;
    void loadView() override;
    void viewDidLoad() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                   double duration) override;

    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }

    // Opens the folder that waited behind the lock; nothing for no folder.
    void showNeedControllers();
    QString getAutoSaveScriptFileName() const { return QStringLiteral("copyScript.txt"); }
    // Performs a row.
    void didClickOneCellDoForFile(const platform::IndexPath& indexPath);
    // The lock screen's key: the pending folder opens when it is right.
    void finishOneKey(const QString& key, DrawPatternLockViewController* controller) override;

    void closePopupPanelView() override;
    void buttonClickIndex(int index, platform::Button* button) override;
    // Shows the tools menu over the page.
    void startOperation();

    // The fixed web pages of the rows "jptj", "aicodes" and "helpword".
    static QString webRowUrl(const QString& key);

private:
    void setTitleAndBar();
    void openGuardedFolder(int folder);
    void pushBrowser(const QString& fullPath, bool isEdit, bool isEditText);

    QList<QStringList> m_Values;
    QPointer<CPopupPanelRightView> m_Menu;
    platform::BarButtonItem* m_OperationItem = nullptr;
    int m_PendingFolder = NeedNone;
};
