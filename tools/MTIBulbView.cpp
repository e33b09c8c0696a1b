/*
 * Paints text as a grid of round bulbs, seven to a column. A repaint turns the text into column
 * bytes through drawnColumns, which pads what textColumns joins from single glyphs, and paintEvent
 * then draws one ellipse for each bit. The static functions work on bytes alone and know nothing
 * of pixels; getScaleFactor and getVisibleCols link them to the widget's size.
 */
#include "tools/MTIBulbView.h"

#include <QHash>
#include <QPainter>

#include <algorithm>

namespace {

// The dot-matrix font, the columns of each glyph in hex, by character.
const struct {
    char c;
    const char* columns;
} kBulbFont[] = {
    {' ', "00 00 00 00"},    {'!', "7d"},             {'"', "60 00 60"},       {'#', "14 7f 14 7f 14"},
    {'$', "10 2a 7f 2a 04"}, {'%', "61 66 08 33 43"}, {'&', "26 59 4d 22 05"}, {'\'', "60"},
    {'(', "3e 41"},          {')', "41 3e"},          {'*', "54 38 38 54"},    {'+', "08 1c 08"},
    {',', "01 02"},          {'-', "08 08 08"},       {'.', "01"},             {'/', "03 1c 60"},
    {'0', "7f 41 41 7f"},    {'1', "00 00 7f 00"},    {'2', "4f 49 49 71"},    {'3', "41 49 49 7f"},
    {'4', "38 08 08 7f"},    {'5', "79 49 49 4f"},    {'6', "7f 49 49 4f"},    {'7', "40 40 40 7f"},
    {'8', "7f 49 49 7f"},    {'9', "78 48 48 7f"},    {':', "24"},             {';', "26"},
    {'<', "08 14 22 41"},    {'=', "14 14 14"},       {'>', "41 22 14 08"},    {'?', "20 4d 48 30"},
    {'@', "3e 41 49 55 39"}, {'A', "3f 48 48 3f"},    {'B', "7f 49 49 36"},    {'C', "3e 41 41 41"},
    {'D', "7f 41 41 3e"},    {'E', "7f 49 49 41"},    {'F', "7f 48 48 40"},    {'G', "3e 41 49 2e"},
    {'H', "7f 08 08 7f"},    {'I', "41 7f 41"},       {'J', "02 41 41 7e"},    {'K', "7f 14 22 41"},
    {'L', "7f 01 01"},       {'M', "7f 20 10 20 7f"}, {'N', "7f 30 08 06 7f"}, {'O', "3e 41 41 3e"},
    {'P', "7f 48 48 30"},    {'Q', "3c 42 42 3d"},    {'R', "7f 4c 4a 31"},    {'S', "32 49 49 26"},
    {'T', "40 40 7f 40 40"}, {'U', "7e 01 01 7e"},    {'V', "70 0e 01 0e 70"}, {'W', "7f 02 04 02 7f"},
    {'X', "41 36 08 36 41"}, {'Y', "40 30 0f 30 40"}, {'Z', "43 45 49 51 61"}, {'[', "7f 41"},
    {'\\', "60 1c 03"},      {']', "41 7f"},          {'^', "20 40 20"},       {'_', "01 01 01 01"},
    {'{', "08 36 41"},       {'|', "7f"},             {'}', "41 36 08"},
};

// Built from the table on first use and kept for the process. The spaces are taken out so that
// each pair of hex digits becomes one column byte.
const QHash<int, QByteArray>& bulbFont()
{
    static const QHash<int, QByteArray> font = [] {
        QHash<int, QByteArray> glyphs;
        for (const auto& g : kBulbFont)
            glyphs.insert(uchar(g.c), QByteArray::fromHex(QByteArray(g.columns).replace(' ', "")));
        return glyphs;
    }();
    return font;
}

} // namespace

MTIBulbView::MTIBulbView(QWidget* parent) : QWidget(parent) {}

void MTIBulbView::setLitColor(const QColor& color)
{
    // An unchanged value neither emits nor repaints, which also ends the loop when two properties
    // are bound to each other.
    if (color == m_LitColor)
        return;
    m_LitColor = color;
    Q_EMIT litColorChanged();
    update();
}

void MTIBulbView::setDimColor(const QColor& color)
{
    if (color == m_DimColor)
        return;
    m_DimColor = color;
    Q_EMIT dimColorChanged();
    update();
}

void MTIBulbView::setText(const QString& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    Q_EMIT textChanged();
    update();
}

void MTIBulbView::setAlignment(int alignment)
{
    m_Alignment = alignment;
    Q_EMIT alignmentChanged();
    update();
}

qreal MTIBulbView::getScaleFactor() const
{
    return qreal(height()) / kUnitHeight;
}

int MTIBulbView::getVisibleCols() const
{
    const qreal factor = getScaleFactor();
    // The last column needs no gap after it, hence the + 1: at factor 1 a width of 99 gives (99 +
    // 1) / 10 = 10 columns. A view without height has factor 0 and shows none, which avoids the
    // division by zero.
    return factor > 0 ? int((width() / factor + 1) / kColumnStep) : 0;
}

QByteArray MTIBulbView::glyphColumns(QChar c)
{
    // Only the low byte counts, so U+0141 becomes 0x41 and is drawn as "A".
    int code = c.unicode() & 0xFF;
    if (code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    const auto found = bulbFont().constFind(code);
    return found != bulbFont().constEnd() ? *found : bulbFont().value('?');
}

QByteArray MTIBulbView::textColumns(const QString& text, int visibleCols)
{
    QByteArray out;
    // Stops once enough columns are gathered, so a long text costs no more than the visible part.
    // The last glyph may run over and is cut below.
    for (qsizetype i = 0; i < text.size() && out.size() < visibleCols; ++i) {
        out += glyphColumns(text.at(i));
        // The blank goes between characters only: two glyphs of four columns take 4 + 1 + 4 = 9.
        if (i + 1 < text.size())
            out += '\0';
    }
    return out.left(std::max(0, visibleCols));
}

QByteArray MTIBulbView::drawnColumns(const QString& text, int visibleCols, int alignment)
{
    if (visibleCols <= 0)
        return {};
    const QByteArray used = textColumns(text, visibleCols);
    // Never negative, because textColumns has already cut the text to visibleCols.
    const int free = visibleCols - int(used.size());
    switch (alignment) {
    case 1:
        return QByteArray(free, '\0') + used;
    case -1:
        return used + QByteArray(free, '\0');
    case 0:
        // An odd spare column goes to the right: 5 free columns become 2 before the text and 3
        // after it.
        return QByteArray(free / 2, '\0') + used + QByteArray(free - free / 2, '\0');
    default:
        return used;
    }
}

void MTIBulbView::paintEvent(QPaintEvent*)
{
    const QByteArray columns = drawnColumns(m_Text, getVisibleCols(), m_Alignment);
    // Empty when no column fits, or when the text is empty and the alignment adds no padding. With
    // the other alignments an empty text still draws a full row of dim bulbs.
    if (columns.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // y grows upwards from the bottom edge, in font units.
    p.translate(0, height());
    // The translation must come before the scaling, since height() is in pixels. The negative y
    // factor puts bit 0 at the bottom.
    p.scale(getScaleFactor(), -getScaleFactor());
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const uchar bits = uchar(columns.at(c));
        for (int bulb = 0; bulb < 7; ++bulb) {
            p.setBrush((bits >> bulb) & 1 ? m_LitColor : m_DimColor);
            p.drawEllipse(QRectF(c * kColumnStep, bulb * kColumnStep, kBulbSize, kBulbSize));
        }
    }
}
