#pragma once
#include "appearance/CExpandSectionView.h"
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "platform/core/PeerSession.h"

#include <QPointer>

class COnePeerDatas;
class QTabBar;
class QTimer;
namespace platform {
class Button;
}

// Every file sent to (segment 0) or received from (segment 1) each nearby
// device, with its state; while transfers run it refreshes every second.
class CPeerFileStateController : public CBaseViewControllerForTableView, public CExpandTableViewDelegate {
    Q_OBJECT
public:
    static CPeerFileStateController* createPeerFileStateController();
    static CPeerFileStateController* createPeerFileStateController(int initSegment);
    static CPeerFileStateController* createPeerFileStateControllerShowRecv();
    explicit CPeerFileStateController(int initSegment = 0, QObject* parent = nullptr);
    ~CPeerFileStateController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;

    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView* tableView,
                                                  const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }
    void sectionHeaderView_sectionOpened(CExpandSectionView* header, long section) override;
    void sectionHeaderView_sectionClosed(CExpandSectionView* header, long section) override;

    int segment() const { return m_Segment; }
    void showControlTapped(int segment);
    // "name [finished/all]" of a section.
    QString sectionTitle(int section);
    void changeSetEditing();
    bool isEditing() const { return m_Editing; }
    void selectAll();
    void invertSelect();
    // Forgets the selected records; the files stay on disk.
    void deleteAllSelect();
    int selectedCount();
    platform::Button* deleteButton() const { return m_DeleteAllSelectButton; }
    bool isTimerRunning() const;
    // Recomputes the devices, reloads and starts or stops the timer.
    void doReloadTable();
    // A tap on a record's icon: the open-in menu for its file, from the icon.
    void handleTapPress(const platform::IndexPath& indexPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<COnePeerDatas>* shownDatas();
    COnePeerDatas* peerDatas(int section);
    class COneFileObj* record(const platform::IndexPath& indexPath);
    void requestRefresh();
    void checkTimer();
    void isBarButtonEnable();
    void setEditing(bool editing);
    // The record's stored file, or empty after telling why it cannot open.
    QString openableFile(const class COneFileObj* obj);

    int m_Segment = 0;
    QTabBar* m_SegmentedControl = nullptr;
    QWidget* m_TableBottomView = nullptr;
    platform::Button* m_SelectAllButton = nullptr;
    platform::Button* m_InvertSelecting = nullptr;
    platform::Button* m_DeleteAllSelectButton = nullptr;
    QList<platform::PeerID> m_SortedKeys;
    bool m_IsSendToRefresh = false;
    bool m_Editing = false;
    QTimer* m_Timer = nullptr;
    platform::IndexPath m_PressedIcon{-1, -1};
    QWidget* m_MenuAnchor = nullptr;
    QPointer<QWidget> m_IconViewport;
};
