/*
 * Offers a font family and a size in two pickers and passes the chosen pair to a delegate. Row
 * numbers tie it together: a font row is an index into m_Fonts, and a size row is the size less
 * kSmallestSize. setDelegate has to come before viewDidLoad, because it sets the font list and the
 * largest size from which the pickers are filled. Confirming reads the rows back into a name and a
 * size, while cancelling does not call the delegate.
 */
#include "foundation/shell/CFontEditController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/shell/CFontEditControllerDelegate.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CPanelScrollView.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/PickerView.h"

#include <QFontDatabase>
#include <QScrollArea>

namespace {
QString fontPageText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}
} // namespace

CFontEditController* CFontEditController::createFontEditController(CFontEditControllerDelegate* delegate)
{
    auto* page = new CFontEditController(CFunction::changeNibName(QStringLiteral("CFontEditController")));
    page->setDelegate(delegate);
    return page;
}

CFontEditController::CFontEditController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
}

QStringList CFontEditController::fontTypes(bool fixedPitchFirst)
{
    // The system font is always entry 0, which the picker relies on for its "normal" row. The loop
    // leaves it out, ignoring case, so that it is not listed twice.
    const QString system = CSkinManager::systemFontName();
    // Fixed-pitch families are gathered apart only when asked for; otherwise all remaining
    // families go into the second list. Either way each list keeps the database's order.
    QStringList fixed;
    QStringList others;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family) || family.compare(system, Qt::CaseInsensitive) == 0)
            continue;
        (fixedPitchFirst && QFontDatabase::isFixedPitch(family) ? fixed : others).append(family);
    }
    return QStringList{system} + fixed + others;
}

void CFontEditController::setDelegate(CFontEditControllerDelegate* delegate)
{
    m_Delegate = delegate;
    // A delegate that is also a QObject is watched, so delegate() answers null once it is
    // destroyed; a plain one cannot be watched and has to outlive the page's use of it.
    m_DelegateGuard = dynamic_cast<QObject*>(delegate);
    m_DelegateIsObject = m_DelegateGuard != nullptr;
    // The limit and the list are taken once, so later changes in the delegate's answers do not
    // reach the pickers.
    m_EndSize = delegate ? delegate->getEndFontSize() : 0;
    m_Fonts = fontTypes(delegate && delegate->isCodeFont());
}

CFontEditControllerDelegate* CFontEditController::delegate() const
{
    return m_Delegate && (!m_DelegateIsObject || m_DelegateGuard) ? m_Delegate : nullptr;
}

int CFontEditController::numberOfSizeRows() const
{
    // Both ends count, hence the + 1: a limit equal to kSmallestSize gives one row, and a lower
    // one gives none. The pointer is only compared with null here, not followed.
    return m_Delegate ? qMax(0, m_EndSize - kSmallestSize + 1) : 0;
}

void CFontEditController::loadView()
{
    CBaseViewController::loadView();
    m_Panel = new QWidget;
    m_Panel->setObjectName(QStringLiteral("FontPanel"));
    m_FontPicker = new platform::PickerView(m_Panel);
    m_FontPicker->setObjectName(QStringLiteral("m_PickView"));
    m_SizePicker = new platform::PickerView(m_Panel);
    m_SizePicker->setObjectName(QStringLiteral("m_SizePickView"));
    m_Sure = new platform::Button(m_Panel);
    m_Sure->setObjectName(QStringLiteral("m_SureButton"));
    m_Cancel = new platform::Button(m_Panel);
    m_Cancel->setObjectName(QStringLiteral("m_CancelButton"));
    m_Scroll = createPanelScrollView(m_ContentViewForAllInterface(), m_Panel);
    m_SureItem = new platform::BarButtonItem(this);
    connect(m_Sure, &QAbstractButton::clicked, this, &CFontEditController::sureChangeFont);
    connect(m_Cancel, &QAbstractButton::clicked, this, &CFontEditController::cancelChoose);
}

void CFontEditController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(fontPageText("textFont"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_SureItem, fontPageText("sure"), [this] { sureChangeFont(); });
    m_NavigationItem()->setRightBarButtonItem(m_SureItem);
    CSkinManager::changeButtonToNormalBorderAndText(m_Sure, fontPageText("sure"));
    CSkinManager::changeButtonToNormalBorderAndText(m_Cancel, fontPageText("cancel"));

    // The row builders capture copies, so they do not depend on the page or on a later change to
    // m_Fonts.
    const QStringList fonts = m_Fonts;
    const QString normal = fontPageText("normal");
    m_FontPicker->setRowHeight(kRowHeight);
    m_FontPicker->setRows(int(fonts.size()), [fonts, normal](int row) {
        auto* label = new platform::Label(row == 0 ? normal : fonts.value(row));
        label->setAlignment(Qt::AlignCenter);
        CSkinManager::changeNormalLabelText(label);
        // Each family is shown in its own face. The font is set after the skin's label style so
        // that this font is the one that stays.
        QFont font(fonts.value(row));
        font.setPixelSize(20);
        label->setFont(font);
        return label;
    });
    const QString face = CSkinManager::getSkinManager()->font().family();
    m_SizePicker->setRowHeight(kRowHeight);
    m_SizePicker->setRows(numberOfSizeRows(), [face](int row) {
        auto* label = new platform::Label(QString::number(row + kSmallestSize));
        label->setAlignment(Qt::AlignCenter);
        CSkinManager::changeNormalLabelText(label);
        QFont font(face);
        // Each number is drawn at the size it stands for, as a sample.
        font.setPixelSize(row + kSmallestSize);
        label->setFont(font);
        return label;
    });
    if (CFontEditControllerDelegate* d = delegate()) {
        const int size = d->getFontSize();
        // A size outside the offered range selects no row; with a limit of 34, a stored 40 leaves
        // the picker as it was. The same goes for a font name not in the list, where indexOf gives
        // -1.
        if (size >= kSmallestSize && size <= m_EndSize)
            m_SizePicker->selectRow(size - kSmallestSize);
        const int row = int(m_Fonts.indexOf(d->getFontName()));
        if (row >= 0)
            m_FontPicker->selectRow(row);
    }
}

void CFontEditController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    m_Scroll->setGeometry(content->rect());
    const int w = content->width();
    // For a width of 400, pickW is 380 and left is 10; the font column gets 285 and the size
    // column the other 95.
    const int pickW = qMin(w - 20, 600);
    const int left = (w - pickW) / 2;
    const int pickH = 5 * kRowHeight;
    // The font column takes three quarters, the size column one quarter.
    const int fontW = pickW * 3 / 4;
    m_FontPicker->setGeometry(left, 30, fontW, pickH);
    // The size column takes what is left rather than a computed quarter, so rounding leaves no
    // gap: 350 splits into 262 and 88.
    m_SizePicker->setGeometry(left + fontW, 30, pickW - fontW, pickH);
    const int bw = qMin((pickW - 20) / 2, 150);
    const int bh = 44;
    const int y = 30 + pickH + 30;
    // The buttons stand 10 to either side of the middle: at width 400 they cover 40 to 190 and 210
    // to 360.
    m_Cancel->setGeometry(w / 2 - 10 - bw, y, bw, bh);
    m_Sure->setGeometry(w / 2 + 10, y, bw, bh);
    const QSize page = view()->size();
    // Using the longer page edge keeps the minimum height the same after a rotation, as long as
    // the space outside the content stays equal.
    m_Panel->resize(w, qMax(qMax(page.width(), page.height()) - (page.height() - content->height()), y + bh + 30));
}

void CFontEditController::sureChangeFont()
{
    if (CFontEditControllerDelegate* d = delegate()) {
        // A negative row, meaning no selection, counts as row 0, the system font. Without size
        // rows the smallest size is sent.
        const QString name = m_Fonts.value(qMax(0, m_FontPicker->selectedRow()));
        const int size = numberOfSizeRows() > 0 ? qMax(0, m_SizePicker->selectedRow()) + kSmallestSize : kSmallestSize;
        d->changeTextFont(name, size);
    }
    CEffectManager::dismissViewControllerEffect(this, CFunction::getPresentingViewController(this));
}

void CFontEditController::cancelChoose()
{
    gotoBack();
}
