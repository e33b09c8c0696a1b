/*
 * Holds the app's one theme and turns a few chosen values (colours, font, picture) into the
 * colours, fonts and images that the static styling functions put on labels, buttons and fields.
 * Changing a colour, font or picture runs deriveColors(), rebuildFonts() or prepareBackground() to
 * refresh what depends on it, and saves on request. The chosen text and edge colours are kept
 * apart from the readable ones derived from them. Styling reads the theme at the moment of the
 * call, so a control must be styled again after a change.
 */
#include "appearance/CSkinManager.h"

#include "appearance/CImageManager.h"
#include "appearance/MyNavigationBar.h"
#include "foundation/engine/CFontNames.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/widgets/Tint.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/FieldColours.h"
#include "platform/widgets/FocusRing.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/TableView.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

const char* const kSkinFile = "skin.plist";
// Contrast the edge colour keeps on the background and the bars.
constexpr double kEdgeContrast = 5.4;
// What the edge of a control needs against what lies around it.
constexpr double kControlContrast = 3.0;
CSkinManager* g_skin = nullptr;

QColor withAlpha(const QColor& c, qreal a)
{
    QColor out = c;
    out.setAlphaF(a);
    return out;
}

// Truncates instead of rounding: 0.5 gives 127, not 128.
int channel(qreal component)
{
    return int(component * 255);
}

// A colour array of the file: three reals 0..1. Anything else is no colour.
QColor colorFromArray(const QVariant& v)
{
    const QVariantList list = v.toList();
    if (v.typeId() != QMetaType::QVariantList || list.size() < 3)
        return {};
    return CFunction::getUIColorFromRGB(list);
}

} // namespace

// Sets up the default theme; load() puts the saved values on top. The order counts: fonts and
// colours are derived from the fields set first, and deriveColors() blanks the two special
// background colours, so they are filled in last. It also sets the application's tint, even for
// the temporary object in changeToBeginTheme().
CSkinManager::CSkinManager()
{
    m_TextFontSize = platform::Device::isPad() ? 22 : 17;
    m_TextFontName = systemFontName();
    m_BackColor = QColor::fromRgbF(1, 1, 1, 1);
    m_ThemeTextColor = QColor::fromRgbF(32 / 255.0, 32 / 255.0, 32 / 255.0, 1);
    m_ThemeEdgeColor = QColor::fromRgbF(0, 122 / 255.0, 1, 1);
    m_IsBackGroundUseImageOrColor = false;
    m_LineSpace = 0;
    rebuildFonts();
    deriveColors();
    changeTextShadow();
    m_SpecialBackColor = m_BarBackColor;
    m_SpecialBackColor2 = m_BackColor;
}

CSkinManager* CSkinManager::getSkinManager()
{
    if (!g_skin) {
        // Stored before load() runs, so that code which asks for the manager during loading gets
        // this object and does not start a second one.
        g_skin = new CSkinManager;
        g_skin->load();
    }
    return g_skin;
}

void CSkinManager::resetForTesting()
{
    // Pointers taken earlier dangle after this; the next getSkinManager() reads the file again.
    delete g_skin;
    g_skin = nullptr;
}

QString CSkinManager::systemFontName()
{
    return CFontNames::systemFontName();
}

bool CSkinManager::fontExists(const QString& name)
{
    return CFontNames::fontExists(name);
}

// ---- fonts ---------------------------------------------------------------

void CSkinManager::rebuildFonts()
{
    if (m_TextFontName.isEmpty() || m_TextFontSize <= 0)
        return;
    auto make = [this](int size) {
        QFont f(m_TextFontName);
        // A pixel size has to be positive, and the smaller variants can fall below 1: text size 3
        // would give -1 for m_SmallSub4.
        f.setPixelSize(qMax(1, size));
        return f;
    };
    m_Font = make(m_TextFontSize);
    m_SmallSub2 = make(m_TextFontSize - 2);
    m_SmallSub4 = make(m_TextFontSize - 4);
    m_BigAdd2 = make(m_TextFontSize + 2);
    m_BigAdd4 = make(m_TextFontSize + 4);
}

void CSkinManager::setTextFont(int size, bool andIsSave)
{
    if (size <= 0)
        return;
    m_TextFontSize = size;
    rebuildFonts();
    if (andIsSave)
        save();
}

void CSkinManager::setTextFontName(const QString& name, bool andIsSave)
{
    if (name.isEmpty())
        return;
    m_TextFontName = name;
    rebuildFonts();
    if (andIsSave)
        save();
}

// Each part is taken on its own: an empty name with size 20 changes only the size. Unlike the two
// setters above, it rebuilds and saves even when neither part is usable.
void CSkinManager::setTextFontName(const QString& name, int fontSize, bool andIsSave)
{
    if (!name.isEmpty())
        m_TextFontName = name;
    if (fontSize > 0)
        m_TextFontSize = fontSize;
    rebuildFonts();
    if (andIsSave)
        save();
}

// ---- colours -------------------------------------------------------------

void CSkinManager::deriveColors()
{
    // The bars are the background darkened by 10 a channel, with 0 as the floor: 255 gives 245, 4
    // gives 0. randomColor() also reads these three numbers.
    m_BackR = qMax(channel(m_BackColor.redF()), 10) - 10;
    m_BackG = qMax(channel(m_BackColor.greenF()), 10) - 10;
    m_BackB = qMax(channel(m_BackColor.blueF()), 10) - 10;
    m_BarBackColor = QColor(m_BackR, m_BackG, m_BackB);
    // Texts stay readable on the background and on the bars: the theme's
    // colours, else the nearest that are.
    // The bars' own shades ask a little more of the edge colour; quiet texts
    // also sit on the faint bands of section headers.
    using platform::ColorContrast;
    // Over a background picture they are read on the picture's colours.
    const QList<QColor> backs =
        m_PictureBacks.isEmpty() ? QList<QColor>{m_BackColor, m_BarBackColor} : m_PictureBacks;
    const QColor under = backs.first();
    m_TextColor = ColorContrast::readable(m_ThemeTextColor, backs);
    m_TextEdgeColor = ColorContrast::readable(m_ThemeEdgeColor, backs, kEdgeContrast);
    m_TextNormalColor = ColorContrast::readable(withAlpha(m_TextColor, 0.8), backs);
    const QColor band = ColorContrast::over(withAlpha(m_TextColor, 0.15), under);
    m_TextNoImportColor = ColorContrast::readable(withAlpha(m_TextColor, 0.35), QList<QColor>(backs) << band);
    // This and the next three stay translucent and are not checked for contrast; rowArrowColor()
    // raises the first one where it has to show as an arrow.
    m_TextNoMoreImportColor = withAlpha(m_TextColor, 0.15);
    m_TextHardToSee = withAlpha(m_TextColor, 0.03);
    m_ClickDownTextColor = withAlpha(m_TextEdgeColor, 0.5);
    m_BorderColor = withAlpha(m_TextEdgeColor, 0.15);
    // Invalid means not worked out yet: specialBackColor() and specialBackColor2() fill these in
    // when asked. Callers that already know the values set them after this function.
    m_SpecialBackColor = QColor();
    m_SpecialBackColor2 = QColor();
    // Controls without colours of their own take the theme's.
    platform::Tint::setTint(m_TextEdgeColor);
    platform::Tint::setSwitchOn(m_TextEdgeColor);
}

// Picks whichever of white and near-black contrasts more with the fill, white on a tie: yellow
// gets the dark mark, navy the white one.
QColor CSkinManager::markOn(const QColor& fill)
{
    const QColor white(Qt::white), dark(0x20, 0x20, 0x20);
    return contrastRatio(white, fill) >= contrastRatio(dark, fill) ? white : dark;
}

// Shadow colour for a label. Text in the edge colour gets the quiet text colour, since the faded
// edge colour behind it would be its own hue.
QColor CSkinManager::showTextEdgeColor(const QColor& color) const
{
    return color == m_TextEdgeColor ? m_TextNoImportColor : m_ClickDownTextColor;
}

QColor CSkinManager::readableOnBands(const QColor& text, const QList<QColor>& bands) const
{
    using platform::ColorContrast;
    const QList<QColor> unders =
        m_PictureBacks.isEmpty() ? QList<QColor>{m_BackColor, m_BarBackColor} : m_PictureBacks;
    QList<QColor> backs;
    // Each band is laid over each ground, so two bands on the plain theme give four colours for
    // the text to stand out from.
    for (const QColor& band : bands)
        for (const QColor& under : unders)
            backs << ColorContrast::over(band, under);
    // A little more than text needs: the glyphs sit on a tab's edge.
    return ColorContrast::readable(text, backs, kEdgeContrast);
}

// Worked out once and kept until deriveColors() or prepareBackground() resets it. With a picture
// it is the most frequent colour, darkened by 10 like the bars; without one, the bar colour. The
// picture case also overwrites m_BackR, m_BackG and m_BackB, so randomColor() then compares with
// the picture's colour instead of the plain one.
QColor CSkinManager::specialBackColor()
{
    if (!m_SpecialBackColor.isValid()) {
        const QColor dominant = mostColor(backImage());
        if (dominant.isValid()) {
            m_BackR = qMax(channel(dominant.redF()), 10) - 10;
            m_BackG = qMax(channel(dominant.greenF()), 10) - 10;
            m_BackB = qMax(channel(dominant.blueF()), 10) - 10;
            m_SpecialBackColor = QColor(m_BackR, m_BackG, m_BackB);
        } else {
            m_SpecialBackColor = m_BarBackColor;
        }
    }
    return m_SpecialBackColor;
}

QColor CSkinManager::specialBackColor2()
{
    if (!m_SpecialBackColor2.isValid()) {
        const QColor dominant = mostColor(backImage());
        m_SpecialBackColor2 = dominant.isValid() ? dominant : m_BackColor;
    }
    return m_SpecialBackColor2;
}

QColor CSkinManager::specialBackColor2Alpha85()
{
    return withAlpha(specialBackColor2(), 0.85);
}

// Draws each channel from 0 to 255 and moves one that hits the background's: 245 becomes 250.
// Above 250, adding 5 would leave the range, so the channel is drawn again. This ensures no
// contrast; readableRandomColor() tests for that.
QColor CSkinManager::randomColor() const
{
    auto* rng = QRandomGenerator::global();
    const int base[3] = {m_BackR, m_BackG, m_BackB};
    int c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = int(rng->bounded(256));
        if (c[i] == base[i]) {
            if (c[i] <= 250)
                c[i] += 5;
            else
                c[i] = int(rng->bounded(256));
        }
    }
    return QColor(c[0], c[1], c[2]);
}

QColor CSkinManager::textOrRandomColor() const
{
    return CGlobals::getGlobals()->getIsNeedRandomColor() ? randomColor() : m_TextColor;
}

QColor CSkinManager::cellPointcolor()
{
    if (!CGlobals::getGlobals()->getIsNeedRandomColor())
        return m_TextEdgeColor;
    return readableRandomColor(specialBackColor2());
}

QColor CSkinManager::readableRandomColor(const QColor& back) const
{
    constexpr double kReadable = 3.0;
    // Bounded, so that a ground on which few colours reach the contrast cannot hold up the caller.
    for (int tries = 0; tries < 200; ++tries) {
        const QColor r = randomColor();
        if (contrastRatio(r, back) >= kReadable)
            return r;
    }
    return m_TextEdgeColor;
}

double CSkinManager::contrastRatio(const QColor& a, const QColor& b)
{
    return platform::ColorContrast::ratio(a, b);
}

// Keeps one random colour per row, so that a redrawn row looks the same. The colours were tested
// against one ground and are dropped when it changes. The list is filled up to the row asked for:
// row 4 on an empty list draws five colours.
QColor CSkinManager::cellPointcolor(int row)
{
    if (row < 0 || !CGlobals::getGlobals()->getIsNeedRandomColor())
        return m_TextEdgeColor;
    const QColor back = specialBackColor2();
    if (back != m_MarkerBack) {
        m_MarkerColors.clear();
        m_MarkerBack = back;
    }
    while (m_MarkerColors.size() <= row)
        m_MarkerColors << readableRandomColor(back);
    return m_MarkerColors.at(row);
}

void CSkinManager::changeBackColor(const QColor& color, bool andIsSave)
{
    if (!color.isValid())
        return;
    // While m_PictureBacks is filled, the texts are still measured against the picture; the bar
    // colour does follow the new background.
    m_BackColor = color;
    deriveColors();
    if (andIsSave)
        save();
}

void CSkinManager::changeTextColor(const QColor& color, bool andIsSave)
{
    if (!color.isValid())
        return;
    m_ThemeTextColor = color;
    deriveColors();
    if (andIsSave)
        save();
}

void CSkinManager::changeTextEdgeColor(const QColor& color, bool andIsSave)
{
    if (!color.isValid())
        return;
    m_ThemeEdgeColor = color;
    deriveColors();
    if (andIsSave)
        save();
}

// ---- background ----------------------------------------------------------

QList<QColor> CSkinManager::pictureBacks(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // A small copy is enough for its mean and its ends of lightness.
    const QImage small = picture.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    QList<QColor> pixels;
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            const QColor c = small.pixelColor(x, y);
            pixels << c;
            r += c.redF();
            g += c.greenF();
            b += c.blueF();
        }
    }
    const double n = double(pixels.size());
    // Contrast against black rises with luminance, so this sorts from dark to light.
    std::sort(pixels.begin(), pixels.end(), [](const QColor& a, const QColor& c) {
        return platform::ColorContrast::ratio(a, Qt::black) < platform::ColorContrast::ratio(c, Qt::black);
    });
    // A tenth is cut off at both ends so that a few extreme pixels do not set the limits: of the
    // 1024 pixels, entries 102 and 921 are returned. The mean has to stay first, as deriveColors()
    // takes the first entry as the ground under section bands.
    const qsizetype tenth = pixels.size() / 10;
    return {QColor::fromRgbF(float(r / n), float(g / n), float(b / n)), pixels.at(tenth),
            pixels.at(pixels.size() - 1 - tenth)};
}

// The picture's colours must be in place before deriveColors(), which measures the texts against
// them. A picture that cannot be had leaves the list empty, and deriveColors() then uses the plain
// colours.
void CSkinManager::prepareBackground()
{
    m_PictureBacks.clear();
    if (m_IsBackGroundUseImageOrColor) {
        const QImage picture = CImageManager::getOrCreatePubImage(CFunction::changeBackImage(), false);
        m_PictureBacks = pictureBacks(picture);
        deriveColors();
        if (!picture.isNull()) {
            CGlobals* g = CGlobals::getGlobals();
            const QSizeF hen = g->getHenScreenFrame().size();
            const QSizeF shu = g->getShuScreenFrame().size();
            const QSizeF ps = platform::ImageRendering::pointSize(picture);
            const bool wide = ps.width() > ps.height();
            // The picture itself serves the frame of its own orientation, unscaled when its point
            // size already matches; the other frame gets a resized copy. An 800 by 600 picture is
            // wide, so its own frame is getHenScreenFrame() and the copy is for
            // getShuScreenFrame(). A square one counts as not wide.
            const QSizeF own = wide ? hen : shu;
            const QSizeF other = wide ? shu : hen;
            QImage same = ps == own ? picture : CFunction::changeImageToSizeImage(picture, own);
            QImage turned = CFunction::changeImageToSizeImage(picture, other);
            m_ImageHen = wide ? same : turned;
            m_ImageShu = wide ? turned : same;
        }
        m_SpecialBackColor = QColor();
        m_SpecialBackColor2 = QColor();
    } else {
        deriveColors();
        m_ImageShu = QImage();
        m_ImageHen = QImage();
        // Known at once without a picture, and set after deriveColors(), which has just blanked
        // both.
        m_SpecialBackColor = m_BarBackColor;
        m_SpecialBackColor2 = m_BackColor;
    }
    MyNavigationBar::clearSaveNavigationBarImage();
}

void CSkinManager::setBackGroundUseImage(bool useImage, bool andIsSave)
{
    m_IsBackGroundUseImageOrColor = useImage;
    prepareBackground();
    if (andIsSave)
        save();
}

QImage CSkinManager::backImage() const
{
    return CGlobals::getGlobals()->getIsAutoRotateToLeftRight() ? m_ImageHen : m_ImageShu;
}

// Falls back to the stored picture, so this can return one even while the plain colour is the
// background. backImage() is null in that case.
QImage CSkinManager::backFullImage() const
{
    const QImage img = backImage();
    if (!img.isNull())
        return img;
    return CImageManager::getOrCreatePubImage(CFunction::changeBackImage(), false);
}

QImage CSkinManager::backImageSmall() const
{
    const QImage full = backFullImage();
    if (full.isNull())
        return {};
    return CFunction::changeImageToSizeImage(full, QSizeF(46, 67));
}

// The offset is a cached form of the shadow setting, while changeLabelText() also reads the
// setting itself. Call this after the setting changes, or labels combine the new setting with the
// old offset.
void CSkinManager::changeTextShadow()
{
    m_ShadowOffset = CGlobals::getGlobals()->getIsNeedShadow() ? QPointF(1, 0) : QPointF(0, 0);
}

void CSkinManager::setLineSpace(int lineSpace)
{
    setLineSpace(lineSpace, true);
}

void CSkinManager::setLineSpace(int lineSpace, bool andIsSave)
{
    m_LineSpace = lineSpace;
    if (andIsSave)
        save();
}

// ---- file ----------------------------------------------------------------

QVariantMap CSkinManager::toPropertyList() const
{
    QVariantMap m;
    m.insert(QStringLiteral("fontSize"), m_TextFontSize);
    m.insert(QStringLiteral("backGroundUseImage"), m_IsBackGroundUseImageOrColor);
    m.insert(QStringLiteral("lineSpace"), m_LineSpace);
    auto rgb = [](const QColor& c) {
        QVariantList l;
        for (const QVariant& v : CFunction::getRGBFromUIColor(c))
            l << QVariant(float(v.toDouble()));
        return l;
    };
    // The chosen colours are stored, not the readable ones. Storing m_TextColor would turn a
    // correction for the present background into the user's choice, and it would outlast that
    // background.
    m.insert(QStringLiteral("textColor"), rgb(m_ThemeTextColor));
    m.insert(QStringLiteral("textEdgeColor"), rgb(m_ThemeEdgeColor));
    m.insert(QStringLiteral("backGroundColor"), rgb(m_BackColor));
    m.insert(QStringLiteral("fontName"), m_TextFontName);
    return m;
}

bool CSkinManager::save() const
{
    return CPropertyFile::writeSettingsToFile(toPropertyList(), QString::fromLatin1(kSkinFile));
}

// The setters drop the result of save(), so a failed write has to be asked for here.
bool CSkinManager::lastSaveFailed() const
{
    return CPropertyFile::settingsWriteFailed(CPropertyFile::documentsFile(QString::fromLatin1(kSkinFile)));
}

// Assigns a default object over this one, so pointers from getSkinManager() stay valid. Without
// the save, the defaults last only until the file is loaded again.
void CSkinManager::changeToBeginTheme(bool andIsSave)
{
    *this = CSkinManager();
    if (andIsSave)
        save();
}

// Runs on a fresh object, whose defaults stand in for keys that the file lacks. Nothing is written
// back.
void CSkinManager::load()
{
    const QVariant file = CPropertyFile::readSettingsFromFile(QString::fromLatin1(kSkinFile), QMetaType::QVariantMap);
    if (!file.isValid())
        return;
    const QVariantMap m = file.toMap();
    // A missing or malformed text or edge colour keeps the default, so that
    // a damaged file never leaves white text on the white background.
    const QColor text = colorFromArray(m.value(QStringLiteral("textColor")));
    if (text.isValid())
        m_ThemeTextColor = text;
    const QColor edge = colorFromArray(m.value(QStringLiteral("textEdgeColor")));
    if (edge.isValid())
        m_ThemeEdgeColor = edge;
    if (m.contains(QStringLiteral("backGroundColor"))) {
        const QVariant v = m.value(QStringLiteral("backGroundColor"));
        m_BackColor = CFunction::getUIColorFromRGB(v.toList());
    }
    // Needed before the background step: a file without that key takes its special colours from
    // the values derived here. prepareBackground() derives once more, with the picture's colours.
    deriveColors();
    if (m.contains(QStringLiteral("backGroundUseImage"))) {
        m_IsBackGroundUseImageOrColor = m.value(QStringLiteral("backGroundUseImage")).toBool();
        prepareBackground();
    } else {
        m_SpecialBackColor = m_BarBackColor;
        m_SpecialBackColor2 = m_BackColor;
    }
    if (m.contains(QStringLiteral("fontSize")) && m.value(QStringLiteral("fontSize")).toInt() > 0)
        m_TextFontSize = m.value(QStringLiteral("fontSize")).toInt();
    if (m.contains(QStringLiteral("lineSpace")))
        m_LineSpace = m.value(QStringLiteral("lineSpace")).toInt();
    if (m.contains(QStringLiteral("fontName"))) {
        QString name = m.value(QStringLiteral("fontName")).toString();
        // A saved font may not exist on this device. The system font then takes its place in
        // memory, while the file keeps the old name until the next save.
        if (!fontExists(name))
            name = systemFontName();
        m_TextFontName = name;
    }
    rebuildFonts();
}

// ---- measuring -------------------------------------------------------------

QFont CSkinManager::fontForSizeOrType(int sizeOrType, const QFont& current)
{
    // One number carries two meanings: 0 to 4 pick a theme font, 5 and up is a pixel size, and a
    // negative one keeps the caller's font. With text size 17, 1 gives 15 pixels and 4 gives 21,
    // while 12 gives 12. Pixel sizes 1 to 4 cannot be asked for.
    CSkinManager* s = getSkinManager();
    switch (sizeOrType) {
    case 0: return s->m_Font;
    case 1: return s->m_SmallSub2;
    case 2: return s->m_SmallSub4;
    case 3: return s->m_BigAdd2;
    case 4: return s->m_BigAdd4;
    default:
        break;
    }
    if (sizeOrType < 0)
        return current;
    QFont f(s->m_TextFontName);
    f.setPixelSize(sizeOrType);
    return f;
}

// Distance of the text size from the device's default, for layouts that grow with it. Where
// isPad() is false, size 20 gives 3 and size 15 gives -2.
int CSkinManager::addTheHeightUseTextSize()
{
    const int size = getSkinManager()->m_Font.pixelSize();
    return size - (platform::Device::isPad() ? 22 : 17);
}

int CSkinManager::addTheHeightUseTextSizeForCell()
{
    // Three pixels for each step of text size, so 20 against 17 gives 9; smaller text does not
    // shrink the cell.
    const int v = addTheHeightUseTextSize();
    return v <= 0 ? 0 : 3 * v;
}

int CSkinManager::addTheHeightUseTextSizeForButton()
{
    return qMax(0, addTheHeightUseTextSize());
}

int CSkinManager::addTheHeightUseTextSizeForTableSection()
{
    return qMax(0, addTheHeightUseTextSize());
}

// Not floored at zero like the cell, button and section variants: 15 against 17 gives -4.
int CSkinManager::addTheHeightUseTextField()
{
    return 2 * addTheHeightUseTextSize();
}

// A negative size has no control to take a font from, so it means the application's default font.
// An empty text has width 0 but still the font's height, whereas getLabelStringSize() gives 0 by
// 0.
QSizeF CSkinManager::getStringSize(const QString& text, int sizeOrType)
{
    const QFont f = sizeOrType < 0 ? QFont() : fontForSizeOrType(sizeOrType, QFont());
    QFontMetricsF fm(f);
    return QSizeF(fm.horizontalAdvance(text), fm.height());
}

QSizeF CSkinManager::getLabelStringSize(const platform::Label* label)
{
    if (!label || label->text().isEmpty())
        return QSizeF(0, 0);
    QFontMetricsF fm(label->font());
    return QSizeF(fm.horizontalAdvance(label->text()), fm.height());
}

// ---- labels ----------------------------------------------------------------

void CSkinManager::changeLabelText(platform::Label* label, int sizeOrType, const QColor& textColor)
{
    // The label functions below end here and rely on this check; they guard only their own calls
    // on the label.
    if (!label)
        return;
    CSkinManager* s = getSkinManager();
    label->setTextColor(textColor);
    if (CGlobals::getGlobals()->getIsNeedShadow())
        label->setShadowColor(s->showTextEdgeColor(textColor));
    else
        label->setShadowColor(QColor());
    label->setShadowOffset(s->m_ShadowOffset);
    label->setFont(fontForSizeOrType(sizeOrType, label->font()));
    label->setAdjustsFontSizeToFitWidth(true);
}

void CSkinManager::changeLabelTextNormalColor(platform::Label* l, int t) { changeLabelText(l, t, getSkinManager()->m_TextNormalColor); }
void CSkinManager::changeLabelTextColor(platform::Label* l, int t) { changeLabelText(l, t, getSkinManager()->m_TextColor); }
void CSkinManager::changeLabelTextEdgeColor(platform::Label* l, int t) { changeLabelText(l, t, getSkinManager()->m_TextEdgeColor); }
void CSkinManager::changeLabelTextClickColor(platform::Label* l, int t) { changeLabelTextEdgeColor(l, t); }
void CSkinManager::changeLabelTextNavigationBarColor(platform::Label* l, int t) { changeLabelTextEdgeColor(l, t); }
void CSkinManager::changeLabelTextNoImportColor(platform::Label* l, int t) { changeLabelText(l, t, getSkinManager()->m_TextNoImportColor); }
void CSkinManager::changeNormalLabelText(platform::Label* l) { changeLabelTextColor(l, 0); }
void CSkinManager::changeCellNormalLabelText(platform::Label* l) { changeLabelTextColor(l, 0); }
void CSkinManager::changeNormalLabelNormalColorText(platform::Label* l) { changeLabelTextNormalColor(l, 1); }
void CSkinManager::changeCellNormalLabelTextNormalColor(platform::Label* l) { changeLabelTextNormalColor(l, 1); }
void CSkinManager::changeNormalLabelNoImportColorText(platform::Label* l) { changeLabelTextNoImportColor(l, 2); }
void CSkinManager::changeCellGreyLabelText(platform::Label* l) { changeLabelTextNoImportColor(l, 2); }
void CSkinManager::changeNormalLabelTextClickColor(platform::Label* l) { changeLabelTextEdgeColor(l, 0); }

void CSkinManager::changeNormalTextLabel(platform::Label* l, int t, const QString& text)
{
    if (l)
        l->setText(text);
    changeLabelTextNormalColor(l, t);
}

void CSkinManager::changeTextColorLabel(platform::Label* l, int t, const QString& text)
{
    if (l)
        l->setText(text);
    changeLabelTextColor(l, t);
}

void CSkinManager::changeTextEdgeColorLabel(platform::Label* l, int t, const QString& text)
{
    if (l)
        l->setText(text);
    changeLabelTextEdgeColor(l, t);
}

void CSkinManager::changeTextNavigationBarColorLabel(platform::Label* l, int t, const QString& text)
{
    changeTextEdgeColorLabel(l, t, text);
}

void CSkinManager::changeAllNormalTextLabel(platform::Label* l, const QString& text)
{
    if (l)
        l->setText(text);
    changeLabelTextNormalColor(l, 1);
}

void CSkinManager::changeAllTextLabelTextColor(platform::Label* l, const QString& text)
{
    if (l)
        l->setText(text);
    changeLabelTextColor(l, 0);
}

void CSkinManager::changeNormalLabelNoBackImg(platform::Label* l, int t) { changeLabelTextNormalColor(l, t); }
void CSkinManager::changeCellLabelText(platform::Label* l, int t) { changeLabelTextNormalColor(l, t); }

void CSkinManager::changeNormalLabel(platform::Label* l, int t)
{
    changeLabelTextNormalColor(l, t);
    if (!l)
        return;
    // The pattern is scaled to the label's size at this moment, so give the label its size first
    // and call again after a resize.
    const QImage back = CImageManager::getOrCreatePubImage(QStringLiteral("node/phonenum.png"), true);
    if (!back.isNull())
        l->setBackgroundPattern(CFunction::changeImageToSizeImageDirect(back, QSizeF(l->size())));
    l->setAlpha(0.5);
}

// ---- buttons ---------------------------------------------------------------

void CSkinManager::changeButtonText(platform::Button* button, int sizeOrType, int borderType)
{
    if (!button)
        return;
    CSkinManager* s = getSkinManager();
    button->setTintColor(s->m_TextEdgeColor);
    button->setTitleColor(s->m_TextEdgeColor, platform::Button::Normal);
    button->setTitleColor(s->m_ClickDownTextColor, platform::Button::Highlighted);
    button->setTitleColor(s->m_ClickDownTextColor, platform::Button::Selected);
    button->setTitleColor(s->m_ClickDownTextColor, platform::Button::Disabled);
    button->setTitleShadowColor(s->m_TextNoImportColor, platform::Button::Normal);
    button->setTitleShadowOffset(CGlobals::getGlobals()->getIsNeedShadow() ? s->m_ShadowOffset : QPointF());
    button->setFont(fontForSizeOrType(sizeOrType, button->font()));
    button->setAdjustsFontSizeToFitWidth(true);
    // Type 1 is the thin rounded border. Type 2 replaces it by the back button outline, drawn for
    // the current size, so the button must have its size first. Other values, such as 0, touch
    // neither border nor background.
    if (borderType == 1) {
        button->setBorder(1, s->m_BorderColor, 5);
    } else if (borderType == 2) {
        button->setBorder(0, QColor(), 0);
        button->setBackgroundImage(drawBackButtonImage(QSizeF(button->size())), platform::Button::Normal);
    }
}

void CSkinManager::changeButtonToNoBorderAndText(platform::Button* b, const QString& text)
{
    changeButtonText(b, 0, 0);
    // A null text keeps the title the button has; an empty but non-null one replaces it. The
    // functions below that take a text follow the same rule.
    if (b && !text.isNull())
        b->setTitle(text);
}

void CSkinManager::changeButtonToNormalBorderAndText(platform::Button* b, const QString& text)
{
    changeButtonText(b, 0, 1);
    if (b && !text.isNull())
        b->setTitle(text);
}

void CSkinManager::changeButtonToNormalBackBorderAndText(platform::Button* b, const QString& text)
{
    changeButtonText(b, 2, 2);
    if (b && !text.isNull())
        b->setTitle(text);
}

void CSkinManager::ChangeButtonToNormalBorderAndImage_andImage(platform::Button* b, const QImage& image)
{
    changeButtonText(b, 0, 1);
    if (b)
        b->setImage(image);
}

void CSkinManager::ChangeButtonToNormalBorderAndImage_andTempImage(platform::Button* b, const QImage& image)
{
    changeButtonText(b, 0, 1);
    if (!b)
        return;
    b->setTintColor(getSkinManager()->m_TextEdgeColor);
    b->setImage(platform::ImageRendering::withMode(image, platform::ImageRendering::Mode::Template));
}

void CSkinManager::changeButtonToNoBorderAndImage_andImage(platform::Button* b, const QImage& image)
{
    changeButtonText(b, 0, 0);
    if (b)
        b->setImage(image);
}

void CSkinManager::changeButtonToNoBorderAndImage_andTempImage(platform::Button* b, const QImage& image)
{
    changeButtonText(b, 0, 0);
    if (!b)
        return;
    b->setTintColor(getSkinManager()->m_TextEdgeColor);
    b->setImage(platform::ImageRendering::withMode(image, platform::ImageRendering::Mode::Template));
}

void CSkinManager::changeButtonToNormalNineImage(platform::Button* b, const QString& folder, const QString& text,
                                                 int sizeOrType)
{
    if (!b)
        return;
    // With a folder, its pictures 1.png to 9.png are joined into one background for the button's
    // current size, so the size must be set first. Without one, the button gets the border and a
    // faint white fill, alpha 8 of 255.
    if (!folder.isEmpty()) {
        changeButtonText(b, sizeOrType, 0);
        std::array<QImage, 9> pieces;
        for (int i = 0; i < 9; ++i)
            pieces[i] = CImageManager::getOrCreatePubImage(QStringLiteral("%1/%2.png").arg(folder).arg(i + 1), true);
        b->setBackgroundImage(CFunction::createPubImageWithNinePic(pieces, QSizeF(b->size()), 0.5));
    } else {
        changeButtonText(b, sizeOrType, 1);
        b->setBackgroundColor(QColor(255, 255, 255, 8));
    }
    if (!text.isNull())
        b->setTitle(text);
}

void CSkinManager::changeButtonToBackImageAndFontText(platform::Button* b, const QString& backImage,
                                                      const QString& text, int sizeOrType)
{
    if (!b)
        return;
    const QImage img = backImage.isEmpty() ? QImage() : CImageManager::getOrCreatePubImage(backImage, true);
    changeButtonText(b, sizeOrType, img.isNull() ? 1 : 0);
    if (!img.isNull()) {
        // The margins are a quarter of the picture on each side, so 40 by 20 gives 10 and 5. They
        // are worked out in points, not in the raw pixels of a high-density picture.
        const QSizeF s = platform::ImageRendering::pointSize(img);
        b->setBackgroundImage(img, platform::Button::Normal,
                              QMargins(int(s.width() / 4), int(s.height() / 4), int(s.width() / 4), int(s.height() / 4)));
    }
    if (!text.isNull())
        b->setTitle(text);
}

// ---- other controls -----------------------------------------------------------

void CSkinManager::changeTextField(QLineEdit* field, int sizeOrType)
{
    if (!field)
        return;
    // The field in the theme: its background, text and a frame that stands
    // out from what lies around it, so typed text reads as typed and the
    // field as a field.
    const CSkinManager* skin = getSkinManager();
    // The field fills itself with the plain background even over a picture, so its text and
    // placeholder are measured against that one colour and not against m_PictureBacks.
    const QColor base = skin->m_BackColor;
    const QColor text = platform::ColorContrast::readable(skin->m_TextColor, {base});
    const QColor placeholder = platform::ColorContrast::readable(skin->m_TextNoImportColor, {base});
    const QColor edge = fieldEdgeColor();
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::PlaceholderText, placeholder);
    // The palette carries the placeholder colour, which the style sheet below does not set. That
    // sheet keeps border plus side padding at 5 pixels, 1 + 4 without the focus and 2 + 3 with it,
    // so the text does not shift sideways.
    field->setPalette(pal);
    // With the focus, a wider frame in the focus colour.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                        " border-radius: 5px; padding: 0 4px; }"
                                        " QLineEdit:focus { border: 2px solid %4; padding: 0 3px; }")
                             .arg(base.name(), text.name(), edge.name(), platform::FocusRing::color().name()));
    platform::FieldColours::keep(field, text, placeholder);
    field->setFont(fontForSizeOrType(sizeOrType, field->font()));
}

QColor CSkinManager::fieldEdgeColor()
{
    const CSkinManager* skin = getSkinManager();
    return platform::ColorContrast::readable(skin->m_TextNoImportColor, {skin->m_BackColor, skin->m_BarBackColor},
                                             kControlContrast);
}

QColor CSkinManager::rowArrowColor()
{
    const CSkinManager* skin = getSkinManager();
    // The starting colour has an alpha of only 0.15, too faint for an arrow, so it is moved to the
    // contrast asked of controls.
    return platform::ColorContrast::readable(skin->m_TextNoMoreImportColor, {skin->m_BackColor, skin->m_BarBackColor},
                                             kControlContrast);
}

void CSkinManager::changeSearchBar(platform::SearchBar* bar)
{
    if (!bar)
        return;
    const CSkinManager* skin = getSkinManager();
    // The bar's field colour is laid over the background first, since the texts are read on the
    // mix of both; the tint is measured against the background alone.
    const QColor field = platform::ColorContrast::over(platform::SearchBar::fieldColor(), skin->m_BackColor);
    bar->setFieldBorderColor(fieldEdgeColor());
    bar->setTextColor(platform::ColorContrast::readable(skin->m_TextColor, {field}));
    bar->setPlaceholderColor(platform::ColorContrast::readable(skin->m_TextNoImportColor, {field}));
    bar->setTintColor(platform::ColorContrast::readable(skin->m_TextEdgeColor, {skin->m_BackColor}));
}

void CSkinManager::changeTExtFieldToNormal(QLineEdit* field)
{
    changeTextField(field, 0);
}

void CSkinManager::changeTextViewToNormal(QWidget* textView)
{
    if (!textView)
        return;
    QPalette pal = textView->palette();
    pal.setColor(QPalette::Text, getSkinManager()->m_TextColor);
    textView->setPalette(pal);
    // Font and size come from CGlobals here, so setTextFont() and setTextFontName() do not affect
    // text views.
    QFont f(CGlobals::getGlobals()->getTextFontName());
    f.setPixelSize(qMax(1, CGlobals::getGlobals()->getTextFont()));
    textView->setFont(f);
}

void CSkinManager::changeNormalSegment(QWidget* segment)
{
    if (!segment)
        return;
    QPalette pal = segment->palette();
    pal.setColor(QPalette::Highlight, getSkinManager()->m_TextEdgeColor);
    pal.setColor(QPalette::ButtonText, getSkinManager()->m_TextEdgeColor);
    segment->setPalette(pal);
    platform::setViewAlpha(segment, 0.8);
}

void CSkinManager::changeTableSeparatorLineAndColor(platform::TableView* table)
{
    if (!table)
        return;
    table->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);
    table->setSeparatorColor(getSkinManager()->m_TextNoMoreImportColor);
}

// Outlines a button with a point at the left and rounded corners at the right. For 60 by 30 the
// tip is at (1, 15), the slants meet the top and bottom at x = 12, and the right side runs at x =
// 59. A button without a size yet gets a null image.
QImage CSkinManager::drawBackButtonImage(const QSizeF& size)
{
    const qreal w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return {};
    // Two pixels a point, rounded up so that a fractional size is not cut off: 60 by 30 gives 120
    // by 60 pixels. With the ratio set below, the path is drawn in points.
    QImage img(int(std::ceil(w * 2)), int(std::ceil(h * 2)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(2.0);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(1, h / 2);
    path.lineTo(w / 5, 1);
    path.lineTo(w - 6, 1);
    // The box is 10 by 10, so the radius is 5. Qt counts angles counter-clockwise from three
    // o'clock: starting at 90 and turning by -90 runs clockwise from (w - 6, 1) to (w - 1, 6).
    path.arcTo(QRectF(w - 11, 1, 10, 10), 90, -90);
    path.lineTo(w - 1, h - 6);
    path.arcTo(QRectF(w - 11, h - 11, 10, 10), 0, -90);
    path.lineTo(w / 5, h - 1);
    path.closeSubpath();
    p.setPen(QPen(getSkinManager()->m_BorderColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.end();
    return img;
}

QImage CSkinManager::getBackImageDirect()
{
    return getSkinManager()->backFullImage();
}

void CSkinManager::setViewBack(QWidget* view)
{
    if (!view)
        return;
    CSkinManager* s = getSkinManager();
    QPalette pal = view->palette();
    const QImage img = s->backImage();
    pal.setBrush(QPalette::Window, img.isNull() ? QBrush(s->m_BackColor) : QBrush(img));
    view->setPalette(pal);
    // Without this, a plain child widget does not paint its Window brush and the parent shows
    // through.
    view->setAutoFillBackground(true);
}

// Finds the most frequent exact colour among 50 by 50 samples. Similar shades count apart, so a
// picture in which no two samples agree gives its first one. A null image gives an invalid colour,
// on which specialBackColor() and specialBackColor2() fall back to the plain colours.
QColor CSkinManager::mostColor(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage bitmap(50, 50, QImage::Format_RGBA8888_Premultiplied);
    bitmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&bitmap);
        p.drawImage(QRectF(0, 0, 50, 50), image);
    }
    QHash<quint32, int> counts;
    quint32 best = 0;
    int bestCount = 0;
    for (int y = 0; y < 50; ++y) {
        const uchar* row = bitmap.constScanLine(y);
        for (int x = 0; x < 50; ++x) {
            const uchar* px = row + 4 * x;
            // This format stores its bytes as red, green, blue, alpha on any machine, so opaque
            // red packs to 0xff0000ff. The shifts in the return statement take the key apart in
            // the same order.
            const quint32 key = (quint32(px[0]) << 24) | (quint32(px[1]) << 16) | (quint32(px[2]) << 8) | px[3];
            const int n = ++counts[key];
            // Strictly greater, so among equal counts the colour that got there first wins.
            if (n > bestCount) {
                bestCount = n;
                best = key;
            }
        }
    }
    return QColor::fromRgbF(((best >> 24) & 0xff) / 255.0, ((best >> 16) & 0xff) / 255.0, ((best >> 8) & 0xff) / 255.0,
                            (best & 0xff) / 255.0);
}
