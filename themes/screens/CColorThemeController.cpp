/*
 * Runs the theme editor on top of CThemeSettingsBase, with row keys deciding what a row shows and
 * what a tap opens. Colour and font choices come back through sureChooseColor() and
 * changeTextFont(), after which the code preview is rebuilt from the current theme data. An upload
 * starts in startUpload(), passes through alertAction() if an address has to be typed, and goes on
 * to sendTheme(), which turns away themes already listed; updateColorResult() reports the answer.
 */
#include "themes/screens/CColorThemeController.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "editor/text/CLineNumTextViewForTheme.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/NavigationBar.h"
#include "themes/engine/COneThemeData.h"
#include "themes/screens/CThemeDataOp.h"
#include "themes/screens/CThemeServer.h"
#include "themes/engine/CUsedThemeDatas.h"

#include <QLineEdit>
#include <QPainter>

namespace {
QString themeEditorText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}
// A key without text marks the preview row: makeRows() places it, and the height and cell code
// recognise it with isEmpty().
const QString kPreviewRowKey;
} // namespace

CColorThemeController::CColorThemeController(const QString& nibName, QObject* parent)
    : CThemeSettingsBase(nibName, QStringLiteral("shareMyTheme"), parent)
{
}

CColorThemeController* CColorThemeController::createColorThemeController(CColorThemeControllerDelegate* delegate)
{
    auto* page = new CColorThemeController(CFunction::changeNibName(QStringLiteral("CColorThemeController")));
    page->m_Delegate = delegate;
    return page;
}

QList<QStringList> CColorThemeController::makeRows() const
{
    // The three lists line up with the three entries of headerKeys(). "textFont" occurs in the
    // first two, so that key alone does not tell which font is meant; the section has to be
    // checked as well.
    return {{QStringLiteral("textFont"), QStringLiteral("backColor"), QStringLiteral("zhiColor"),
             QStringLiteral("zhiEdgeColor"), QStringLiteral("shadow"), QStringLiteral("statusBarStyle")},
            {QStringLiteral("textFont"), QStringLiteral("codeColor"), QStringLiteral("lineSpace"), kPreviewRowKey},
            {QStringLiteral("submit")}};
}

QStringList CColorThemeController::headerKeys() const
{
    return {QStringLiteral("interface"), QStringLiteral("code"), QStringLiteral("operation")};
}

qreal CColorThemeController::accessoryRowHeight(const QString& key) const
{
    if (key.isEmpty())
        return 100 - CSkinManager::addTheHeightUseTextSizeForCell();
    return CThemeSettingsBase::accessoryRowHeight(key);
}

void CColorThemeController::loadView()
{
    CThemeSettingsBase::loadView();
    // The base class has to run first, because the preview becomes a child of the table's
    // viewport. It starts with an empty rectangle and is registered under the preview key as that
    // row's widget.
    m_Preview = CLineNumTextViewForTheme::createLineNumTextViewForTheme(
        QRect(), CThemePageSupport::codeLook(CThemeDataOp::currentThemeData()), m_TableView()->viewport());
    m_Preview->setObjectName(QStringLiteral("m_LineNumTextView"));
    m_Preview->setEditable(false);
    m_Preview->setText(CThemePageSupport::sampleCode());
    m_RowWidgets.add(kPreviewRowKey, m_Preview, true);
    m_SubmitItem = new platform::BarButtonItem(this);
}

void CColorThemeController::viewDidLoad()
{
    CThemeSettingsBase::viewDidLoad();
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_SubmitItem, themeEditorText("submit"),
                                                           [this] { startUpload(); });
    m_NavigationItem()->setRightBarButtonItem(m_SubmitItem);
}

void CColorThemeController::viewWillAppear(bool animated)
{
    CThemeSettingsBase::viewWillAppear(animated);
    // The word colour and line spacing pages are opened from here, so refreshing on each
    // appearance picks up what was changed there.
    refreshPreview();
}

void CColorThemeController::refreshPreview()
{
    // The preview is null until loadView() has run.
    if (!m_Preview)
        return;
    const COneThemeData look = CThemeDataOp::currentThemeData();
    m_Preview->setLineNumTextViewTheme(CThemePageSupport::codeLook(look));
    CThemePageSupport::styleCodePreview(m_Preview, look.interfaceBackColor);
    m_Preview->changeTextColor();
}

void CColorThemeController::cellForRowAtIndexPath(platform::TableView* tableView,
                                                  const platform::IndexPath& indexPath, platform::TableViewCell& cell)
{
    CThemeSettingsBase::cellForRowAtIndexPath(tableView, indexPath, cell);
    const QString key = rowKey(indexPath);
    // The preview widget fills this row, so the image and painting set up by the base class are
    // removed and the row cannot be selected.
    if (key.isEmpty()) {
        cell.selectable = false;
        cell.image = QImage();
        cell.paint = {};
    } else if (key == QLatin1String("submit")) {
        // A centred action in the accent colour.
        const QString text = cell.text;
        const QColor edge = CSkinManager::getSkinManager()->textEdgeColor();
        const QFont font = CSkinManager::getSkinManager()->font();
        cell.replaceContent = true;
        cell.accessory = platform::TableViewCell::Accessory::None;
        // The painter function runs later, when the row is drawn, so it captures copies of the
        // text, colour and font rather than references to locals. Saving and restoring keeps its
        // font and pen from leaking into whatever is painted next.
        cell.paint = [text, edge, font](QPainter& p, const QRect& rect, bool) {
            p.save();
            p.setFont(font);
            p.setPen(edge);
            p.drawText(rect, Qt::AlignCenter, text);
            p.restore();
        };
    }
}

void CColorThemeController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                    const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    const QString key = rowKey(indexPath);
    // Colour rows are taken care of by the base class; only the keys it does not handle reach the
    // chain below. The preview key matches none of them.
    if (openColorRow(key))
        return;
    if (key == QLatin1String("textFont")) {
        // Recorded before the font page opens, because its answer in changeTextFont() carries a
        // name and a size but not which of the two fonts was being edited.
        m_TextFontType = indexPath.section == 0 ? kInterfaceFont : kCodeFont;
        CUseOpForPubFuncs::showFontController(this, this);
    } else if (key == QLatin1String("codeColor")) {
        CUseOpForPubFuncs::showWordColorController(this);
    } else if (key == QLatin1String("lineSpace")) {
        CUseOpForPubFuncs::showLineSpacingController(this);
    } else if (key == QLatin1String("submit")) {
        startUpload();
    }
}

void CColorThemeController::sureChooseColor(const QColor& color)
{
    // The base class goes first, as refreshPreview() reads the current theme data and would
    // otherwise show the look from before the choice.
    CThemeSettingsBase::sureChooseColor(color);
    if (m_EditColorType == kEditTextColor)
        refreshPreview();
}

void CColorThemeController::changeTextFont(const QString& fontName, int fontSize)
{
    CThemeSettingsBase::changeTextFont(fontName, fontSize);
    refreshPreview();
}

void CColorThemeController::restyleOwnControls()
{
    // Needs the same caption and action as in viewDidLoad(), since the item is set up anew with
    // the current look.
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_SubmitItem, themeEditorText("submit"),
                                                           [this] { startUpload(); });
    // The delegate is null when the page was constructed directly instead of through
    // createColorThemeController().
    if (m_Delegate)
        m_Delegate->doRefreshTextColorFontSize();
}

// ---- upload ---------------------------------------------------------------------

void CColorThemeController::startUpload()
{
    const QString email = CGlobals::getGlobals()->getUserEmail();
    if (!email.isEmpty())
        sendTheme(email);
    else
        askEmail("pleaseEnterEmail");
}

void CColorThemeController::askEmail(const char* key)
{
    // Remembered so that alertAction() can tell this alert from others; each new question replaces
    // the previous one.
    m_AskEmail = CNotify::notifyWithSureOrCancelWithText(themeEditorText(key), this);
}

void CColorThemeController::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    // The null test is needed on its own: m_AskEmail becomes null once its alert is destroyed, and
    // a null argument would then compare equal to it. Only button 0 goes on to read the address.
    if (!alert || alert != m_AskEmail || clickedButtonAtIndex != 0)
        return;
    const QList<QLineEdit*> fields = alert->textFields();
    const QString typed = fields.isEmpty() ? QString() : fields.first()->text().trimmed();
    if (!CFunction::validateEmail(typed)) {
        // Asks in a new alert, so the question repeats until an address is accepted or the user
        // cancels.
        askEmail("pleaseEnterEmailAgain");
        return;
    }
    // Kept before sending, so the next upload finds it in startUpload() and does not ask.
    CGlobals::getGlobals()->setUserEmail(typed);
    sendTheme(typed);
}

void CColorThemeController::sendTheme(const QString& email)
{
    const QString theme = CThemeDataOp::generalThemeColor();
    // Covers the built-in records as well as the used ones. The check comes before the progress
    // display, so returning here leaves nothing to take down.
    if (CUsedThemeDatas::isExistOneColorTheme(theme)) {
        CMBProgressHUD::showHudAutoHideWithText(themeEditorText("themeExit"));
        return;
    }
    CMBProgressHUD::showHUDAddedTo(view(), true, themeEditorText("uploading"));
    CThemeServer::upload(email, theme, this, [this](const QByteArray& body) { updateColorResult(body); });
}

void CColorThemeController::updateColorResult(const QByteArray& body)
{
    // Done before the result is looked at, so the progress display goes away whatever the answer
    // says.
    CMBProgressHUD::hideHUDForView(view(), true);
    const long long result = CThemeServer::uploadResult(body);
    if (result == 0)
        CNotify::notifyWithOk(themeEditorText("submitFalse"), nullptr);
    else if (result == 1)
        CNotify::notifyWithOk(themeEditorText("submitSuccess"), nullptr);
}
