/*
 * Lets the user pick a folder and type a name, then passes the joined path to a delegate. One
 * stored path holds the choice: initIvars sets it, a tap on a row replaces it, and the cells and
 * the selection are drawn from it after a reload. The create button and the return key both end in
 * startOperation, which checks the name and the folder, locks itself against a second run, closes
 * the dialog and only then calls the delegate. The factory must supply the extension, the
 * placeholder and the delegate before the page loads.
 */
#include "files/screens/GIAccordionViewControllerForCreateFile.h"

#include "appearance/CNotifyController.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "editor/text/KOKeyboardRow.h"
#include "files/engine/CFileOperation.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/NavigationBar.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QVariantList>

namespace {

QString dialogText(const char* key) { return CLanguageManager::getGlobalValueByKey(QLatin1String(key)); }

// Qt returns an empty canonical path for something that doesn't exist, so a missing folder is only
// tidied as text: "/a/b/../c" becomes "/a/c". The resolved form matters because the choice is
// later compared with the rows' paths as plain strings.
QString canonicalOrAsIs(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

} // namespace

GIAccordionViewControllerForCreateFile::GIAccordionViewControllerForCreateFile(const QString& nibName, QObject* parent)
    : GIAccordionViewController(nibName, parent)
{
    // No bar of commands at the bottom.
    _isShowMenuView = false;
}

// The short form fixes the extension to ".py" and puts the same text into the placeholder's
// argument, so hint and default agree.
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
    c->m_State.setShowsOperations(true);
    c->m_State.setEditsText(true);
    c->initIvars(folder);
    return c;
}

// The cross-cast finds out whether the delegate is also a QObject, whose death can be noticed. The
// flag is kept apart because a null QPointer alone can't tell "never a QObject" from "already
// destroyed". A delegate that isn't a QObject is called through the raw pointer, so it must
// outlive the dialog or be reset here.
void GIAccordionViewControllerForCreateFile::setM_CreateFileDelegate(GIAccordionViewControllerForCreateFileDelegate* delegate)
{
    m_Delegate = delegate;
    m_DelegateObject = dynamic_cast<QObject*>(delegate);
    m_DelegateIsObject = m_DelegateObject != nullptr;
}

void GIAccordionViewControllerForCreateFile::initIvars(const QString& startFolder)
{
    m_ChoosePathData = canonicalOrAsIs(startFolder);
    // The folder holding the start folder's storage root, opened along the
    // names from the root down to the start folder.
    const QVariantList base = CFunction::getTheBasePathAndNames(m_ChoosePathData);
    // Entry 0 is the folder to show and entry 1 the names to expand. Reading with value() makes a
    // short list yield an empty string instead of an invalid access; the chosen folder itself is
    // then shown, with nothing expanded.
    const QString shown = base.value(0).toString();
    showFolderTree(shown.isEmpty() ? m_ChoosePathData : shown, GITreeNode::FoldersOnly);
    if (!shown.isEmpty())
        m_Accordion()->externSubPaths(base.value(1).toStringList());
    // Before the view is loaded there is no reload here; viewDidLoad ends with one that displays
    // the tree prepared above.
    if (isViewLoaded())
        doReloadTable();
}

int GIAccordionViewControllerForCreateFile::searchNodeType() const
{
    return CFileSearch::kFoldersOnly;
}

void GIAccordionViewControllerForCreateFile::viewDidLoad()
{
    GIAccordionViewController::viewDidLoad();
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
        // With this as the context object, Qt drops the connection when the dialog is destroyed,
        // so the lambda can't run on a dead page.
        QObject::connect(m_Field, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_Field); });
        KOKeyboardRow::applyToTextFieldForEditCode(m_Field);
        m_NavigationItem()->setTitleView(m_Field);
    }
    // Taps on the rows and their buttons leave the keyboard in the name
    // field: the page hands the focus it would take to the field.
    m_TableView()->setFocusPolicy(Qt::NoFocus);
    view()->setFocusProxy(m_Field);
    doReloadTable();
}

void GIAccordionViewControllerForCreateFile::viewDidAppear(bool animated)
{
    GIAccordionViewController::viewDidAppear(animated);
    if (m_Field)
        m_Field->setFocus();
}

bool GIAccordionViewControllerForCreateFile::textFieldShouldReturn(QLineEdit*)
{
    startOperation();
    return true;
}

// Does nothing without a delegate, after a QObject delegate has died, or once a path has been
// accepted.
void GIAccordionViewControllerForCreateFile::startOperation()
{
    if (!m_Delegate || (m_DelegateIsObject && !m_DelegateObject) || m_Created)
        return;
    // An empty name passes the check below and is left to newFileName, which also receives the
    // default extension.
    const QString typed = m_Field ? m_Field->text() : QString();
    // A name, not a path: the folder is chosen in the list.
    if (!typed.isEmpty() && !CFileOperation::isValidName(typed)) {
        CNotifyController::notify(dialogText(typed.contains(QLatin1Char('/')) ? "nameHasSlash" : "fileNameError"));
        return;
    }
    // A folder deleted or moved since it was chosen: the dialog and the
    // typed name stay for another choice.
    if (!QFileInfo(m_ChoosePathData).isDir()) {
        CNotifyController::notify(dialogText("fileMissing").arg(QFileInfo(m_ChoosePathData).fileName()));
        return;
    }
    const QString fullPath = m_ChoosePathData + QLatin1Char('/') + CFileOperation::newFileName(typed, m_FileExternTextData);
    // Set only after both checks, so a refused name can be corrected and tried again, and before
    // the dismissal, so a second press while closing can't create twice. Nothing here resets it.
    m_Created = true;
    GIAccordionViewControllerForCreateFileDelegate* delegate = m_Delegate;
    const QPointer<QObject> guard = m_DelegateObject;
    const bool guarded = m_DelegateIsObject;
    // Captures copies, not this, because the dialog may already be gone when the closure runs. The
    // delegate's life is tested again at that moment, since it can end during the dismissal.
    auto tell = [delegate, guard, guarded, fullPath] {
        if (guarded && !guard)
            return;
        delegate->createFileWithFullPath(fullPath);
    };
    // With a presenting page the closure runs as the dismissal's completion; without one there is
    // nothing to close and it runs at once.
    if (platform::ViewController* parent = CFunction::getPresentingViewController(this))
        parent->dismissViewControllerAnimated(false, tell);
    else
        tell();
}

GIAccordionViewCell GIAccordionViewControllerForCreateFile::makeCell(const platform::IndexPath& indexPath)
{
    GIAccordionViewCell cell = GIAccordionViewController::makeCell(indexPath);
    const std::shared_ptr<GITreeNodeBase> node = getTheNode(indexPath);
    if (!node)
        return cell;
    const QString path = node->absolutePath();
    // A storage root by its own name; the detail line is the folder's place.
    const QString rootName = CFunction::getFullPathName(path);
    cell.setTitle(rootName.isEmpty() ? node->filename() : rootName, false);
    const QString place = CFunction::changeBaseRealPathToName(path);
    cell.detail = place.isEmpty() ? path : place;
    cell.detailKept.clear();
    // An exact string match, so a different spelling of the same folder, such as one with a
    // trailing slash, gets no check mark.
    cell.rightMark = path == m_ChoosePathData ? GIAccordionViewCell::RightMark::Checkmark
                                              : GIAccordionViewCell::RightMark::None;
    return cell;
}

void GIAccordionViewControllerForCreateFile::didSelectRowAtIndexPath(platform::TableView*,
                                                                    const platform::IndexPath& indexPath)
{
    const std::shared_ptr<GITreeNodeBase> node = getTheNode(indexPath);
    if (!node)
        return;
    // A folder removed meanwhile only refreshes the list.
    if (!node->nonCashedProperties() || !node->isDirectory()) {
        doRefleshTable();
        return;
    }
    // Chosen, not opened: the expand button opens it.
    m_ChoosePathData = node->absolutePath();
    // Redraws the check marks, moving the mark from the old choice to the new one.
    doReloadTable();
}

void GIAccordionViewControllerForCreateFile::didReloadTable()
{
    platform::TableView* table = m_TableView();
    // A negative row means the chosen folder isn't listed at present, for example inside a closed
    // parent. Only the highlight is cleared; the choice stays and create still uses it.
    const int row = rowOfPath(m_ChoosePathData);
    if (row >= 0)
        table->selectRowAtIndexPath({0, row});
    else
        table->clearSelection();
}

QLineEdit* GIAccordionViewControllerForCreateFile::m_TextField() const
{
    return m_Field;
}
