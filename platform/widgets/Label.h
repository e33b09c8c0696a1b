#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QWidget>

namespace platform {

// A text label. Text is always shown as plain text (never interpreted as
// markup), with an optional shadow, and can shrink its font to fit its width.
class Label : public QWidget {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_Text; }
    void setText(const QString& text);
    QColor textColor() const { return m_TextColor; }
    void setTextColor(const QColor& c);
    QColor shadowColor() const { return m_ShadowColor; }
    void setShadowColor(const QColor& c);
    QPointF shadowOffset() const { return m_ShadowOffset; }
    void setShadowOffset(const QPointF& o);
    Qt::Alignment alignment() const { return m_Alignment; }
    void setAlignment(Qt::Alignment a);
    bool adjustsFontSizeToFitWidth() const { return m_AdjustsFont; }
    void setAdjustsFontSizeToFitWidth(bool on);
    qreal minimumScaleFactor() const { return m_MinimumScale; }
    void setMinimumScaleFactor(qreal f) { m_MinimumScale = f; update(); }
    // 1 (default): one line, cut with "..."; 0: as many lines as needed.
    int numberOfLines() const { return m_Lines; }
    void setNumberOfLines(int n);
    QColor backgroundColor() const { return m_Background; }
    void setBackgroundColor(const QColor& c);
    // A picture tiled behind the text (a pattern colour).
    void setBackgroundPattern(const QImage& image);
    qreal alpha() const { return m_Alpha; }
    void setAlpha(qreal a);

    // The font actually drawn (smaller when shrunk to fit).
    QFont effectiveFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    // A label of several lines is as high as its text wrapped to the width.
    bool hasHeightForWidth() const override { return m_Lines != 1; }
    int heightForWidth(int width) const override;
    // The size the text needs in the label's font ((0,0) for empty text).
    QSizeF textSize() const;
    void sizeToFit();

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_Text;
    QColor m_TextColor = QColor(32, 32, 32);
    QColor m_ShadowColor;
    QPointF m_ShadowOffset;
    Qt::Alignment m_Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_AdjustsFont = false;
    qreal m_MinimumScale = 0.5;
    int m_Lines = 1;
    QColor m_Background;
    QImage m_Pattern;
    qreal m_Alpha = 1.0;
};

} // namespace platform
