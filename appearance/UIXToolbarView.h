#pragma once
#include <QPointer>
#include <QWidget>

class UIXToolbarShadow;

// A toolbar drawn by the app: the skin's background picture cut to its frame,
// or the skin's background colour, with a shade just below its bottom edge.
// The reader screens call changeTheBackGround again when the skin or the
// orientation changes.
class UIXToolbarView : public QWidget {
    Q_OBJECT
public:
    explicit UIXToolbarView(QWidget* parent = nullptr);
    explicit UIXToolbarView(const QRect& frame, QWidget* parent = nullptr);
    ~UIXToolbarView() override;

    void changeTheBackGround();
    UIXToolbarShadow* shadow() const { return m_Shadow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeShadow();

    QImage m_Contents;
    QColor m_Background;
    // The shade lies outside the bar, so it lives beside it in the parent.
    QPointer<UIXToolbarShadow> m_Shadow;
};
