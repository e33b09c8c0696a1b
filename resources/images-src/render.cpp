// Renders the app's SVG sources into the PNG images the app loads.
// Usage: render SRC.svg OUT.png SIDE_PX
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid())
        return 1;
    const int side = QByteArray(argv[3]).toInt();
    const QSizeF vb = svg.viewBoxF().size();
    const int h = vb.width() > 0 ? int(side * vb.height() / vb.width() + 0.5) : side;
    QImage img(side, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    p.end();
    return img.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
