/*
 * Gives a bar one widget per item, either the caller's custom view or a button built on first
 * request, and keeps that button in step with the item's title, image and enabled state. Bars can
 * listen to changed() and ask for the widget again.
 */
#include "platform/widgets/BarButtonItem.h"

#include "platform/widgets/Button.h"

namespace platform {

BarButtonItem::BarButtonItem(QObject* parent) : QObject(parent) {}

BarButtonItem::BarButtonItem(const QString& title, std::function<void()> action, QObject* parent)
    : QObject(parent), m_Title(title), m_Action(std::move(action))
{
}

BarButtonItem::~BarButtonItem()
{
    // A widget placed in a bar has a parent that deletes it; only one without a parent is deleted
    // here. The QPointer is null if the widget has already gone.
    if (m_PlainButton && !m_PlainButton->parent())
        delete m_PlainButton.data();
    if (m_CustomView && !m_CustomView->parent())
        delete m_CustomView.data();
}

void BarButtonItem::setTitle(const QString& title)
{
    m_Title = title;
    if (auto* b = qobject_cast<Button*>(m_PlainButton.data()))
        b->setTitle(title);
    Q_EMIT changed();
}

void BarButtonItem::setImage(const QImage& image)
{
    m_Image = image;
    if (auto* b = qobject_cast<Button*>(m_PlainButton.data()))
        b->setImage(image);
    Q_EMIT changed();
}

void BarButtonItem::setEnabled(bool on)
{
    m_Enabled = on;
    if (m_CustomView)
        m_CustomView->setEnabled(on);
    if (m_PlainButton)
        m_PlainButton->setEnabled(on);
    Q_EMIT changed();
}

void BarButtonItem::trigger()
{
    if (!m_Enabled)
        return;
    // A custom button is clicked, so its own connections run and m_Action does not.
    if (auto* b = qobject_cast<QAbstractButton*>(m_CustomView.data())) {
        b->click();
        return;
    }
    if (m_Action)
        m_Action();
}

void BarButtonItem::setCustomView(QWidget* view)
{
    if (m_CustomView == view)
        return;
    // Deferred deletion lets a handler of the old view replace that very view.
    if (m_CustomView && (!m_CustomView->parent() || m_CustomView->parent() == nullptr))
        m_CustomView->deleteLater();
    m_CustomView = view;
    Q_EMIT changed();
}

QWidget* BarButtonItem::widget()
{
    if (m_CustomView)
        return m_CustomView;
    if (!m_PlainButton) {
        auto* b = new Button;
        b->setTitle(m_Title);
        if (!m_Image.isNull())
            b->setImage(m_Image);
        b->setEnabled(m_Enabled);
        QFont f = b->font();
        f.setPixelSize(16);
        b->setFont(f);
        // Reads m_Action at click time, so a later setAction() applies to an existing button.
        QObject::connect(b, &QAbstractButton::clicked, this, [this] {
            if (m_Enabled && m_Action)
                m_Action();
        });
        m_PlainButton = b;
    }
    return m_PlainButton;
}

} // namespace platform
