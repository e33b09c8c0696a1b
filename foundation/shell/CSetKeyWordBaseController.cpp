/*
 * Runs a table page over one list of words, m_Words, which the user can extend, delete from and
 * reorder. The bar item opens a popup menu; buttonClickIndex turns the chosen index into a key,
 * then either switches the editing mode or asks a question, whose kind m_Notify holds until
 * alertAction gets the answer. m_Editing is shared by the menu, the cells and the move commands,
 * so the menu and table must be refreshed when it changes. Additions, deletions and moves alter
 * m_Words first and then call doSave.
 */
#include "foundation/shell/CSetKeyWordBaseController.h"

#include "appearance/CMyUseCell.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/HSCButton.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/NavigationBar.h"

#include <QFile>
#include <QLineEdit>
#include <QPainter>

namespace {
QString wordListText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}

// The red round minus of a row in the editing mode.
QImage wordDeleteMark()
{
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    // A new QImage of this size starts with undefined pixels, so the area around the circle has to
    // be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 60, 50));
    p.drawEllipse(QRectF(1, 1, 20, 20));
    p.setBrush(Qt::white);
    // The bar runs from x 5 to 17, so its middle is 11, the same as that of the circle, which runs
    // from 1 to 21.
    p.drawRect(QRectF(5, 10, 12, 2.5));
    return image;
}
} // namespace

CSetKeyWordBaseController::CSetKeyWordBaseController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
    m_OperationItem = new platform::BarButtonItem(this);
}

CSetKeyWordBaseController::~CSetKeyWordBaseController()
{
    // The menu was created with a pointer to this controller, so it is closed before the
    // controller goes.
    closePopMenuRightView();
}

// Replaces the list without saving it or redrawing the table; once the page is loaded, the caller
// has to reload the table itself.
void CSetKeyWordBaseController::initKeyWordsArray(const QStringList& words)
{
    m_Words = words;
}

// The order here gives the menu indexes their meaning: getPopMenuRightView builds the entries from
// it and buttonClickIndex looks the index up in it again. Index 0 is "reSet" outside the editing
// mode but "finish" inside it, so a menu must not outlive a change of mode.
QStringList CSetKeyWordBaseController::menuKeys() const
{
    if (m_Editing)
        return {QStringLiteral("finish")};
    return {QStringLiteral("reSet"), QStringLiteral("edit"), QStringLiteral("add")};
}

// Builds the menu on first use and then hands out the same one. The names are translated at that
// moment, so a later change of language or mode shows only after the menu is closed and built
// again.
CPopupPanelRightView* CSetKeyWordBaseController::getPopMenuRightView()
{
    if (!m_Menu) {
        QStringList names;
        for (const QString& key : menuKeys())
            names << CLanguageManager::getGlobalValueByKey(key);
        m_Menu = CPopupPanelRightView::createPopupPanelRightView(names, this);
    }
    return m_Menu;
}

void CSetKeyWordBaseController::closePopMenuRightView()
{
    CPopupPanelViewBase::closeHeld(m_Menu);
}

void CSetKeyWordBaseController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(wordListText("keywords"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_OperationItem, QStringLiteral("▼"),
                                                           [this] { startOperation(); });
    m_NavigationItem()->setRightBarButtonItem(m_OperationItem);
    m_TableView()->reloadData();
}

void CSetKeyWordBaseController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    HSCButton::leaveBandUnder(m_TableView(), m_IsShowButton);
}

void CSetKeyWordBaseController::viewDidAppear(bool animated)
{
    CBaseViewControllerForTableView::viewDidAppear(animated);
    becomeFirstResponder();
}

int CSetKeyWordBaseController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_Words.size());
}

void CSetKeyWordBaseController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                      platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    // The detail button is what makes a tap on the mark arrive in
    // accessoryButtonTappedForRowWithIndexPath, which deletes the row.
    row.accessory = m_Editing ? platform::TableViewCell::Accessory::DetailButton
                              : platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    // The skin's accessory set-up clears pictures of other accessories: the
    // delete mark goes on after it.
    if (m_Editing)
        row.accessoryImage = wordDeleteMark();
    row.text = m_Words.value(indexPath.row);
    cell = row;
}

void CSetKeyWordBaseController::commitEditingStyle(platform::TableView* tableView, int editingStyle,
                                                   const platform::IndexPath& indexPath)
{
    // Style 1 is the deletion; other styles are ignored. The range check matters because removeAt
    // requires a valid index.
    if (editingStyle != 1 || indexPath.row < 0 || indexPath.row >= m_Words.size())
        return;
    m_Words.removeAt(indexPath.row);
    doSave(true);
    if (tableView)
        tableView->reloadData();
}

void CSetKeyWordBaseController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                        const platform::IndexPath& indexPath)
{
    // In the editing mode the selection picks the row to move.
    if (!m_Editing)
        tableView->deselectRowAtIndexPath(indexPath);
}

void CSetKeyWordBaseController::accessoryButtonTappedForRowWithIndexPath(platform::TableView* tableView,
                                                                         const platform::IndexPath& indexPath)
{
    // A tap on the mark takes the same path as a table deletion, so the range check, the save and
    // the reload apply to both.
    if (m_Editing)
        commitEditingStyle(tableView, 1, indexPath);
}

void CSetKeyWordBaseController::moveRowAtIndexPath(const platform::IndexPath& from, const platform::IndexPath& to)
{
    if (from.row < 0 || from.row >= m_Words.size() || to.row < 0 || to.row >= m_Words.size())
        return;
    // The target is the word's final index: moving 0 to 2 in a, b, c gives b, c, a.
    m_Words.move(from.row, to.row);
    doSave(false);
    if (m_TableView())
        m_TableView()->reloadData();
}

bool CSetKeyWordBaseController::canMoveRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    return m_Editing && indexPath.row >= 0 && indexPath.row < m_Words.size();
}

QList<platform::KeyCommand> CSetKeyWordBaseController::keyCommands()
{
    QList<platform::KeyCommand> commands = CBaseViewControllerForTableView::keyCommands();
    commands << platform::KeyCommand{QKeySequence(Qt::ALT | Qt::Key_Up), [this] { moveSelectedRow(-1); }, QString()}
             << platform::KeyCommand{QKeySequence(Qt::ALT | Qt::Key_Down), [this] { moveSelectedRow(1); }, QString()};
    return commands;
}

// Moves the selected word one place up (-1) or down (1), only in the editing mode and with exactly
// one row selected. With three words, row 2 and step 1 give row 3, which is out of range, so
// nothing happens.
void CSetKeyWordBaseController::moveSelectedRow(int step)
{
    platform::TableView* table = m_TableView();
    if (!m_Editing || !table)
        return;
    const QList<platform::IndexPath> selected = table->indexPathsForSelectedRows();
    if (selected.size() != 1)
        return;
    const platform::IndexPath from = selected.first();
    const platform::IndexPath to{from.section, from.row + step};
    if (to.row < 0 || to.row >= m_Words.size())
        return;
    moveRowAtIndexPath(from, to);
    // The selection follows the word, so pressing the keys again moves the same word further.
    table->deselectRowAtIndexPath(from);
    table->selectRowAtIndexPath(to);
}

void CSetKeyWordBaseController::deleteFileAndFlush(const QString& name)
{
    const QString path = CFunction::getDocumentsFullPath(name);
    // A save still on its way would bring the file back.
    platform::FileWriteQueue::waitForFile(path);
    if (QFile::exists(path))
        QFile::remove(path);
    reloadDataAndTable();
}

// Leaves the editing mode and redraws, but unlike setEditing(false) it does not call doSave.
void CSetKeyWordBaseController::reSetToDefault()
{
    m_Editing = false;
    if (m_TableView()) {
        m_TableView()->setEditing(false);
        m_TableView()->reloadData();
    }
}

void CSetKeyWordBaseController::setEditing(bool editing, bool)
{
    const bool was = m_Editing;
    // Set before the reload, because cellForRowAtIndexPath reads it to decide on the delete mark.
    m_Editing = editing;
    if (m_TableView()) {
        m_TableView()->setEditing(editing);
        m_TableView()->reloadData();
    }
    closePopMenuRightView();
    if (editing) {
        removeTheBackViewGesture();
    } else {
        // Only a real exit from the editing mode saves; setEditing(false) on a page that was not
        // being edited does not.
        if (was)
            doSave(false);
        addTheBackViewGesture();
    }
}

// A missing alert, a missing field and text that wordForTypedText turns into an empty string all
// end the same way: nothing is added or saved.
void CSetKeyWordBaseController::addTextAndSave(platform::AlertController* alert)
{
    const QList<QLineEdit*> fields = alert ? alert->textFields() : QList<QLineEdit*>();
    const QString word =
        fields.isEmpty() || !fields.first() ? QString() : wordForTypedText(fields.first()->text());
    if (word.isEmpty())
        return;
    m_Words.append(word);
    if (m_TableView()) {
        m_TableView()->reloadData();
        // The new row exists for the table only after the reload, so the scroll comes second; with
        // four words now in the list it goes to row 3.
        m_TableView()->scrollToRowAtIndexPath({0, int(m_Words.size()) - 1});
    }
    doSave(true);
}

void CSetKeyWordBaseController::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    const int type = m_Notify;
    // Cleared before the answer is handled, and on a cancel too, so that an old question cannot
    // decide what a later answer does. Button 0 is the confirming one.
    m_Notify = NotifyNone;
    if (clickedButtonAtIndex != 0)
        return;
    if (type == NotifyAdd)
        addTextAndSave(alert);
    else if (type == NotifyReset)
        reSetToDefault();
}

void CSetKeyWordBaseController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                         double duration)
{
    CBaseViewControllerForTableView::willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (m_Menu)
        m_Menu->changeBackImage();
}

void CSetKeyWordBaseController::closePopupPanelView()
{
    closePopMenuRightView();
}

void CSetKeyWordBaseController::buttonClickIndex(int index, platform::Button*)
{
    // The key is looked up before the mode can change, since setEditing alters what menuKeys
    // returns. An index outside the list gives an empty key, which matches no branch and merely
    // closes the menu.
    const QStringList keys = menuKeys();
    const QString key = keys.value(index);
    closePopMenuRightView();
    if (key == QLatin1String("reSet")) {
        // Set before the question is shown, because alertAction relies on it to tell a reset from
        // an addition.
        m_Notify = NotifyReset;
        CNotify::notifyWithSureOrCancel(wordListText("judgeReSet"), this);
    } else if (key == QLatin1String("edit")) {
        setEditing(true, true);
    } else if (key == QLatin1String("add")) {
        m_Notify = NotifyAdd;
        CNotify::notifyWithSureOrCancelWithText(wordListText("pleaseEnterContent"), this);
    } else if (key == QLatin1String("finish")) {
        setEditing(false, true);
    }
}

void CSetKeyWordBaseController::startOperation()
{
    // The items depend on the editing mode: a menu made before is rebuilt.
    closePopMenuRightView();
    CPopupPanelRightView* menu = getPopMenuRightView();
    // The parent comes first: the geometry is relative to it, and setParent hides a widget, so
    // show has to follow.
    menu->setParent(view());
    menu->setGeometry(view()->rect());
    menu->show();
    menu->raise();
}
