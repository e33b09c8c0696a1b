#pragma once
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>

// A row of light bulbs showing text in a 7-bulb-high dot-matrix font. Each
// column is one byte (bit 0 the bottom bulb, bit 6 the top one); set bits
// light in litColor, the rest glow in dimColor. The font is drawn 69 units
// high and scaled to the view's height; columns are 10 units apart.
// Alignment: 1 right, 0 centre, -1 left; any other value draws only the
// text's own columns from the left edge.
class MTIBulbView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor litColor READ litColor WRITE setLitColor NOTIFY litColorChanged)
    Q_PROPERTY(QColor dimColor READ dimColor WRITE setDimColor NOTIFY dimColorChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
public:
    static constexpr int kUnitHeight = 69;
    static constexpr int kColumnStep = 10;
    static constexpr int kBulbSize = 9;

    explicit MTIBulbView(QWidget* parent = nullptr);

    QColor litColor() const { return m_LitColor; }
    void setLitColor(const QColor& color);
    QColor dimColor() const { return m_DimColor; }
    void setDimColor(const QColor& color);
    QString text() const { return m_Text; }
    void setText(const QString& text);
    int alignment() const { return m_Alignment; }
    void setAlignment(int alignment);

    qreal getScaleFactor() const;
    int getVisibleCols() const;

    // The glyph of a character (its code unit's low byte; lower case as
    // upper case; "?" for what has no glyph).
    static QByteArray glyphColumns(QChar c);
    // The columns a text takes: glyphs with one blank column between
    // characters, cut at visibleCols.
    static QByteArray textColumns(const QString& text, int visibleCols);
    // Every column the view draws, left to right, blanks included.
    static QByteArray drawnColumns(const QString& text, int visibleCols, int alignment);

Q_SIGNALS:
    void litColorChanged();
    void dimColorChanged();
    void textChanged();
    void alignmentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_LitColor = Qt::green;
    QColor m_DimColor = QColor(0, 255, 0, 51);
    QString m_Text;
    int m_Alignment = 0;
};
