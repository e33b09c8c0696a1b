#pragma once
#include <QStringList>
#include <QWidget>

#include <functional>

// The strip of group names at the right edge of a grouped list: pressing or
// dragging over a name jumps to its group.
class CHMSectionIndexView : public QWidget {
    Q_OBJECT
public:
    explicit CHMSectionIndexView(QWidget* parent = nullptr);

    void setTitles(const QStringList& titles);
    const QStringList& titles() const { return m_Titles; }
    void setTextColor(const QColor& color);
    void setOnChoose(std::function<void(int index)> onChoose) { m_OnChoose = std::move(onChoose); }
    // The title under a point of the strip, or -1.
    int indexAt(const QPoint& point) const;
    // What a press on the title does (tests).
    void choose(int index);

    static constexpr int kWidth = 22;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    qreal rowHeight() const;

    QStringList m_Titles;
    QColor m_TextColor;
    std::function<void(int)> m_OnChoose;
    int m_Last = -1;
};
