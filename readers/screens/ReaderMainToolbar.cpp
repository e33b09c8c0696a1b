/*
 * Builds the bar's child widgets, places them by the bar's size and hands the user's actions to a
 * delegate. The constructor creates the controls, wires their signals and lays them out; a later
 * resize runs the same layout again. The bookmark icon follows the state the owner reports through
 * setBookmarkState. The delegate is a plain pointer used unchecked, so it must stay valid while
 * the bar can send clicks. Fading is left to m_Fade, whose shown flag makes a repeated hide or
 * show do nothing.
 */
#include "readers/screens/ReaderMainToolbar.h"

#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

// In bytes: 15 x 1024 x 1024 = 15728640. The constructor compares with less-than, so a file of
// exactly this size gets no share button.
constexpr qint64 kReaderShareLimit = 0xF00000;

int readerButtonHeight()
{
    return platform::Device::isPad() ? 40 : 30 + CSkinManager::addTheHeightUseTextSizeForButton();
}

} // namespace

// Shapes are placed by fractions of the size, so one drawing serves the 30 by 30 buttons and the
// 20 by 26 ribbon on the thumbnails. An unknown name gives a fully transparent image.
QImage ReaderMainToolbar::readerIcon(const QString& name, const QSize& size, const QColor& colour)
{
    // Twice the pixels with a pixel ratio of 2: a 30 by 30 icon has 60 by 60 pixels, yet the
    // painter below still works in 30 by 30 units. The ratio must be set before the painter
    // starts.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(2);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    QPen pen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (name == QLatin1String("thumbs")) {
        const qreal c = qMin(w, h) / 4.5;
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                p.drawRect(QRectF(w / 2 - c * 1.1 + k * c * 1.2, h / 2 - c * 1.1 + r * c * 1.2, c, c));
    } else if (name == QLatin1String("mark") || name == QLatin1String("marked")) {
        QPainterPath ribbon;
        const qreal x0 = w / 2 - w * 0.16, x1 = w / 2 + w * 0.16, y0 = h * 0.2, y1 = h * 0.8;
        ribbon.moveTo(x0, y0);
        ribbon.lineTo(x1, y0);
        ribbon.lineTo(x1, y1);
        ribbon.lineTo(w / 2, y1 - h * 0.15);
        ribbon.lineTo(x0, y1);
        ribbon.closeSubpath();
        if (name == QLatin1String("marked")) {
            // The filled ribbon is red whatever colour was passed in, and it has no outline.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 40, 40));
        }
        p.drawPath(ribbon);
    } else if (name == QLatin1String("draw")) {
        p.drawLine(QPointF(w * 0.3, h * 0.75), QPointF(w * 0.7, h * 0.25));
        p.drawLine(QPointF(w * 0.3, h * 0.75), QPointF(w * 0.27, h * 0.82));
        p.drawLine(QPointF(w * 0.25, h * 0.85), QPointF(w * 0.75, h * 0.85));
    } else if (name == QLatin1String("share")) {
        p.drawRect(QRectF(w * 0.3, h * 0.42, w * 0.4, h * 0.4));
        p.drawLine(QPointF(w / 2, h * 0.62), QPointF(w / 2, h * 0.15));
        p.drawLine(QPointF(w / 2, h * 0.15), QPointF(w * 0.4, h * 0.27));
        p.drawLine(QPointF(w / 2, h * 0.15), QPointF(w * 0.6, h * 0.27));
    }
    return image;
}

ReaderMainToolbar::ReaderMainToolbar(const QRect& frame, qint64 fileSize, ReaderMainToolbarDelegate* delegate,
                                     QWidget* parent)
    : UIXToolbarView(frame, parent), m_Delegate(delegate)
{
    setObjectName(QStringLiteral("readerMainToolbar"));
    const QColor ink = CSkinManager::getSkinManager()->textColor();
    auto imageButton = [this, &ink](const char* name, const char* icon, const char* tipKey) {
        auto* b = new platform::Button(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(CLanguageManager::getGlobalValueByKey(QString::fromLatin1(tipKey)));
        CSkinManager::ChangeButtonToNormalBorderAndImage_andImage(
            b, readerIcon(QString::fromLatin1(icon), QSize(30, 30), ink));
        return b;
    };
    m_Back = new platform::Button(this);
    m_Back->setObjectName(QStringLiteral("readerBack"));
    CSkinManager::changeButtonToNormalBackBorderAndText(m_Back, CLanguageManager::getGlobalValueByKey("goBack"));
    m_Thumbs = imageButton("readerThumbs", "thumbs", "pageThumbs");
    m_TextField = new QLineEdit(this);
    m_TextField->setObjectName(QStringLiteral("readerSearchField"));
    m_TextField->setClearButtonEnabled(true);
    m_TextField->setPlaceholderText(CLanguageManager::getGlobalValueByKey("search"));
    CSkinManager::changeTExtFieldToNormal(m_TextField);
    m_Mark = imageButton("readerMark", "mark", "bookMark");
    // Stays off until the owner reports a state: setBookmarkState enables it.
    m_Mark->setEnabled(false);
    m_Edit = imageButton("readerDraw", "draw", "toolDraw");
    // For larger files m_Share stays null, which the connection below and layoutControls both
    // check.
    if (fileSize < kReaderShareLimit)
        m_Share = imageButton("readerShare", "share", "share");

    connect(m_Back, &QAbstractButton::clicked, this, [this] { m_Delegate->tappedInToolbar_doneButton(this, m_Back); });
    connect(m_Thumbs, &QAbstractButton::clicked, this,
            [this] { m_Delegate->tappedInToolbar_thumbsButton(this, m_Thumbs); });
    connect(m_Mark, &QAbstractButton::clicked, this, [this] { m_Delegate->tappedInToolbar_markButton(this, m_Mark); });
    connect(m_Edit, &QAbstractButton::clicked, this, [this] { m_Delegate->tappedInToolbar_editButton(this, m_Edit); });
    if (m_Share)
        connect(m_Share, &QAbstractButton::clicked, this,
                [this] { m_Delegate->tappedInToolbar_emailButton(this, m_Share); });
    connect(m_TextField, &QLineEdit::returnPressed, this, [this] {
        const QString key = m_TextField->text();
        m_TextField->clearFocus();
        if (!key.isEmpty())
            m_Delegate->searchKey(key);
    });
    layoutControls();
}

void ReaderMainToolbar::resizeEvent(QResizeEvent* event)
{
    UIXToolbarView::resizeEvent(event);
    layoutControls();
}

void ReaderMainToolbar::layoutControls()
{
    const bool pad = platform::Device::isPad();
    const int h = readerButtonHeight();
    // Centres the controls in the bar's lowest 44 units: with h at 40 they begin 2 below that
    // strip's top, whatever the bar's full height.
    const int y = height() - 44 + (44 - h) / 2;
    const int step = pad ? 52 : 42;
    const int bw = pad ? 50 : 40;
    m_Back->setGeometry(2, y, pad ? 110 : 65, h);
    m_Thumbs->setGeometry(pad ? 114 : 69, y, bw, h);
    m_Mark->setGeometry(width() - 4 - step, y, bw, h);
    m_Edit->setGeometry(width() - 4 - 2 * step, y, bw, h);
    if (m_Share)
        m_Share->setGeometry(width() - 4 - 3 * step, y, bw, h);
    const int fieldX = pad ? 166 : 111;
    // The field ends 2 units before the leftmost button on the right. On a non-pad bar 375 wide
    // with three buttons that is 375 - 4 - 126 - 2 = 243, so the field from 111 is 132 wide;
    // without share it is 174.
    const int right = width() - 4 - (m_Share ? 3 : 2) * step - 2;
    m_TextField->setGeometry(fieldX, y + 3, qMax(40, right - fieldX), h - 5);
}

void ReaderMainToolbar::setBookmarkState(bool state)
{
    const int value = state ? 1 : 0;
    // m_MarkState starts at -1, so the first report differs from 0 and 1 alike and draws the icon;
    // later equal reports skip the redraw.
    if (value != m_MarkState) {
        m_MarkState = value;
        updateBookmarkImage();
    }
    m_Mark->setEnabled(true);
}

void ReaderMainToolbar::updateBookmarkImage()
{
    if (m_MarkState < 0)
        return;
    const QColor ink = CSkinManager::getSkinManager()->textColor();
    CSkinManager::ChangeButtonToNormalBorderAndImage_andImage(
        m_Mark, readerIcon(m_MarkState == 1 ? QStringLiteral("marked") : QStringLiteral("mark"), QSize(30, 30), ink));
    m_Mark->setEnabled(true);
}

void ReaderMainToolbar::hideToolbar()
{
    if (!m_Fade.isShown())
        return;
    m_Fade.fadeOut();
    m_TextField->clearFocus();
}

void ReaderMainToolbar::showToolbar()
{
    if (m_Fade.isShown())
        return;
    // The icon is drawn again before it appears, in the text colour the skin has now.
    updateBookmarkImage();
    m_Fade.fadeIn();
    raise();
}
