#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace platform {

// An item of a navigation bar or toolbar: a text or image with an action, or
// any widget of the caller (the custom view, which the item then owns).
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class Style { Plain, Bordered, Done };

    explicit BarButtonItem(QObject* parent = nullptr);
    BarButtonItem(const QString& title, std::function<void()> action, QObject* parent = nullptr);
    ~BarButtonItem() override;

    QString title() const { return m_Title; }
    void setTitle(const QString& title);
    QImage image() const { return m_Image; }
    void setImage(const QImage& image);
    Style style() const { return m_Style; }
    void setStyle(Style style) { m_Style = style; Q_EMIT changed(); }
    bool isEnabled() const { return m_Enabled; }
    void setEnabled(bool on);
    void setAction(std::function<void()> action) { m_Action = std::move(action); }
    // Taps the item (what a click on it does).
    void trigger();

    QWidget* customView() const { return m_CustomView; }
    void setCustomView(QWidget* view);
    QRect accessibilityFrame() const { return m_AccessibilityFrame; }
    void setAccessibilityFrame(const QRect& r) { m_AccessibilityFrame = r; }

    // The widget a bar shows for this item (the custom view, or a plain
    // text/image button made once).
    QWidget* widget();

Q_SIGNALS:
    void changed();

private:
    QString m_Title;
    QImage m_Image;
    Style m_Style = Style::Plain;
    bool m_Enabled = true;
    std::function<void()> m_Action;
    QPointer<QWidget> m_CustomView;
    QPointer<QWidget> m_PlainButton;
    QRect m_AccessibilityFrame;
};

} // namespace platform
