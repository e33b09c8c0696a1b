/*
 * Lets the user pick a folder from an indented list. A create function starts a job that walks the
 * folders into a flat list, parents before their subfolders, each entry with its depth.
 * finishDoThings stores that list in m_Nodes, from which the table draws one row per entry. A tap
 * passes the path to the delegate and goes back; gotoBackDoSomething closes the job by the key it
 * was started with, and the walk notices a stop through checkFunc.
 */
#include "files/screens/COnePathAllFolderController.h"

#include "appearance/CMyUseCellForIndentation.h"
#include "appearance/CReInterface.h"
#include "files/screens/COpenFile.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThings.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/core/Device.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kFolderJobKey = QLatin1String(CThreadForDoThingsManager::kGetAllFolder);

bool folderWalkStopped(const CThreadForDoThings* thread)
{
    // A null thread means a walk outside a job, which nothing can stop.
    return thread && !thread->checkFunc();
}
} // namespace

QList<QPair<QString, QString>> COnePathAllFolderController::rootFolders()
{
    auto text = [](const char* key) { return CLanguageManager::getGlobalValueByKey(QLatin1String(key)); };
    QList<QPair<QString, QString>> roots = {
        {text("myCode"), CFunction::getSaveGroupPath(QStringLiteral("script"))},
        {text("copyLearn"), CFunction::getSaveGroupPath(QStringLiteral("book"))},
        {text("other"), CFunction::getSaveOtherFilesPath()},
    };
    const QString cloud = CFunction::getIcloundPath();
    // Without this check an empty cloud path would still get a row, and choosing it would hand the
    // delegate an empty path.
    if (!cloud.isEmpty())
        roots.append({text("iCloudFile"), cloud});
    return roots;
}

// Appends the folders below path, but not path itself. With "a", "a/b" and "c" below it and depth
// 1, the rows are a 1, b 2, c 1. The rows hold no link to their parent, so this order and the
// depth alone show the tree. Siblings come in whatever order the file system lists them.
void COnePathAllFolderController::addTheFoldersByPath(const QString& path, QList<CFolderData>& result, qint32 depth,
                                                      const CThreadForDoThings* thread)
{
    // QDir takes an empty path for the current directory, which would then be listed by mistake.
    if (path.isEmpty())
        return;
    const QDir dir(path);
    // Hidden entries are listed too, as the file manager shows them.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::NoSort);
    for (const QString& name : names) {
        // Asked for each entry, so after a stop the outer levels of the recursion end as well.
        // What was found so far stays in result.
        if (folderWalkStopped(thread))
            return;
        const QString full = path + QLatin1Char('/') + name;
        const QFileInfo info(full);
        // A link may lead out of the document area or back into its own
        // folder: it is never a target.
        if (info.isSymLink() || !info.isDir())
            continue;
        result.append(CFolderData::createFolderData(name, depth, full));
        addTheFoldersByPath(full, result, depth + 1, thread);
    }
}

QList<CFolderData> COnePathAllFolderController::listAroundFolder(const QString& startFolder,
                                                                 const CThreadForDoThings* thread)
{
    const auto roots = rootFolders();
    // cleanPath turns "a/b/" into "a/b"; with the slash left on, fileName below would be empty and
    // the comparison with a root could miss.
    const QString start = startFolder.isEmpty() ? QString() : QDir::cleanPath(startFolder);
    QList<CFolderData> result;
    for (const auto& [text, path] : roots) {
        // A start folder that is itself a root is left out here because it follows last, together
        // with its subfolders; otherwise it would be listed twice.
        if (path != start)
            result.append(CFolderData::createFolderData(text, 0, path));
    }
    if (start.isEmpty())
        return result;
    // The directory name serves for an ordinary folder, while a root keeps its translated title.
    QString name = QFileInfo(start).fileName();
    for (const auto& [text, path] : roots) {
        if (path == start)
            name = text;
    }
    result.append(CFolderData::createFolderData(name, 0, start));
    addTheFoldersByPath(start, result, 1, thread);
    return result;
}

// A stop leaves the list incomplete; finishDoThings drops the result of a stopped job, so the
// table does not show it.
QList<CFolderData> COnePathAllFolderController::listAllFolders(const CThreadForDoThings* thread)
{
    QList<CFolderData> result;
    for (const auto& [text, path] : rootFolders()) {
        if (folderWalkStopped(thread))
            break;
        result.append(CFolderData::createFolderData(text, 0, path));
        addTheFoldersByPath(path, result, 1, thread);
    }
    return result;
}

COnePathAllFolderController::COnePathAllFolderController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
}

COnePathAllFolderController::~COnePathAllFolderController() = default;

COnePathAllFolderController*
COnePathAllFolderController::createOnePathAllFolderController(const QString& startFolder,
                                                              COnePathAllFolderControllerDelegate* delegate)
{
    auto* page = new COnePathAllFolderController(CFunction::changeNibName(QStringLiteral("COnePathAllFolderController")));
    page->doLoadFileData(startFolder);
    page->setM_Delegate(delegate);
    return page;
}

COnePathAllFolderController*
COnePathAllFolderController::createOnePathAllFolderController(COnePathAllFolderControllerDelegate* delegate)
{
    auto* page = new COnePathAllFolderController(CFunction::changeNibName(QStringLiteral("COnePathAllFolderController")));
    page->doLoadAllFolders();
    page->setM_Delegate(delegate);
    return page;
}

void COnePathAllFolderController::doLoadFileData(const QString& startFolder)
{
    // The function captures nothing and gets the start folder as its parameter, so the walk on the
    // worker touches no member of the page. The list comes back through finishDoThings.
    CThreadForDoThingsManager::createNewThreadForDoThings(
        startFolder, kFolderJobKey, this, [](CThreadForDoThings& job, const QVariant& parameters, const QString&) {
            return QVariant::fromValue(listAroundFolder(parameters.toString(), &job));
        });
}

void COnePathAllFolderController::doLoadAllFolders()
{
    CThreadForDoThingsManager::createNewThreadForDoThings(
        QVariant(), kFolderJobKey, this, [](CThreadForDoThings& job, const QVariant&, const QString&) {
            return QVariant::fromValue(listAllFolders(&job));
        });
}

void COnePathAllFolderController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("chooseFolder")),
                                                 m_NavigationItem());
}

void COnePathAllFolderController::gotoBackDoSomething()
{
    CBaseViewControllerForTableView::gotoBackDoSomething();
    // Once the page is left the list is of no use, and a walk through a large tree would otherwise
    // go on.
    CThreadForDoThingsManager::closeOneThreadByKey(kFolderJobKey);
}

// The pointer leads into m_Nodes and holds only until finishDoThings replaces the list. A row
// outside the list gives null, which is the answer for any row while the list is still empty.
const CFolderData* COnePathAllFolderController::getOneFolderNode(const platform::IndexPath& indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= m_Nodes.size())
        return nullptr;
    return &m_Nodes.at(indexPath.row);
}

int COnePathAllFolderController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_Nodes.size());
}

void COnePathAllFolderController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                        platform::TableViewCell& cell)
{
    const CFolderData* node = getOneFolderNode(indexPath);
    // A row without an entry is still drawn, at depth 0 and without a name.
    CMyUseCellForIndentation row(node ? node->depth : 0, platform::Device::isPad() ? 25 : 16);
    row.flushMyCellDo();
    row.accessory = platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    row.image = COpenFile::getImageFromfileExtension(QString(), true);
    if (node)
        row.text = node->name;
    cell = row;
}

void COnePathAllFolderController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                          const platform::IndexPath& indexPath)
{
    const CFolderData* node = getOneFolderNode(indexPath);
    if (!node)
        return;
    tableView->deselectRowAtIndexPath(indexPath);
    // Copied because node points into m_Nodes; the path stays valid even if the delegate's work
    // brings in a new list.
    const QString path = node->fullPath;
    if (m_DelegatePtr)
        m_DelegatePtr->chooseOnePath(path);
    gotoBack();
}

void COnePathAllFolderController::finishDoThings(const DoThingsResult& result)
{
    // Results of a stopped job or of another key are ignored, so m_Nodes keeps its present content
    // instead of taking a partial or foreign list.
    if (!result.obj || !result.obj->checkFunc() || result.key != kFolderJobKey)
        return;
    m_Nodes = result.data.value<QList<CFolderData>>();
    // Without a table view the list is only stored; numberOfRowsInSection reads it from m_Nodes
    // when a table asks.
    if (m_TableView())
        m_TableView()->reloadData();
}
