#pragma once
#include <QWidget>

#include <functional>

// The title view of a bar pushed over a screen's navigation bar: as wide
// as the navigation bar (its width follows the bar's before the bar lays its
// items out), laying its children out again whenever its width changes.
class CBarTitleView : public QWidget {
    Q_OBJECT
public:
    explicit CBarTitleView(QWidget* bar);
    void setLayoutFunction(std::function<void(int width)> layout);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void(int)> m_Layout;
};
