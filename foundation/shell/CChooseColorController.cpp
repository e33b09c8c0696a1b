/*
 * Keeps one colour in step between a wheel, three number fields and a swatch, and hands it to a
 * delegate on confirmation. The shared state is m_Color: the wheel writes it through
 * colorPickerDidChangeSelection, typed text through textFieldTextChange and takeColorFromFields,
 * and both paths end in showColor, which repaints the labels and the swatch. m_InFieldChange marks
 * field writes made by the code, so that they are not taken for typing. loadView has to run before
 * viewDidLoad and the layout, which use its widgets without checking for null.
 */
#include "foundation/shell/CChooseColorController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/CSliderOnView.h"
#include "appearance/RSBrightnessSlider.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CPanelScrollView.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/ColorWheel.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>

#include <algorithm>

namespace {
// The leading integer of a text, as C's atoi reads it (0 for none); far
// out-of-range values are held at the int's ends.
qint64 leadingInteger(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0;
    QString digits = m.captured(1);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (digits.size() > 12)
        return negative ? -999999 : 999999;
    return digits.toLongLong();
}

int channelFromFloat(float f)
{
    // The cast cuts off the fraction, so a product of 127.99999 from float rounding would become
    // 127; the small addition lifts it over 128 first.
    return qBound(0, int(f * 255.0 + 1e-4), 255);
}

QString chooserText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}
} // namespace

CChooseColorController* CChooseColorController::createChooseColorController(CChooseColorControllerDelegate* delegate,
                                                                            const QColor& startColor)
{
    auto* page = new CChooseColorController(CFunction::changeNibName(QStringLiteral("CChooseColorController")));
    // The widgets do not exist yet, so the start colour is only stored here and viewDidLoad shows
    // it.
    page->setChooseColorDelegate(delegate);
    page->setStartColor(startColor);
    return page;
}

CChooseColorController::CChooseColorController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
}

QString CChooseColorController::normalizedChannelText(const QString& text)
{
    // Samples: "300" gives "255", "-5" gives "0", "007" gives "7", "12x" gives "12", and "abc"
    // gives "0" because leadingInteger finds no number.
    if (text.isEmpty())
        return QStringLiteral("0");
    const qint64 v = leadingInteger(text);
    if (v < 0)
        return QStringLiteral("0");
    if (v > 255)
        return QStringLiteral("255");
    return QString::number(v);
}

QColor CChooseColorController::contrastColor(const QColor& color)
{
    // Both branches stay within a channel's range: 0 to 135 becomes 120 to 255, and 136 to 255
    // becomes 1 to 120. Each channel therefore moves by at least 120 and never wraps.
    const auto flip = [](int c) { return c <= 135 ? c + 120 : c - 135; };
    return QColor(flip(color.red()), flip(color.green()), flip(color.blue()));
}

void CChooseColorController::setChooseColorDelegate(CChooseColorControllerDelegate* delegate)
{
    m_Delegate = delegate;
    // The interface is no QObject, but an implementing class may also be one; then the QPointer
    // turns null when it is destroyed. The flag remembers that there was an object to watch, so
    // sureChoose can tell a destroyed delegate from a plain one. A plain delegate has to outlive
    // its use here.
    m_DelegateGuard = dynamic_cast<QObject*>(delegate);
    m_DelegateIsObject = m_DelegateGuard != nullptr;
}

void CChooseColorController::setStartColor(const QColor& color)
{
    m_Color = color.isValid() ? color : QColor(Qt::white);
    // Before loadView the field pointers are null and there is nothing to refresh.
    if (m_Fields[0])
        showColorInFields(m_Color);
}

void CChooseColorController::loadView()
{
    CBaseViewController::loadView();
    m_Panel = new QWidget;
    m_Panel->setObjectName(QStringLiteral("ChooseColorPanel"));
    m_Wheel = new platform::ColorWheel(m_Panel);
    m_Wheel->setObjectName(QStringLiteral("m_ColorPicker"));
    m_SliderBase = new CSliderOnView(m_Panel);
    m_Slider = new RSBrightnessSlider(m_SliderBase);
    m_Slider->setObjectName(QStringLiteral("m_BrightnessSlider"));
    m_Note = new platform::Label(m_Panel);
    m_Note->setObjectName(QStringLiteral("m_NoteSliderUse"));
    m_Note->setAlignment(Qt::AlignCenter);
    m_Note->setNumberOfLines(0);
    const char* names[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        m_Labels[i] = new platform::Label(QString::fromLatin1(names[i]), m_Panel);
        m_Labels[i]->setAlignment(Qt::AlignCenter);
        m_Labels[i]->setAutoFillBackground(true);
        m_Fields[i] = new QLineEdit(m_Panel);
        m_Fields[i]->setObjectName(QStringLiteral("m_%1TextField").arg(QLatin1String(names[i])));
        m_Fields[i]->setAlignment(Qt::AlignCenter);
        QLineEdit* field = m_Fields[i];
        // textChanged also fires for setText, not just for typing, which is why the handler needs
        // m_InFieldChange. The pointer is captured by value so that each connection knows its own
        // field.
        connect(field, &QLineEdit::textChanged, this, [this, field] { textFieldTextChange(field); });
        connect(field, &QLineEdit::returnPressed, field, [field] { field->clearFocus(); });
    }
    m_Swatch = new QWidget(m_Panel);
    m_Swatch->setObjectName(QStringLiteral("m_ColorView"));
    m_Scroll = createPanelScrollView(m_ContentViewForAllInterface(), m_Panel);
    m_SureItem = new platform::BarButtonItem(this);
    connect(m_Wheel, &platform::ColorWheel::colorPickerDidChangeSelection, this,
            &CChooseColorController::colorPickerDidChangeSelection);
    connect(m_Wheel, &platform::ColorWheel::colorPickerTouchEndChangeSelection, this,
            &CChooseColorController::colorPickerTouchEndChangeSelection);
}

void CChooseColorController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CSkinManager* skin = CSkinManager::getSkinManager();
    CReInterface::changeNavigationBarTitleNormal(chooserText("color"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_SureItem, chooserText("sure"), [this] { sureChoose(); });
    m_NavigationItem()->setRightBarButtonItem(m_SureItem);
    CSkinManager::changeNormalTextLabel(m_Note, 0, chooserText("clickSliderNote"));
    m_Note->setTextColor(skin->textNormalColor());
    for (platform::Label* label : m_Labels)
        label->setFont(skin->font());
    for (QLineEdit* field : m_Fields) {
        field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2;"
                                            " border-radius: 5px; }")
                                 .arg(skin->textColor().name(), skin->borderColor().name()));
        field->setFont(skin->font());
    }
    // The fields are filled first because takeColorFromFields reads them back. The round trip
    // reduces the start colour to whole channel values and drops any transparency, and the wheel
    // then starts from that same colour.
    showColorInFields(m_Color);
    takeColorFromFields();
    m_Wheel->setSelectionColor(m_Color);
    m_Wheel->setBackgroundColor(Qt::transparent);
    m_Slider->setColorPicker(m_Wheel);
    m_Slider->setUseCustomSlider(true);
}

void CChooseColorController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    m_Scroll->setGeometry(content->rect());
    const int w = content->width();
    const bool pad = platform::Device::isPad();
    // On a phone 320 wide, side is 280 and left is 20; on a pad 768 wide, they are 360 and 204.
    // The lower limit of 120 wins over the margins in a very narrow window.
    const int side = qMax(120, qMin(w - 40, pad ? 360 : 280));
    const int left = (w - side) / 2;
    int y = 20;
    m_Wheel->setGeometry(left, y, side, side);
    y += side + 12;
    // The base reaches 10 beyond the wheel on both sides and the slider sits 10 inside it, so the
    // slider lines up with the wheel's edges.
    m_SliderBase->setGeometry(left - 10, y, side + 20, 40);
    m_Slider->setGeometry(10, 3, side, 34);
    y += 42;
    const int noteHeight = qMax(24, m_Note->heightForWidth(side));
    m_Note->setGeometry(left, y, side, noteHeight);
    y += noteHeight + 10;
    // R, G and B side by side: a label and its field each.
    const int gap = 10;
    // With side 280 a group is 86 wide: the label takes 26, a space 4 and the field 56.
    const int groupW = (side - 2 * gap) / 3;
    const int labelW = 26;
    for (int i = 0; i < 3; ++i) {
        const int x = left + i * (groupW + gap);
        m_Labels[i]->setGeometry(x, y, labelW, 36);
        m_Fields[i]->setGeometry(x + labelW + 4, y, groupW - labelW - 4, 36);
    }
    y += 48;
    m_Swatch->setGeometry(left, y, side, 44);
    y += 44 + 30;
    const QSize screen = view()->size();
    // The longer screen edge, less the height taken outside the content, is the minimum, so a
    // rotation does not change it: 400 by 800 and 800 by 400, each with 60 taken, both give 740. A
    // taller column of controls wins through y.
    m_Panel->resize(w, qMax(qMax(screen.width(), screen.height()) - (view()->height() - content->height()), y));
}

void CChooseColorController::showColorInFields(const QColor& color)
{
    // Callers pass m_Color itself by reference. Without the flag, the first setText would run
    // takeColorFromFields with the new red and the old green and blue, and overwrite the colour
    // still being shown.
    m_InFieldChange = true;
    m_Fields[0]->setText(QString::number(channelFromFloat(color.redF())));
    m_Fields[1]->setText(QString::number(channelFromFloat(color.greenF())));
    m_Fields[2]->setText(QString::number(channelFromFloat(color.blueF())));
    m_InFieldChange = false;
}

void CChooseColorController::takeColorFromFields()
{
    int c[3];
    // Clamping happens on the 64-bit value, before the cast to int; an empty field counts as 0.
    for (int i = 0; i < 3; ++i)
        c[i] = int(std::clamp<qint64>(leadingInteger(m_Fields[i]->text()), 0, 255));
    m_Color = QColor(c[0], c[1], c[2]);
    showColor();
}

void CChooseColorController::showColor()
{
    const QColor contrast = contrastColor(m_Color);
    for (platform::Label* label : m_Labels) {
        label->setTextColor(contrast);
        label->setBackgroundColor(m_Color);
    }
    // The selector works through the object name given in loadView; the two have to stay the same.
    m_Swatch->setStyleSheet(QStringLiteral("#m_ColorView { background: %1; border: 1px solid %2; }")
                                .arg(m_Color.name(), CSkinManager::getSkinManager()->borderColor().name()));
}

void CChooseColorController::colorPickerDidChangeSelection()
{
    m_Color = m_Wheel->selectionColor();
    // The fields show rounded channels, while m_Color keeps the wheel's own value because it is
    // not read back from them.
    showColorInFields(m_Color);
    showColor();
}

void CChooseColorController::textFieldTextChange(QLineEdit* field)
{
    if (m_InFieldChange)
        return;
    // The setText below emits textChanged again, and the flag makes that nested call return at
    // once. Text that is already normal is not rewritten, since setText would move the cursor to
    // the end.
    m_InFieldChange = true;
    const QString shown = normalizedChannelText(field->text());
    if (shown != field->text())
        field->setText(shown);
    m_InFieldChange = false;
    takeColorFromFields();
}

void CChooseColorController::sureChoose()
{
    // A delegate that was a QObject and has since been destroyed is skipped; the page closes in
    // either case.
    if (m_Delegate && (!m_DelegateIsObject || m_DelegateGuard))
        m_Delegate->sureChooseColor(m_Color);
    CEffectManager::dismissViewControllerEffect(this, CFunction::getPresentingViewController(this));
}
