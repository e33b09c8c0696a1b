/*
 * Shows one entry's properties as a table whose first row holds an editable name, and renames the
 * entry on disk when the name is confirmed. The path, the delegate and the permission to edit are
 * set right after construction, because loading the view reads them. Return in the field and the
 * bar button both lead to textFieldShouldReturn, which calls changeFileName and then either shows
 * the refusal and stays, or tells the delegate of a rename and leaves. The static naming functions
 * keep no state and work from a path or QFileInfo alone.
 */
#include "files/screens/CFileInfoController.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/COpenFile.h"
#include "foundation/engine/CAppPaths.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/core/MainThread.h"
#include "platform/core/PartialFile.h"
#include "platform/widgets/NavigationBar.h"

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString fileInfoText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}

// The extension as the entry has it (case kept); none for folders and for
// names whose only dot leads.
QString infoEntryExtension(const QFileInfo& entry)
{
    if (entry.isDir())
        return QString();
    // lastIndexOf gives -1 without a dot and 0 for a leading one, and both mean no extension:
    // ".profile" has none, "a.tar.gz" has "gz". A name that ends in its dot, such as "a.", also
    // gives an empty text.
    const QString name = entry.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// Stricter than a search for a dot: there must be text on both sides of the last one, so ".py" and
// "b." do not count as having an extension.
bool typedHasExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1;
}

// "2026-12-15 04:48:50 +0000"
QString infoDateText(const QDateTime& time)
{
    // The offset is quoted literal text in the format, so it is right only because the time is
    // turned into UTC first. An invalid time gives a null string.
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss '+0000'")) : QString();
}

} // namespace

// Works on text alone and does not touch the disk. The comparison with the old name comes first so
// that an unchanged name is not altered. The last test covers a typed ".py" for "a.py":
// typedHasExtension says no to it because of the leading dot, yet adding the extension again would
// give ".py.py".
QString CFileInfoController::nameForTypedText(const QFileInfo& entry, const QString& typed)
{
    const QString extension = infoEntryExtension(entry);
    if (typed == entry.fileName() || extension.isEmpty() || typedHasExtension(typed)
        || typed.endsWith(QLatin1Char('.') + extension))
        return typed;
    return typed + QLatin1Char('.') + extension;
}

// The extension is taken from the entry and not from the name passed in: "main.py" gives 7 - 2 - 1
// = 4. A text shorter than the entry's extension gives a negative number, so callers must check
// the result before using it.
int CFileInfoController::nameLengthWithoutExtension(const QFileInfo& entry, const QString& name)
{
    const QString extension = infoEntryExtension(entry);
    if (extension.isEmpty())
        return int(name.size());
    return int(name.size() - extension.size() - 1);
}

// Runs through the checks from cheap to costly and reaches the disk at the end. newFullPath is set
// for Unchanged and Renamed and stays empty for Refused.
CFileInfoController::RenameResult CFileInfoController::changeFileName(const QString& fullPath, const QString& typed)
{
    RenameResult result;
    const QFileInfo entry(fullPath);
    if (typed == entry.fileName()) {
        result.newFullPath = fullPath;
        return result;
    }
    // From here the result is a refusal with the general notice. Each early return below relies on
    // that and replaces the notice only where a more exact one fits.
    result.outcome = RenameResult::Refused;
    result.noticeKey = QStringLiteral("changeNameFailed");
    // A slash would make the target a path in another folder, and a NUL would end the encoded name
    // early in the system call.
    if (typed.contains(QLatin1Char('/')) || typed.contains(QChar(0))) {
        result.noticeKey = QStringLiteral("changeNameBadCharacter");
        return result;
    }
    // Tested on the typed text, before the extension is added: for "a.py" an empty text would
    // otherwise become ".py" and "." would become "..py", and both would pass as names.
    if (typed.isEmpty() || typed == QLatin1String(".") || typed == QLatin1String(".."))
        return result;
    const QString name = nameForTypedText(entry, typed);
    // Checks the completed name, since that is the one that would land on disk.
    if (platform::PartialFile::isReservedName(name)) {
        result.noticeKey = QStringLiteral("fileNameReserved");
        return result;
    }
    // The app's own resources keep their names.
    if (CAppPaths::holdsAppResource(fullPath)) {
        result.noticeKey = QStringLiteral("permissionErrorNote");
        return result;
    }
    const QString target = entry.path() + QLatin1Char('/') + name;
    // The result is an errno value, 0 for success. The call itself refuses a taken name, so no
    // separate existence check is made beforehand, which would leave a gap between check and
    // rename.
    const int error = CFileOperation::renameNoReplace(QFile::encodeName(fullPath), QFile::encodeName(target));
    if (error == EACCES || error == EPERM || error == EROFS) {
        result.noticeKey = QStringLiteral("permissionErrorNote");
        return result;
    }
    if (error == EEXIST || error == ENOTEMPTY) {
        result.noticeKey = QStringLiteral("changeNameTaken");
        return result;
    }
    if (error != 0)
        return result;
    result.outcome = RenameResult::Renamed;
    // The target carries the completed name, so it can differ from what was typed. Callers should
    // take the new name from here and not from the field.
    result.newFullPath = target;
    result.noticeKey.clear();
    return result;
}

CFileInfoController* CFileInfoController::createFileInfoController(const QString& fullPath,
                                                                   CFileInfoControllerDelegate* delegate,
                                                                   bool canChangeName)
{
    // The page is made without a parent. The delegate is kept as a plain pointer, so it must stay
    // valid until the page has closed.
    auto* page = new CFileInfoController(CFunction::changeNibName(QStringLiteral("CFileInfoController")));
    page->m_Path = fullPath;
    page->m_Info = QFileInfo(fullPath);
    page->setM_Delegate(delegate);
    page->setM_CanChangeName(canChangeName);
    return page;
}

CFileInfoController::CFileInfoController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
    // Made in the constructor, so m_SurButtonItem() has an item to return before the view is
    // loaded; viewDidLoad gives it its title and action.
    m_SureItem = new platform::BarButtonItem(this);
}

CFileInfoController::~CFileInfoController()
{
    // Drops a name selection still waiting on its delay; its callback uses this page.
    platform::MainThread::cancelDelayed(this);
}

void CFileInfoController::loadView()
{
    CBaseViewControllerForTableView::loadView();
    // A child of the viewport and not of a cell, so reloading the rows leaves the field and its
    // text alone. In return its position must be kept in step with row 0 by hand, which
    // placeNameField does on layout and on scrolling.
    m_NameField = new QLineEdit(m_TableView()->viewport());
    m_NameField->setObjectName(QStringLiteral("m_NameTextField"));
    m_NameField->setClearButtonEnabled(true);
    m_NameField->setFrame(false);
    connect(m_NameField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(m_NameField); });
    // The focus event reaches the page through eventFilter, where it starts the selection of the
    // name.
    m_NameField->installEventFilter(this);
    connect(m_TableView(), &platform::TableView::didScroll, this, [this] {
        placeNameField();
        scrollViewDidScroll();
    });
}

void CFileInfoController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(fileInfoText("property"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_SureItem, fileInfoText("sure"), [this] { sureChangeLanguage(); });
    m_NavigationItem()->setRightBarButtonItem(m_SureItem);
    CSkinManager::changeTExtFieldToNormal(m_NameField);
    // The field starts with the name exactly as on disk, so confirming without an edit compares
    // equal in changeFileName and renames nothing.
    m_NameField->setText(m_Info.fileName());
    m_NameField->setEnabled(m_CanChange);
    m_TableView()->reloadData();
}

void CFileInfoController::viewDidAppear(bool animated)
{
    CBaseViewControllerForTableView::viewDidAppear(animated);
    if (m_CanChange && m_NameField && !m_NameField->hasFocus()) {
        m_NameField->setFocus(Qt::OtherFocusReason);
        // Without an active window no focus event comes.
        if (!m_NameField->hasFocus())
            textFieldDidBeginEditing(m_NameField);
    }
}

void CFileInfoController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    placeNameField();
}

void CFileInfoController::placeNameField()
{
    if (!m_NameField)
        return;
    // Row 0 has no valid rectangle while the table has no rows laid out; the field then keeps its
    // old place until the next layout or scroll.
    const QRect row = m_TableView()->rectForRowAtIndexPath({0, 0});
    if (!row.isValid())
        return;
    // Left margin 15, icon 32 and gap 12 put the field 59 pixels into the row. The 32 must match
    // the imageSide set for row 0, or the field would overlap the icon or stand off from it.
    const int left = row.left() + 15 + 32 + 12;
    // Leaves 4 pixels above and below, up to a height of 40: a row of 44 gives 36, a row of 60
    // gives 40.
    const int h = qMin(row.height() - 8, 40);
    m_NameField->setGeometry(left, row.center().y() - h / 2, row.right() - 12 - left, h);
    m_NameField->show();
}

void CFileInfoController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                platform::TableViewCell& cell)
{
    cell.backgroundColor = QColor();
    cell.accessory = platform::TableViewCell::Accessory::None;
    // Row 0 supplies just the icon; the name beside it is drawn by the field lying over the row.
    if (indexPath.row == 0) {
        cell.image = COpenFile::getImageFromfileExtension(m_Info.isDir() ? QString() : COpenFile::fileExtension(m_Path),
                                                          m_Info.isDir());
        cell.imageSide = 32;
        return;
    }
    QString caption;
    QString value;
    switch (indexPath.row) {
    case 1:
        caption = fileInfoText("fileSize");
        // The size is signed, and a negative value turned into quint64 would show as an enormous
        // file, so it is raised to 0 first.
        value = COpenFile::getFileSize(quint64(qMax<qint64>(0, m_Info.size())));
        break;
    case 2: {
        // Not every file system records a birth time. The time of the last metadata change stands
        // in for it then.
        const QDateTime born = m_Info.birthTime();
        caption = fileInfoText("createTime");
        value = infoDateText(born.isValid() ? born : m_Info.metadataChangeTime());
        break;
    }
    case 3:
        caption = fileInfoText("changeTime");
        value = infoDateText(m_Info.lastModified());
        break;
    default:
        caption = fileInfoText("fullPath");
        value = m_Path;
        break;
    }
    cell.text = caption;
    cell.detailText = value;
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QColor grey = skin->textNoImportColor();
    const QColor normal = skin->textColor();
    const QFont captionFont = CSkinManager::fontForSizeOrType(2, skin->font());
    const QFont valueFont = CSkinManager::fontForSizeOrType(0, skin->font());
    cell.replaceContent = true;
    // The function runs later, when the row is painted, so it captures its texts, colours and
    // fonts by value and does not refer to the page.
    cell.paint = [caption, value, grey, normal, captionFont, valueFont](QPainter& p, const QRect& r, bool) {
        const QRect area = r.adjusted(15, 0, -12, 0);
        p.setFont(captionFont);
        const QFontMetrics captionMetrics = p.fontMetrics();
        const int captionWidth = captionMetrics.horizontalAdvance(caption) + 12;
        // The caption width includes a gap of 12. In an area 293 wide, a caption of 60 takes 72
        // and leaves 221 for the value; a wider value moves to a second line.
        const QFontMetrics valueMetrics(valueFont);
        // One line when both fit, else the caption above the value.
        const bool oneLine = captionWidth + valueMetrics.horizontalAdvance(value) <= area.width();
        QRect captionRect(area.left(), area.top(), captionWidth, area.height());
        QRect valueRect(area.left() + captionWidth, area.top(), area.width() - captionWidth, area.height());
        if (!oneLine) {
            // Centres the two lines as one block: heights of 20 and 18 around a centre of 40 start
            // at 40 - 19 = 21.
            const int top = area.center().y() - (captionMetrics.height() + valueMetrics.height()) / 2;
            captionRect = QRect(area.left(), top, area.width(), captionMetrics.height());
            valueRect = QRect(area.left(), top + captionMetrics.height(), area.width(), valueMetrics.height());
        }
        p.setPen(grey);
        p.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                   captionMetrics.elidedText(caption, Qt::ElideRight, captionRect.width()));
        p.setFont(valueFont);
        p.setPen(normal);
        // Cutting in the middle keeps both the start of a long path and the entry's name at its
        // end.
        p.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter,
                   valueMetrics.elidedText(value, Qt::ElideMiddle, valueRect.width()));
    };
}

void CFileInfoController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
}

bool CFileInfoController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_NameField && event->type() == QEvent::FocusIn)
        textFieldDidBeginEditing(m_NameField);
    // The event is passed on and not consumed, so the field still handles its own focus change.
    return CBaseViewControllerForTableView::eventFilter(watched, event);
}

// Selects the name 200 ms later. QLineEdit places its cursor on a mouse press after the focus
// event, which would undo a selection made at once. A new call replaces the pending one by its
// key, and the guard covers a field deleted meanwhile.
void CFileInfoController::textFieldDidBeginEditing(QLineEdit* field)
{
    QPointer<QLineEdit> guard(field);
    const QString key = QStringLiteral("selectName");
    platform::MainThread::cancelDelayed(this, key);
    platform::MainThread::after(
        this, 200,
        [this, guard] {
            if (guard)
                changeTextFieldSelectedTextRange(guard);
        },
        key);
}

void CFileInfoController::changeTextFieldSelectedTextRange(QLineEdit* field)
{
    const int length = nameLengthWithoutExtension(m_Info, field->text());
    if (length > 0)
        field->setSelection(0, length);
}

// A refusal leaves the page open with the typed text, so the user can try again. An unchanged name
// closes the page without a call to the delegate.
bool CFileInfoController::textFieldShouldReturn(QLineEdit* field)
{
    // Return and the button can both fire while the page is on its way out; a second run would try
    // to rename from a path that is already gone.
    if (m_Closing)
        return true;
    field->clearFocus();
    const RenameResult result = changeFileName(m_Path, field->text());
    if (result.outcome == RenameResult::Refused) {
        CMBProgressHUD::showHudAutoHideWithText(fileInfoText(result.noticeKey.toLatin1().constData()));
        return true;
    }
    // m_Path still holds the old path here, which is what the delegate needs to find its entry.
    // The call comes before gotoBack, so the delegate knows the new name when the page leaves.
    if (result.outcome == RenameResult::Renamed && m_DelegatePtr)
        m_DelegatePtr->afterChangeFileNameDo(result.newFullPath, QFileInfo(result.newFullPath).fileName(), m_Path);
    m_Closing = true;
    gotoBack();
    return true;
}

// With the field disabled the text is still the entry's own name, so the button just closes the
// page.
void CFileInfoController::sureChangeLanguage()
{
    textFieldShouldReturn(m_NameField);
}

void CFileInfoController::scrollViewDidScroll()
{
    // Scrolling ends the editing without confirming it; the typed text stays in the field.
    if (m_NameField && m_NameField->hasFocus())
        m_NameField->clearFocus();
}
