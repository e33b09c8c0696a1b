// Draws the file-kind icons of the file list and the transfer web page.
// Build and run once when the icons change:
//   g++ -std=c++20 -fPIC scripts/file-icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/file-icons
//   QT_QPA_PLATFORM=offscreen /tmp/file-icons resources
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QDir>

namespace {

// Paints each icon on a transparent 64-pixel square and saves it as a PNG. The main function walks
// a fixed list of kind names, and icon() paints one kind, either as a folder shape or as a sheet
// from page() with a label() band or a small drawing on top. The kind name ties the steps
// together: it selects the drawing and becomes the file name, so a new kind has to be added both
// to the list in main and to icon(). Coordinates are written for this square, so a different size
// would not scale the drawings.
constexpr int kSize = 64;

// Leaves its outline pen and the tinted fold brush set on the painter, so whatever draws next has
// to set the pen or brush it uses.
void page(QPainter& p, const QColor& accent)
{
    QPainterPath body;
    body.moveTo(14, 4);
    body.lineTo(40, 4);
    body.lineTo(52, 16);
    body.lineTo(52, 58);
    // Rounds a corner by 2 pixels: the edge stops at y 58 and curves round the corner point (52,
    // 60) to (50, 60).
    body.quadTo(52, 60, 50, 60);
    body.lineTo(14, 60);
    body.quadTo(12, 60, 12, 58);
    body.lineTo(12, 6);
    body.quadTo(12, 4, 14, 4);
    p.setPen(QPen(QColor(0xc9, 0xcf, 0xd8), 1.5));
    p.setBrush(Qt::white);
    p.drawPath(body);
    QPainterPath fold;
    fold.moveTo(40, 4);
    fold.lineTo(40, 14);
    fold.quadTo(40, 16, 42, 16);
    fold.lineTo(52, 16);
    fold.closeSubpath();
    p.setBrush(accent.lighter(170));
    p.drawPath(fold);
}

void label(QPainter& p, const QColor& accent, const QString& text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    // The band starts at x 6 while the sheet starts at x 12, so it sticks out to the left by 6
    // pixels.
    p.drawRoundedRect(QRectF(6, 34, 40, 16), 3, 3);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // Four letters, as in HTML, get 9 pixels and three, as in PDF, get 11, since the band stays 40
    // wide.
    f.setPixelSize(text.size() > 3 ? 9 : 11);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(6, 34, 40, 16), Qt::AlignCenter, text);
}

// A name that matches no branch gives a fully transparent image, not a null one, so it would still
// be saved as a file.
QImage icon(const QString& kind)
{
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == QLatin1String("folder") || kind == QLatin1String("project")) {
        const QColor back = kind == QLatin1String("folder") ? QColor(0xf2, 0xb1, 0x3b) : QColor(0x5b, 0x8d, 0xef);
        p.setPen(Qt::NoPen);
        p.setBrush(back.darker(115));
        // The darker tab and back go first; the front panel starts at y 22, which leaves the dark
        // parts from y 12 to 22 showing above it.
        p.drawRoundedRect(QRectF(4, 12, 26, 12), 3, 3);
        p.drawRoundedRect(QRectF(4, 16, 56, 40), 4, 4);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(4, 22, 56, 34), 4, 4);
        if (kind == QLatin1String("project")) {
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(24, 32), QPointF(18, 39), QPointF(24, 46)}));
            p.drawPolyline(QPolygonF({QPointF(40, 32), QPointF(46, 39), QPointF(40, 46)}));
        }
        return img;
    }
    struct Kind { const char* name; QColor color; const char* text; };
    static const Kind kinds[] = {
        {"text", QColor(0x4a, 0x90, 0xd9), ""},  {"fwrt", QColor(0x8e, 0x5c, 0xd9), "RTF"},
        {"html", QColor(0xe5, 0x6b, 0x2f), "HTML"}, {"pdf", QColor(0xd9, 0x3a, 0x3a), "PDF"},
        {"chm", QColor(0x2f, 0x9e, 0x8f), "CHM"},   {"office", QColor(0x2b, 0x6c, 0xc4), "DOC"},
        {"zip", QColor(0x7a, 0x6a, 0x55), "ZIP"},   {"image", QColor(0x3a, 0xa8, 0x5a), ""},
        {"sound", QColor(0xe0, 0x4f, 0x8f), ""},    {"video", QColor(0x55, 0x5f, 0xd6), ""},
        {"iconUnknown", QColor(0x9a, 0xa3, 0xae), "?"},
    };
    for (const Kind& k : kinds) {
        if (kind != QLatin1String(k.name))
            continue;
        page(p, k.color);
        // A kind with label text gets the band and none of the drawings below, which are for kinds
        // without one.
        if (*k.text) {
            label(p, k.color, QString::fromLatin1(k.text));
        } else if (kind == QLatin1String("text")) {
            // Lines of text, indented as code is: one picture for every
            // text suffix, the script as much as the note.
            p.setPen(QPen(k.color, 3, Qt::SolidLine, Qt::RoundCap));
            const struct { double from, to; } lines[] = {{18, 40}, {24, 46}, {24, 38}, {18, 44}, {24, 42}};
            // The rows lie 7 apart, at y 24, 31, 38, 45 and 52, all within the sheet that ends at
            // 60.
            for (int i = 0; i < 5; ++i)
                p.drawLine(QPointF(lines[i].from, 24 + i * 7), QPointF(lines[i].to, 24 + i * 7));
        } else if (kind == QLatin1String("image")) {
            p.setPen(Qt::NoPen);
            p.setBrush(k.color);
            p.drawPolygon(QPolygonF({QPointF(16, 52), QPointF(28, 34), QPointF(36, 44), QPointF(41, 38), QPointF(48, 52)}));
            p.setBrush(QColor(0xf2, 0xb1, 0x3b));
            p.drawEllipse(QPointF(22, 26), 4, 4);
        } else if (kind == QLatin1String("sound")) {
            p.setPen(QPen(k.color, 3));
            p.drawLine(QPointF(36, 26), QPointF(36, 46));
            p.drawLine(QPointF(36, 26), QPointF(44, 30));
            p.setPen(Qt::NoPen);
            p.setBrush(k.color);
            // The note head spans x 25 to 37, so it covers the foot of the stem at x 36.
            p.drawEllipse(QPointF(31, 47), 6, 5);
        } else if (kind == QLatin1String("video")) {
            p.setPen(Qt::NoPen);
            p.setBrush(k.color);
            p.drawRoundedRect(QRectF(18, 28, 28, 20), 3, 3);
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({QPointF(28, 32), QPointF(37, 38), QPointF(28, 44)}));
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Without an argument the output path is relative to the current directory.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    const QString web = root + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb/image/files/");
    const QString list = root + QStringLiteral("/PubPathResources/images/file/");
    QDir().mkpath(web);
    QDir().mkpath(list);
    for (const char* name : {"folder", "project", "text", "fwrt", "html", "pdf", "chm", "office", "zip", "image",
                             "sound", "video", "iconUnknown"}) {
        const QImage img = icon(QString::fromLatin1(name));
        img.save(list + QLatin1String(name) + QStringLiteral(".png"));
        // The project icon goes to the file list alone; the other kinds are written to both
        // folders.
        if (QLatin1String(name) != QLatin1String("project"))
            img.save(web + QLatin1String(name) + QStringLiteral(".png"));
    }
    return 0;
}
