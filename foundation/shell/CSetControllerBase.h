#pragma once
#include "foundation/shell/CBaseMainControllerForGroupTableView.h"
#include "foundation/ui/CNotifyDelegate.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

namespace platform {
class BarButtonItem;
class Switch;
}

// The settings tab: switches of the editor and the look, and entries that
// open the other settings pages and tools; "reSet" puts the look and
// behaviour back to their defaults; the bar's lock item turns auto-rotation
// on and off.
class CSetControllerBase : public CBaseMainControllerForGroupTableView, public CNotifyDelegate {
    Q_OBJECT
public:
    explicit CSetControllerBase(const QString& nibName = {}, QObject* parent = nullptr);

    // The row titles by section, in the language of the moment.
    void initData();
    // The text keys of the rows by section, and of the section headers
    // (empty: no header).
    static const QList<QStringList>& rowKeys();
    static const QStringList& headerKeys();
    // The key of a row; empty outside the table.
    static QString rowKey(const platform::IndexPath& indexPath);
    // The place of a row key; invalid (-1, -1) for an unknown key.
    static platform::IndexPath indexPathForKey(const QString& key);

    void changeLanguage() override;
    void changeTextColor() override;
    // Each sets its switch from the settings record.
    void changeIsNeedAutoComplete();
    void changeIsNeedSignAutoComplete();
    void changeIsNeedHelp() override;
    void changeIsNeedKOKeyBoard();
    void changeIsNeedTopButton();
    void changeIsNeedRandomColor();
    void setIsUseGestureToChangeInterface();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void changeSetLockButtonImage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForFooterInSection(platform::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }

    // The password row: with a password set, the current pattern first.
    void openPasswordSetController();
    // The lock over the password row hands its key here: the password page
    // opens once the current pattern is right.
    void finishOneKey(const QString& key, DrawPatternLockViewController* controller) override;
    QString getPassword() const;
    void changeBackImageResult();

    // The switch actions: store the switch's state, then tell the screens.
    void changeIsNeedAutoCompleteSwich(platform::Switch* sender);
    void changeIsNeedSignAutoCompleteSwich(platform::Switch* sender);
    void changeIsNeedHelpSwich(platform::Switch* sender);
    void changeIsNeedKOKeyboardSwich(platform::Switch* sender);
    void changeIsNeedTopButtonSwitch(platform::Switch* sender);
    void changeIsNeedRandomColorSwitch(platform::Switch* sender);
    void changeIsUseGestureToChangeInterface(platform::Switch* sender);

    // The saved tab order and the saved copy of the default background.
    void removeAllSaveFiles();
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
    // Asks before putting the defaults back.
    void allSetChangeToNormal();
    void changeSetLockButton();

    // The address of the help videos.
    static QString vedioHelpUrl();

    platform::BarButtonItem* m_AllSetChangeToNormal() const { return m_ResetItem; }
    platform::BarButtonItem* m_SetLockButtonItem() const { return m_LockItem; }
    platform::Switch* m_IsNeedAutoComplete() const { return m_AutoComplete; }
    platform::Switch* m_IsNeedKOKeyBoard() const { return m_KOKeyBoard; }
    platform::Switch* m_IsNeedSignAutoComplete() const { return m_SignAutoComplete; }
    platform::Switch* m_IsOpenHelp() const { return m_Help; }
    platform::Switch* m_IsUseGestureToChangeInterface() const { return m_Gesture; }
    platform::Switch* m_IsNeedTopButton() const { return m_TopButton; }
    platform::Switch* m_RandomColorSwitch() const { return m_RandomColor; }
    const QList<QStringList>& m_TableValues() const { return m_Values; }
    // The switch of a switch row; null for the other rows.
    platform::Switch* switchForKey(const QString& key) const;

private:
    platform::Switch* makeSwitch(const char* name, void (CSetControllerBase::*action)(platform::Switch*));
    void placeSwitches();
    // Places them once the list has taken in its new size (the list lays
    // its rows out after its watchers hear of the size).
    void placeSwitchesSoon();
    void changeResetItem();
    void openRow(const QString& key);

    QList<QStringList> m_Values;
    platform::BarButtonItem* m_ResetItem = nullptr;
    platform::BarButtonItem* m_LockItem = nullptr;
    platform::Switch* m_AutoComplete = nullptr;
    platform::Switch* m_KOKeyBoard = nullptr;
    platform::Switch* m_SignAutoComplete = nullptr;
    platform::Switch* m_Help = nullptr;
    platform::Switch* m_Gesture = nullptr;
    platform::Switch* m_TopButton = nullptr;
    platform::Switch* m_RandomColor = nullptr;
    // The list's rows, which the switches lie over; gone with the list.
    QPointer<QWidget> m_SwitchRows;
    bool m_PlacingSoon = false;
};
