#pragma once
#include "appearance/CPopupPanelRightView.h"
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "foundation/ui/CNotifyDelegate.h"

#include <QPointer>
#include <QStringList>

namespace platform {
class AlertController;
class BarButtonItem;
}

// A settings page that edits a list of words: add, delete, reorder and go
// back to the built-in list through its "▼" menu. Subclasses say where the
// list comes from and how it is saved (doSave, reloadDataAndTable,
// reSetToDefault).
class CSetKeyWordBaseController : public CBaseViewControllerForTableView,
                                  public CPopupPanelViewDelegate,
                                  public CNotifyDelegate {
    Q_OBJECT
public:
    // The open question.
    enum NotifyType { NotifyNone = 0, NotifyAdd = 1, NotifyReset = 2 };

    explicit CSetKeyWordBaseController(const QString& nibName = QStringLiteral("CSetKeyWordBaseController"),
                                       QObject* parent = nullptr);
    ~CSetKeyWordBaseController() override;

    // The list becomes a copy of the words (empty for none).
    void initKeyWordsArray(const QStringList& words);

    CPopupPanelRightView* getPopMenuRightView();
    void closePopMenuRightView();
    // The menu's item keys for the table's state.
    virtual QStringList menuKeys() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The rows' delete marks and grips run down the right end: the floating
    // button rests in a band of its own under the list.
    void viewWillLayoutSubviews() override;

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    int editingStyleForRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return 1; }
    void commitEditingStyle(platform::TableView* tableView, int editingStyle, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    // In the editing mode a row's delete button deletes it.
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView* tableView,
                                                  const platform::IndexPath& indexPath) override;
    void moveRowAtIndexPath(const platform::IndexPath& from, const platform::IndexPath& to);
    // In the editing mode a row dragged with the mouse takes its new place.
    bool canMoveRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void moveRowAtIndexPath(platform::TableView*, const platform::IndexPath& from,
                            const platform::IndexPath& to) override
    {
        moveRowAtIndexPath(from, to);
    }
    // In the editing mode Alt+Up and Alt+Down move the selected row.
    QList<platform::KeyCommand> keyCommands() override;
    void moveSelectedRow(int step);

    // Hooks. withBroadcast: also tell the screens that the list changed.
    virtual void doSave(bool withBroadcast) {}
    virtual void reloadDataAndTable() {}
    // The word a typed text adds (the text itself; empty: nothing).
    virtual QString wordForTypedText(const QString& typed) const { return typed; }
    // Deletes the document-folder file of that name if it exists, then reloads.
    void deleteFileAndFlush(const QString& name);
    // Ends the editing mode without its save; subclasses add the rest.
    virtual void reSetToDefault();

    bool isEditing() const { return m_Editing; }
    void setEditing(bool editing, bool animated);
    // The word of the alert's first text field; an empty one adds nothing.
    void addTextAndSave(platform::AlertController* alert);
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void closePopupPanelView() override;
    void buttonClickIndex(int index, platform::Button* button) override;
    void startOperation();

    platform::BarButtonItem* m_OperationButtonItem() const { return m_OperationItem; }
    const QStringList& m_KeyWordsArray() const { return m_Words; }
    int m_NotifyType() const { return m_Notify; }
    CPopupPanelRightView* m_PopupPanelRightView() const { return m_Menu; }

protected:
    QStringList m_Words;

private:
    platform::BarButtonItem* m_OperationItem = nullptr;
    QPointer<CPopupPanelRightView> m_Menu;
    int m_Notify = NotifyNone;
    bool m_Editing = false;
};
