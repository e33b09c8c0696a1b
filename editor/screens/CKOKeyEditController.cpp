/*
 * Shows the shared key groups as a grid of line edits laid over the table's rows and writes each
 * edit straight back into them. The grid is built once on load and filled from KOKeyboardRow; a
 * field's tag leads from the widget back to its group and place. m_InChange keeps text set by code
 * from being taken for an edit, and m_Changed decides whether leaving the page writes the file and
 * flushes the keyboard. m_KeyboardOverlap holds the height the keyboard takes off the table, so
 * that layout and the hide notification work with the same amount.
 */
#include "editor/screens/CKOKeyEditController.h"

#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "editor/text/CInputAccessoryDock.h"
#include "editor/text/KOKeyboardRow.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CPropertyFile.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/TableView.h"

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVariantList>

namespace {
constexpr int kKeyGroupCount = 9;
constexpr int kKeyItemCount = 5;
} // namespace

CKOKeyEditController* CKOKeyEditController::createKOKeyEditController()
{
    return new CKOKeyEditController(CFunction::changeNibName(QStringLiteral("CSetKeyWordBaseController")));
}

CKOKeyEditController::CKOKeyEditController(const QString& nibName, QObject* parent)
    : CSetKeyWordBaseController(nibName, parent)
{
}

void CKOKeyEditController::viewDidLoad()
{
    CSetKeyWordBaseController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("koKeyEdit")),
                                                 m_NavigationItem());
    // The fields have to exist before showGroups, which walks m_Fields to fill them.
    buildRows();
    showGroups();
}

void CKOKeyEditController::buildRows()
{
    platform::TableView* table = m_TableView();
    const QColor textColor = CSkinManager::getSkinManager()->textColor();
    for (int g = 0; g < kKeyGroupCount; ++g) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("keyGroup%1").arg(g));
        for (int i = 0; i < kKeyItemCount; ++i) {
            auto* field = new QLineEdit(row);
            // The tag carries both indexes: group 0, item 0 gives 100 and group 8, item 4 gives
            // 904. Adding one to the group keeps the hundreds digit from being zero.
            field->setProperty("tag", tagFor(g, i));
            field->setObjectName(QStringLiteral("key%1").arg(tagFor(g, i)));
            field->setAlignment(Qt::AlignCenter);
            field->setFrame(false);
            // The clear button shows while the key is edited.
            field->installEventFilter(this);
            // Framed: each key is a field to edit.
            field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1;"
                                                " border: 1px solid %2; border-radius: 5px; }")
                                     .arg(textColor.name(), CSkinManager::fieldEdgeColor().name()));
            // textChanged also fires for text set by code, so the slot relies on m_InChange to
            // tell the two apart.
            connect(field, &QLineEdit::textChanged, this, [this, field] { textFieldTextChange(field); });
            connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
            // Fields are appended group by group, which puts item i of group g at g *
            // kKeyItemCount + i. The layout and fieldFor count on this order.
            m_Fields.append(field);
        }
        row->move(0, int(normalRowHeight() * g));
        // The width of 100 is provisional; viewWillLayoutSubviews gives the row the viewport's
        // width.
        row->resize(100, int(normalRowHeight()));
        m_Rows.append(row);
        table->addContentView(row);
    }
}

bool CKOKeyEditController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (field && m_Fields.contains(field)) {
            const bool editing = event->type() == QEvent::FocusIn;
            // The button has to be switched on before the search below, because it is found and
            // measured as a child QToolButton of the field.
            field->setClearButtonEnabled(editing);
            // As wide a margin on the left as the clear button takes on the
            // right, so that the character stays in the middle.
            int room = 0;
            // The room is the distance from the button's left edge to the field's right edge: a
            // field 64 wide with the button at 42 gives a left margin of 22. When focus leaves,
            // the margin goes back to 0.
            for (QToolButton* clear : field->findChildren<QToolButton*>())
                room = qMax(room, field->width() - clear->geometry().left());
            field->setTextMargins(editing ? room : 0, 0, 0, 0);
        }
    }
    // The event is passed on, so the field still handles its own focus change.
    return CSetKeyWordBaseController::eventFilter(watched, event);
}

void CKOKeyEditController::viewWillLayoutSubviews()
{
    CSetKeyWordBaseController::viewWillLayoutSubviews();
    // The overlap is subtracted on each layout pass, which counts on the base class having just
    // given the table its full height.
    if (m_KeyboardOverlap >= 1)
        m_TableView()->resize(m_TableView()->width(), m_TableView()->height() - int(m_KeyboardOverlap));
    const int width = m_TableView()->viewport()->width();
    const int height = int(normalRowHeight());
    // Whole-number division: a viewport 322 wide gives fields of 64 and leaves 2 pixels free at
    // the right.
    const int fieldWidth = width / kKeyItemCount;
    for (int g = 0; g < m_Rows.size(); ++g) {
        m_Rows[g]->resize(width, height);
        for (int i = 0; i < kKeyItemCount; ++i) {
            QLineEdit* field = m_Fields[g * kKeyItemCount + i];
            field->setGeometry(fieldWidth * i, 0, fieldWidth, height);
            // The font shrinks to the field's width.
            QFont font = CSkinManager::getSkinManager()->font();
            // Half the row height or a third of the field width, whichever is less, held between
            // 10 and 28. With a height of 44 and a width of 64 that is min(22, 21), so 21.
            font.setPixelSize(qBound(10, qMin(height / 2, fieldWidth / 3), 28));
            field->setFont(font);
        }
    }
}

void CKOKeyEditController::viewWillAppear(bool animated)
{
    CSetKeyWordBaseController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Observed from appearing to disappearing, so a page out of sight does not resize its table
    // for a keyboard used elsewhere.
    center.addObserver(this, platform::Keyboard::kWillShowNotification,
                       [this](const QVariantMap& info) { keyboardWillShow(info); });
    center.addObserver(this, platform::Keyboard::kWillHideNotification, [this](const QVariantMap&) { keyboardWillHide(); });
}

void CKOKeyEditController::viewWillDisappear(bool animated)
{
    CSetKeyWordBaseController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CKOKeyEditController::keyboardWillShow(const QVariantMap& info)
{
    // A further show notification while an overlap is held is ignored; otherwise the height would
    // be taken off twice.
    if (m_KeyboardOverlap >= 1 || !m_TableView())
        return;
    m_KeyboardOverlap = CInputAccessoryDock::coveredHeight(info, m_TableView());
    m_TableView()->resize(m_TableView()->width(), m_TableView()->height() - int(m_KeyboardOverlap));
}

void CKOKeyEditController::keyboardWillHide()
{
    if (m_KeyboardOverlap < 1 || !m_TableView())
        return;
    // The overlap is truncated to int just as it was when taken off, so the table gets back
    // exactly the same number of pixels.
    m_TableView()->resize(m_TableView()->width(), m_TableView()->height() + int(m_KeyboardOverlap));
    m_KeyboardOverlap = 0;
}

void CKOKeyEditController::showGroups()
{
    const QList<KOKeyboardRow::Group>& groups = KOKeyboardRow::getTheNormalKeys();
    // setText emits textChanged, and without this flag filling the page would store each character
    // again and mark the page as changed.
    m_InChange = true;
    for (QLineEdit* field : m_Fields) {
        const int tag = field->property("tag").toInt();
        // Reverses tagFor: tag 304 gives group 2, item 4.
        const int g = tag / 100 - 1;
        const int i = tag % 100;
        // value() gives a null group beyond the end of the list and an empty string beyond the end
        // of a group, so short data leaves fields blank.
        const KOKeyboardRow::Group group = groups.value(g);
        field->setText(group ? group->value(i) : QString());
    }
    m_InChange = false;
}

int CKOKeyEditController::numberOfRowsInSection(platform::TableView*, int)
{
    return kKeyGroupCount;
}

void CKOKeyEditController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath&,
                                                 platform::TableViewCell& cell)
{
    // The fields lie over the row.
    cell = platform::TableViewCell();
    cell.selectable = false;
}

void CKOKeyEditController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
}

QLineEdit* CKOKeyEditController::fieldFor(int group, int item) const
{
    // The item is checked on its own because item 5 of group 0 would otherwise reach item 0 of
    // group 1. A group past the end, or a page not yet built, gets null from value().
    if (group < 0 || item < 0 || item >= kKeyItemCount)
        return nullptr;
    return m_Fields.value(group * kKeyItemCount + item);
}

void CKOKeyEditController::textFieldTextChange(QLineEdit* field)
{
    // Stops the nested call that setText below causes when it shortens the text.
    if (m_InChange)
        return;
    m_InChange = true;
    const QString text = field->text();
    // Typing "b" after "a" gives "ab", which is cut back to "a". An emptied field matches neither
    // branch, so the group keeps the character it had.
    if (text.size() > 1)
        field->setText(text.left(1));
    else if (text.size() == 1)
        saveTheKeyToMemery(field);
    m_InChange = false;
}

void CKOKeyEditController::saveTheKeyToMemery(QLineEdit* field)
{
    const QString text = field->text();
    if (text.isEmpty())
        return;
    const int tag = field->property("tag").toInt();
    const int g = tag / 100 - 1;
    const int i = tag % 100;
    QList<KOKeyboardRow::Group>& groups = KOKeyboardRow::getTheNormalKeys();
    // The list may hold fewer groups or items than the page shows; an edit without a place in it
    // is dropped and does not count as a change.
    if (g < 0 || g >= groups.size() || !groups[g] || i >= groups[g]->size())
        return;
    (*groups[g])[i] = text;
    m_Changed = true;
}

void CKOKeyEditController::textFieldShouldReturn(QLineEdit* field)
{
    // Losing focus runs eventFilter, which takes away the clear button and the left margin.
    field->clearFocus();
    saveTheKeyToMemery(field);
}

void CKOKeyEditController::doSave(bool withBroadcast)
{
    CSetKeyWordBaseController::doSave(withBroadcast);
    QVariantList groups;
    // A null group is written as an empty list, so the groups after it keep their positions in the
    // file.
    for (const KOKeyboardRow::Group& group : KOKeyboardRow::getTheNormalKeys())
        groups.append(QVariant(group ? *group : QStringList()));
    CPropertyFile::writePropertyToFile_andPath(QVariant(groups), QString::fromLatin1(KOKeyboardRow::kKeyGroupsFile));
}

void CKOKeyEditController::reloadDataAndTable()
{
    CSetKeyWordBaseController::reloadDataAndTable();
    // The groups are cleared and fetched again before showGroups, so the fields do not go on
    // showing the old ones.
    KOKeyboardRow::clearTheNormalKeys();
    KOKeyboardRow::getTheNormalKeys();
    showGroups();
    if (m_TableView())
        m_TableView()->reloadData();
    CUserOpToFlush::flushUseCreateTheKOKeyBoard();
}

void CKOKeyEditController::reSetToDefault()
{
    CSetKeyWordBaseController::reSetToDefault();
    deleteFileAndFlush(QString::fromLatin1(KOKeyboardRow::kKeyGroupsFile));
    // A reset counts as an edit, so leaving the page saves the groups and flushes the keyboard.
    m_Changed = true;
}

void CKOKeyEditController::gotoBackDoSomething()
{
    CSetKeyWordBaseController::gotoBackDoSomething();
    if (!m_Changed)
        return;
    // Cleared first, so a second call without a new edit in between does nothing. The save comes
    // before the flush, so a reader of the file finds the new groups.
    m_Changed = false;
    doSave(false);
    CUserOpToFlush::flushTheKOKeyBoard();
}
