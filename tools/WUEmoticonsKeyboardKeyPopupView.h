#pragma once
#include <QImage>
#include <QString>
#include <QWidget>

// The balloon over a pressed key of the emoji keyboard: the key's picture
// (its text drawn large) over a lighter balloon that narrows to the key.
class WUEmoticonsKeyboardKeyPopupView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 83;
    static constexpr int kHeight = 110;

    explicit WUEmoticonsKeyboardKeyPopupView(QWidget* parent = nullptr);

    // The key shown: its title and whether it is a text key.
    void setKey(const QString& title, bool textKey);
    QString keyTitle() const { return m_Title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_Title;
    bool m_TextKey = false;
};
