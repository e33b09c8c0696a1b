#pragma once
#include <QImage>
#include <QWidget>

namespace platform {
class Label;
}

// The quiet middle of a page whose content comes in a later version: its
// icon, its name and a short note, in the skin's colours.
class CPlaceholderView : public QWidget {
    Q_OBJECT
public:
    explicit CPlaceholderView(QWidget* parent = nullptr);

    void setIcon(const QImage& image);
    void setTexts(const QString& title, const QString& note);
    // Re-reads the skin's colours and fonts.
    void changeTextColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_Icon;
    platform::Label* m_Title = nullptr;
    platform::Label* m_Note = nullptr;
};
