/*
 * Shows the lock settings as a table of two sections and runs the two-pass entry of a new pattern.
 * The row titles and the dimming both depend on whether the stored password is empty. A tap opens
 * the pattern screen, whose result comes back through finishOneKey: the first drawing waits in
 * m_LastPassword, the second is compared with it, and only a match is stored. After the password
 * changes, changeValuesAndFlush has to run so that the rows agree with it again.
 */
#include "foundation/shell/CPassWordSetController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "foundation/shell/CChooseLockPlaceController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/DrawPatternLockViewController.h"
#include "platform/widgets/NavigationBar.h"

#include <QPointer>

namespace {
QString passWordText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}
} // namespace

CPassWordSetController::CPassWordSetController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForGroupTableView(nibName, parent)
{
    changeValue();
}

CPassWordSetController* CPassWordSetController::createPasswordSetController()
{
    return new CPassWordSetController(CFunction::changeNibName(QStringLiteral("CPassWordSetController")));
}

QString CPassWordSetController::getPassWord() const
{
    return CGlobals::getGlobals()->getPassword();
}

void CPassWordSetController::changeValue()
{
    // An empty password means that the lock is off. The first title then offers to open it,
    // otherwise to close it.
    const bool isSet = !getPassWord().isEmpty();
    m_Values = {{passWordText(isSet ? "closePassWord" : "openPassWord"), passWordText("changePassWord")},
                {passWordText("setPassWordPoint")}};
}

void CPassWordSetController::changeValuesAndFlush()
{
    changeValue();
    // The table may not exist yet; it then reads the new titles when it loads.
    if (m_TableView())
        m_TableView()->reloadData();
}

void CPassWordSetController::viewDidLoad()
{
    CBaseViewControllerForGroupTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(passWordText("passWord"), m_NavigationItem());
}

int CPassWordSetController::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_Values.size());
}

int CPassWordSetController::numberOfRowsInSection(platform::TableView*, int section)
{
    // For a section out of range value() gives an empty list, so the count is 0.
    return int(m_Values.value(section).size());
}

void CPassWordSetController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                   platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.accessory = platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    row.text = m_Values.value(indexPath.section).value(indexPath.row);
    row.paint = nullptr;
    // Without a password only the first row can be used.
    const bool enabled = !getPassWord().isEmpty() || (indexPath.section == 0 && indexPath.row == 0);
    row.selectable = enabled;
    if (!enabled) {
        QColor c = row.textColor;
        c.setAlphaF(0.5f);
        row.textColor = c;
    }
    // Centred text over the row.
    const QString text = row.text;
    const QColor color = row.textColor;
    const QFont font = row.font;
    row.replaceContent = true;
    // Text, colour and font are captured as copies, because the painter runs after this call, when
    // the local row is gone.
    row.paint = [text, color, font](QPainter& p, const QRect& r, bool) {
        p.save();
        // A font with neither a pixel nor a point size is skipped, as is an invalid colour; the
        // painter then keeps its own.
        if (font.pixelSize() > 0 || font.pointSizeF() > 0)
            p.setFont(font);
        if (color.isValid())
            p.setPen(color);
        p.drawText(r, Qt::AlignCenter, text);
        p.restore();
    };
    cell = row;
}

void CPassWordSetController::showDrawPatternLockViewController(const QString& note)
{
    DrawPatternLockViewController* lock = DrawPatternLockViewController::createDrawPatternLockViewController(
        passWordText("setPassword"), note, true, this, false);
    CEffectManager::presentViewControllerEffect(lock, this);
}

void CPassWordSetController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                     const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    const bool isSet = !getPassWord().isEmpty();
    if (indexPath.section == 0 && indexPath.row == 0) {
        if (isSet) {
            // The empty string is what the other methods read as "no password".
            CGlobals::getGlobals()->setPassword(QString(), true);
            changeValuesAndFlush();
        } else {
            // Drops a half-finished entry. Otherwise an old first drawing would be compared with
            // the new one as if this were the second pass.
            m_LastPassword.clear();
            showDrawPatternLockViewController(passWordText("setPassword"));
        }
    } else if (!isSet) {
        return;
    } else if (indexPath.section == 0 && indexPath.row == 1) {
        m_LastPassword.clear();
        showDrawPatternLockViewController(passWordText("setPassword"));
    } else if (indexPath.section == 1 && indexPath.row == 0) {
        CEffectManager::presentViewControllerEffect(CChooseLockPlaceController::createChooseLockPlaceController(),
                                                    this);
    }
}

void CPassWordSetController::finishOneKey(const QString& key, DrawPatternLockViewController* controller)
{
    // Under the lock of the return to the app the key is an unlock attempt.
    if (CUseOpForPubFuncs::isEnterFromBackGroundOnce()) {
        CBaseViewControllerForGroupTableView::finishOneKey(key, controller);
        return;
    }
    bool stored = false;
    bool differed = false;
    // Example: drawing A with the field empty keeps A and asks again. A second A is stored; a B
    // instead sets differed, and the cleared field makes the next drawing a first pass again.
    if (!m_LastPassword.isEmpty()) {
        if (m_LastPassword == key) {
            CGlobals::getGlobals()->setPassword(key, true);
            stored = true;
        } else {
            differed = true;
        }
        m_LastPassword.clear();
    } else {
        // An empty key would leave the field empty, so the next drawing would again count as the
        // first.
        m_LastPassword = key;
    }
    QPointer<CPassWordSetController> self(this);
    // The follow-up waits for the completion, so the next lock screen is presented after the old
    // one is dismissed. The page may be gone by then, hence the guarded pointer.
    dismissViewControllerAnimated(true, [self, stored, differed] {
        if (!self)
            return;
        if (stored)
            self->changeValuesAndFlush();
        else
            self->showDrawPatternLockViewController(passWordText(differed ? "passwordErrorAndReset"
                                                                           : "sureSetPassword"));
    });
}
