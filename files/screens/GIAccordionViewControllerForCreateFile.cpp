#include "files/screens/GIAccordionViewControllerForCreateFile.h"

#include "appearance/CNotifyController.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "files/engine/CFileFunc.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/COpenFile.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/NavigationBar.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <functional>

namespace {

QString dialogText(const char* key) { return CLanguageManager::getGlobalValueByKey(QLatin1String(key)); }

bool isUnderOrSame(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QString canonicalOrAsIs(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// The folder's sub-folders that the list shows: not hidden by suffix, and
// links only when they stay in the document area.
QStringList subFolders(const QString& folder)
{
    QStringList out;
    const QStringList hidden = COpenFile::getFileExtension();
    for (const QString& name : CFileFunc::listFolder(folder).value_or(QStringList())) {
        if (std::any_of(hidden.begin(), hidden.end(), [&](const QString& s) { return name.endsWith(s); }))
            continue;
        const QFileInfo info(folder + QLatin1Char('/') + name);
        if (!info.isDir())
            continue;
        if (info.isSymLink() && !CFileOperation::isInsideFolder(info.filePath(), CFileOperation::documentArea()))
            continue;
        out.append(name);
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

} // namespace

GIAccordionViewControllerForCreateFile::GIAccordionViewControllerForCreateFile(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
}

GIAccordionViewControllerForCreateFile* GIAccordionViewControllerForCreateFile::createAccordionViewControllerForCreateFile(
    const QString& folder, GIAccordionViewControllerForCreateFileDelegate* delegate)
{
    return createAccordionViewControllerForCreateFile(
        folder, delegate, dialogText("pleaseEnterTile").arg(QStringLiteral(".py")), QStringLiteral(".py"));
}

GIAccordionViewControllerForCreateFile* GIAccordionViewControllerForCreateFile::createAccordionViewControllerForCreateFile(
    const QString& folder, GIAccordionViewControllerForCreateFileDelegate* delegate, const QString& placeHold,
    const QString& externText)
{
    auto* c = new GIAccordionViewControllerForCreateFile(CFunction::changeNibName(QStringLiteral("GIAccordionViewController")));
    c->m_PlaceHoldTextData = placeHold;
    c->m_FileExternTextData = externText;
    c->setM_CreateFileDelegate(delegate);
    c->initIvars(folder);
    return c;
}

void GIAccordionViewControllerForCreateFile::setM_CreateFileDelegate(GIAccordionViewControllerForCreateFileDelegate* delegate)
{
    m_Delegate = delegate;
    m_DelegateObject = dynamic_cast<QObject*>(delegate);
    m_DelegateIsObject = m_DelegateObject != nullptr;
}

void GIAccordionViewControllerForCreateFile::initIvars(const QString& startFolder)
{
    m_ChoosePathData = canonicalOrAsIs(startFolder);
    reloadRows();
}

void GIAccordionViewControllerForCreateFile::reloadRows()
{
    m_Rows.clear();
    std::function<void(const QString&, int)> addBelow = [&](const QString& folder, int depth) {
        for (const QString& name : subFolders(folder)) {
            const QString path = folder + QLatin1Char('/') + name;
            m_Rows.append({path, depth});
            if (isUnderOrSame(m_ChoosePathData, path))
                addBelow(path, depth + 1);
        }
    };
    // The storage roots, and the chosen folder's own place when it lies
    // in none of them.
    QStringList roots = {CFunction::getSaveGroupPath(QStringLiteral("script")),
                         CFunction::getSaveGroupPath(QStringLiteral("book")),
                         CFunction::getSaveGroupPath(QStringLiteral("otherfiles")), CFunction::getDocumentsSaveInBox()};
    for (QString& r : roots)
        r = canonicalOrAsIs(r);
    if (std::none_of(roots.begin(), roots.end(), [&](const QString& r) { return isUnderOrSame(m_ChoosePathData, r); }))
        roots.append(m_ChoosePathData);
    for (const QString& root : roots) {
        m_Rows.append({root, 0});
        if (isUnderOrSame(m_ChoosePathData, root))
            addBelow(root, 1);
    }
    if (isViewLoaded())
        m_TableView()->reloadData();
}

void GIAccordionViewControllerForCreateFile::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    auto* item = new platform::BarButtonItem(m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(item, dialogText("create"), [this] { startOperation(); });
    m_NavigationItem()->setRightBarButtonItem(item);
    if (!m_Field) {
        m_Field = new QLineEdit;
        m_Field->setObjectName(QStringLiteral("m_TextField"));
        m_Field->resize(view()->width(), 40);
        m_Field->setPlaceholderText(m_PlaceHoldTextData);
        m_Field->setClearButtonEnabled(true);
        CSkinManager::changeTExtFieldToNormal(m_Field);
        QObject::connect(m_Field, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_Field); });
        m_NavigationItem()->setTitleView(m_Field);
    }
    m_TableView()->reloadData();
}

void GIAccordionViewControllerForCreateFile::viewDidAppear(bool animated)
{
    CBaseViewControllerForTableView::viewDidAppear(animated);
    if (m_Field)
        m_Field->setFocus();
}

bool GIAccordionViewControllerForCreateFile::textFieldShouldReturn(QLineEdit*)
{
    startOperation();
    return true;
}

void GIAccordionViewControllerForCreateFile::startOperation()
{
    if (!m_Delegate || (m_DelegateIsObject && !m_DelegateObject) || m_Created)
        return;
    const QString typed = m_Field ? m_Field->text() : QString();
    // A name, not a path: the folder is chosen in the list.
    if (!typed.isEmpty() && !CFileOperation::isValidName(typed)) {
        CNotifyController::notify(dialogText(typed.contains(QLatin1Char('/')) ? "nameHasSlash" : "fileNameError"));
        return;
    }
    const QString fullPath = m_ChoosePathData + QLatin1Char('/') + CFileOperation::newFileName(typed, m_FileExternTextData);
    m_Created = true;
    GIAccordionViewControllerForCreateFileDelegate* delegate = m_Delegate;
    const QPointer<QObject> guard = m_DelegateObject;
    const bool guarded = m_DelegateIsObject;
    auto tell = [delegate, guard, guarded, fullPath] {
        if (guarded && !guard)
            return;
        delegate->createFileWithFullPath(fullPath);
    };
    if (platform::ViewController* parent = CFunction::getPresentingViewController(this))
        parent->dismissViewControllerAnimated(false, tell);
    else
        tell();
}

int GIAccordionViewControllerForCreateFile::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_Rows.size());
}

void GIAccordionViewControllerForCreateFile::cellForRowAtIndexPath(platform::TableView*,
                                                                  const platform::IndexPath& indexPath,
                                                                  platform::TableViewCell& cell)
{
    if (indexPath.row < 0 || indexPath.row >= m_Rows.size())
        return;
    const Row& row = m_Rows.at(indexPath.row);
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QString rootName = CFunction::getFullPathName(row.path);
    cell.style = platform::TableViewCell::Style::Subtitle;
    cell.text = rootName.isEmpty() ? QFileInfo(row.path).fileName() : rootName;
    cell.textColor = skin->textColor();
    cell.font = skin->font();
    cell.textElideMode = Qt::ElideMiddle;
    const QString shown = CFunction::changeBaseRealPathToName(row.path);
    cell.detailText = shown.isEmpty() ? row.path : shown;
    cell.detailTextColor = skin->textNoImportColor();
    cell.image = COpenFile::getImageFromfileExtension(COpenFile::fileExtension(row.path), true);
    cell.indentationLevel = row.depth;
    cell.indentationWidth = 25;
    cell.tintColor = skin->clickTextColor();
    cell.accessory = row.path == m_ChoosePathData ? platform::TableViewCell::Accessory::Checkmark
                                                  : platform::TableViewCell::Accessory::None;
}

void GIAccordionViewControllerForCreateFile::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                                    const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_Rows.size())
        return;
    const QString path = m_Rows.at(indexPath.row).path;
    // A folder removed meanwhile only refreshes the list.
    if (QFileInfo(path).isDir())
        m_ChoosePathData = path;
    reloadRows();
    tableView->deselectRowAtIndexPath(indexPath);
}

QLineEdit* GIAccordionViewControllerForCreateFile::m_TextField() const
{
    return m_Field;
}
