#pragma once
#include <QColor>
#include <QWidget>

class QLineEdit;

namespace platform {

class Button;

// A search field with an optional Cancel button at its right.
class SearchBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit SearchBar(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& text);
    void setCancelTitle(const QString& title);
    bool showsCancelButton() const { return m_ShowsCancel; }
    void setShowsCancelButton(bool on, bool animated = false);
    QLineEdit* textField() const { return m_Field; }
    Button* cancelButton() const { return m_Cancel; }
    void setTextColor(const QColor& color);
    // A frame round the field (invalid: none).
    void setFieldBorderColor(const QColor& color);
    void setPlaceholderColor(const QColor& color);
    // The field's tint, laid over what is behind the bar.
    static QColor fieldColor() { return QColor(128, 128, 128, 40); }
    void setTintColor(const QColor& color);
    void resignFirstResponder();

    QSize sizeHint() const override { return QSize(320, kHeight); }

Q_SIGNALS:
    void textDidBeginEditing();
    void textDidChange(const QString& text);
    void searchButtonClicked();
    void cancelButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QLineEdit* m_Field = nullptr;
    QColor m_TextColor;
    QColor m_PlaceholderColor;
    Button* m_Cancel = nullptr;
    bool m_ShowsCancel = false;
};

} // namespace platform
