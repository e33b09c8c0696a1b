#pragma once
#include "platform/widgets/Label.h"

#include <QColor>
#include <QPointer>

// Told the link of a UICustomLineLabel that was tapped.
class UICustomLineLabelDelegate {
public:
    virtual ~UICustomLineLabelDelegate() = default;
    virtual void openUrl(const QString& url) {}
};

// A label with a line over, through or under its text, that reports a tap
// with its link (or its text when it has none).
class UICustomLineLabel : public platform::Label {
    Q_OBJECT
public:
    enum LineType { None = 0, Top = 1, Middle = 2, Bottom = 3 };

    explicit UICustomLineLabel(QWidget* parent = nullptr);
    void initBaseInterface();

    int lineType() const { return m_LineType; }
    void setLineType(int type);
    QColor lineColor() const { return m_LineColor; }
    void setLineColor(const QColor& color);
    QString linkURL() const { return m_LinkURL; }
    void setTheLinkURL(const QString& url) { m_LinkURL = url; }
    UICustomLineLabelDelegate* theDelegate() const { return m_Delegate; }
    void setTheDelegate(UICustomLineLabelDelegate* delegate) { m_Delegate = delegate; }

    // Where the line goes for text textWidth wide in a rectangle of the
    // given size (empty for no line).
    static QRectF lineRectFor(int lineType, Qt::Alignment alignment, const QSizeF& size, qreal textWidth);
    QRectF lineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_LineType = Bottom;
    QColor m_LineColor;
    QString m_LinkURL;
    UICustomLineLabelDelegate* m_Delegate = nullptr;
};
