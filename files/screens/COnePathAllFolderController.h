#pragma once
#include "files/screens/CFolderData.h"
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "foundation/ui/DoThingsResult.h"

#include <QList>
#include <QPair>

class CThreadForDoThings;

class COnePathAllFolderControllerDelegate {
public:
    virtual ~COnePathAllFolderControllerDelegate() = default;
    // The absolute path of the folder the user picked.
    virtual void chooseOnePath(const QString& fullPath) = 0;
};

// The folder chooser: the storage roots and folders indented by depth, listed
// on the worker job "getAllFolder"; a tap hands the folder to the delegate
// and closes the page.
class COnePathAllFolderController : public CBaseViewControllerForTableView, public CThreadForDoThingsDelegate {
    Q_OBJECT
public:
    // The storage roots as (display text, path), in the order they are listed.
    static QList<QPair<QString, QString>> rootFolders();
    // Appends every folder below `path` in pre-order (each folder followed by
    // its sub-tree), starting at `depth`. Links are not followed. Stops when
    // the job (may be null) has been stopped.
    static void addTheFoldersByPath(const QString& path, QList<CFolderData>& result, qint32 depth,
                                    const CThreadForDoThings* thread);
    // The rows around a start folder: the other roots without sub-folders,
    // then the start folder and its sub-tree; only the roots for a null folder.
    static QList<CFolderData> listAroundFolder(const QString& startFolder, const CThreadForDoThings* thread);
    // Every root followed by its sub-tree.
    static QList<CFolderData> listAllFolders(const CThreadForDoThings* thread);

    // Listing around a start folder (null: the roots only).
    static COnePathAllFolderController* createOnePathAllFolderController(const QString& startFolder,
                                                                         COnePathAllFolderControllerDelegate* delegate);
    // Listing every root with its folders.
    static COnePathAllFolderController* createOnePathAllFolderController(COnePathAllFolderControllerDelegate* delegate);

    explicit COnePathAllFolderController(const QString& nibName = QStringLiteral("COnePathAllFolderController"),
                                         QObject* parent = nullptr);
    ~COnePathAllFolderController() override;

    void doLoadFileData(const QString& startFolder);
    void doLoadAllFolders();

    void viewDidLoad() override;
    void gotoBackDoSomething() override;
    // The row's record; null past the end.
    const CFolderData* getOneFolderNode(const platform::IndexPath& indexPath) const;

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    int editingStyleForRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return 0; }
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }

    void finishDoThings(const DoThingsResult& result) override;

    const QList<CFolderData>& m_AllFolderNodes() const { return m_Nodes; }
    COnePathAllFolderControllerDelegate* m_Delegate() const { return m_DelegatePtr; }
    void setM_Delegate(COnePathAllFolderControllerDelegate* delegate) { m_DelegatePtr = delegate; }

private:
    QList<CFolderData> m_Nodes;
    COnePathAllFolderControllerDelegate* m_DelegatePtr = nullptr;
};
