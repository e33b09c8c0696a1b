/*
 * Builds alert cards and action sheets, lays them out, and turns taps and keys into one answer.
 * Actions and text fields have to be added before the view loads, because buildCard() goes through
 * both lists once. Button taps, Return and Escape all end in pressAction(), which accepts the
 * first answer, dismisses the card and then runs the handler. Colours come from look(), which
 * adjusts what the provider gives. A static list of the live alerts serves visibleAlerts() and
 * topAlert().
 */
#include "platform/widgets/AlertController.h"

#include "platform/core/ColorContrast.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/CardView.h"
#include "platform/core/Device.h"
#include "platform/widgets/DimmingView.h"
#include "platform/widgets/FieldColours.h"
#include "platform/widgets/GuiApplication.h"
#include "platform/widgets/Label.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace platform {

namespace {

QColor withAlphaF(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QList<QPointer<AlertController>>& liveAlerts()
{
    static QList<QPointer<AlertController>> list;
    return list;
}

std::function<AlertController::Look()>& lookProvider()
{
    static std::function<AlertController::Look()> provider;
    return provider;
}

// A full-width button of the card, with a hairline above it.
class CardButton : public Button {
public:
    CardButton(QColor line, QWidget* parent) : Button(parent), m_Line(line) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        Button::paintEvent(e);
        QPainter p(this);
        p.setPen(m_Line);
        p.drawLine(0, 0, width(), 0);
        // buildCard() sets this property on the right one of two buttons in a row; the line parts
        // it from its neighbour.
        if (property("_splitLeft").toBool())
            p.drawLine(0, 0, 0, height());
    }

private:
    QColor m_Line;
};

} // namespace

void AlertController::setLookProvider(std::function<Look()> provider)
{
    lookProvider() = std::move(provider);
}

AlertController::Look AlertController::look()
{
    // The provider is asked at each call, so a changed skin shows on cards built afterwards, not
    // on one already open. Without a provider the defaults of Look apply.
    Look l = lookProvider() ? lookProvider()() : Look();
    // The card is made opaque first, because the contrasts below are measured against its colour
    // alone, whatever lies behind it.
    l.card.setAlpha(255);
    const QList<QColor> card{l.card};
    l.title = ColorContrast::readable(l.title, card);
    l.sheetTitle = ColorContrast::readable(l.sheetTitle, card);
    l.message = ColorContrast::readable(l.message, card);
    l.tint = ColorContrast::readable(l.tint, card);
    l.destructive = ColorContrast::readable(l.destructive, card);
    l.field.setAlpha(255);
    l.fieldText = ColorContrast::readable(l.fieldText, {l.field});
    // The edge runs between the card and the inside of the field, so it has to show against both.
    l.fieldEdge = ColorContrast::readable(l.fieldEdge, {l.card, l.field}, 3.0);
    // The card stands out from the dimmed screen around it.
    const QColor dimmed = ColorContrast::over(QColor(0, 0, 0, 90), l.card);
    // Only a card too close to that colour gets a stronger edge. The edge's alpha is dropped so
    // that its contrast is that of an opaque colour; an invalid edge starts from the title's
    // colour.
    if (ColorContrast::ratio(l.card, dimmed) < 3.0)
        l.edge = ColorContrast::readable(l.edge.isValid() ? QColor(l.edge.red(), l.edge.green(), l.edge.blue()) : l.title,
                                         {dimmed, l.card}, 3.0);
    return l;
}

// Whether the alert is unasked is settled here, when it is made, not when it is presented;
// setShownUnasked() can still change it.
AlertController::AlertController(const QString& title, const QString& message, Style style, QObject* parent)
    : ViewController(QStringLiteral("AlertController"), parent), m_AlertTitle(title), m_Message(message), m_Style(style),
      m_Unasked(!GuiApplication::isAnsweringInput())
{
    setModalPresentationStyle(PresentationStyle::OverFullScreen);
    liveAlerts() << QPointer<AlertController>(this);
}

AlertController::~AlertController()
{
    liveAlerts().removeAll(QPointer<AlertController>(this));
    // Entries of alerts that are already gone have turned null, and this clears them out too.
    liveAlerts().removeAll(QPointer<AlertController>());
}

// The returned index is what pressAction(), setPreferredAction() and setEscapeAction() take. It
// stays valid because actions are only ever appended.
int AlertController::addAction(const QString& title, ActionStyle style, std::function<void()> handler)
{
    m_Actions << Action{title, style, std::move(handler)};
    return int(m_Actions.size()) - 1;
}

QStringList AlertController::actionTitles() const
{
    QStringList out;
    for (const Action& a : m_Actions)
        out << a.title;
    return out;
}

int AlertController::indexOfAction(const QString& title) const
{
    // Of two buttons with the same title, the one added first is found.
    for (int i = 0; i < m_Actions.size(); ++i) {
        if (m_Actions[i].title == title)
            return i;
    }
    return -1;
}

// The field is made without a parent; buildCard() moves it into the card, which then owns it. The
// alert itself keeps only a QPointer.
QLineEdit* AlertController::addTextField(std::function<void(QLineEdit*)> configure)
{
    auto* field = new QLineEdit;
    QFont f = field->font();
    f.setPixelSize(15);
    field->setFont(f);
    field->setMinimumHeight(30);
    const Look l = look();
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2;"
                                        " border-radius: 6px; padding: 2px 6px; color: %3; }")
                             .arg(l.field.name(), l.fieldEdge.name(), l.fieldText.name()));
    FieldColours::keep(field, l.fieldText, ColorContrast::readable(withAlphaF(l.fieldText, 0.5), {l.field}));
    // This runs after the styling, so a font, height or style sheet set by the caller replaces the
    // one above.
    if (configure)
        configure(field);
    m_TextFields << QPointer<QLineEdit>(field);
    return field;
}

QList<QLineEdit*> AlertController::textFields() const
{
    QList<QLineEdit*> out;
    // A deleted field leaves a null pointer behind, so the result can be shorter than the number
    // of fields added.
    for (const auto& f : m_TextFields) {
        if (f)
            out << f.data();
    }
    return out;
}

void AlertController::setSourceRect(QWidget* sourceView, const QRect& rect)
{
    m_SourceView = sourceView;
    m_SourceRect = rect;
}

QList<AlertController*> AlertController::visibleAlerts()
{
    QList<AlertController*> out;
    for (const auto& a : liveAlerts()) {
        // An alert counts from its presentation until its dismissal begins; one that was made but
        // not presented is left out.
        if (a && a->presentingViewController() && !a->isBeingDismissed())
            out << a.data();
    }
    return out;
}

AlertController* AlertController::topAlert()
{
    const auto list = visibleAlerts();
    // The list is in order of making, not of presenting: if A was made before B but presented
    // after it, B is still returned.
    return list.isEmpty() ? nullptr : list.last();
}

void AlertController::pressAction(int index)
{
    // A second tap while the card is being dismissed does nothing, and neither does an index out
    // of range, such as the -1 of indexOfAction().
    if (index < 0 || index >= m_Actions.size() || m_Pressed)
        return;
    m_Pressed = true;
    // The handler is copied and the alert held by a QPointer, because the alert may be deleted
    // before or during the handler. The copy still runs, and deleteLater() is then skipped.
    auto handler = m_Actions[index].handler;
    QPointer<AlertController> self(this);
    // The handler runs once the card is gone; the alert object lives until
    // the handler has returned.
    auto run = [self, handler] {
        if (handler)
            handler();
        if (self)
            self->deleteLater();
    };
    // With nothing presented there is no dismissal to wait for, so the handler runs before
    // pressAction() returns.
    if (presentingViewController())
        dismissViewControllerAnimated(true, run);
    else
        run();
}

void AlertController::loadView()
{
    auto* v = new DimmingView;
    // The view must accept focus, since viewDidAppear() gives it the keyboard when there is no
    // text field.
    v->setFocusPolicy(Qt::StrongFocus);
    setView(v);
    buildCard();
}

void AlertController::buildCard()
{
    QWidget* v = view();
    const bool sheet = m_Style == Style::ActionSheet;
    const Look l = look();
    m_Card = new CardView(v, 13, l.card, l.edge);
    auto* box = new QVBoxLayout(m_Card);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* head = new QWidget(m_Card);
    auto* headBox = new QVBoxLayout(head);
    headBox->setContentsMargins(16, (m_AlertTitle.isEmpty() && m_Message.isEmpty()) ? 0 : 18, 16, 14);
    headBox->setSpacing(4);
    if (!m_AlertTitle.isEmpty()) {
        auto* t = new Label(m_AlertTitle, head);
        QFont f = t->font();
        f.setPixelSize(sheet ? 13 : 17);
        f.setBold(true);
        t->setFont(f);
        t->setTextColor(sheet ? l.sheetTitle : l.title);
        t->setAlignment(Qt::AlignCenter);
        t->setNumberOfLines(0);
        t->setObjectName(QStringLiteral("AlertTitle"));
        headBox->addWidget(t);
    }
    if (!m_Message.isEmpty()) {
        auto* m = new Label(m_Message, head);
        QFont f = m->font();
        f.setPixelSize(13);
        m->setFont(f);
        m->setTextColor(l.message);
        m->setAlignment(Qt::AlignCenter);
        m->setNumberOfLines(0);
        m->setObjectName(QStringLiteral("AlertMessage"));
        headBox->addWidget(m);
    }
    for (const auto& field : m_TextFields) {
        if (field) {
            field->setParent(head);
            headBox->addWidget(field);
            // Return in a field the user typed in answers what was typed.
            connect(field, &QLineEdit::returnPressed, this, [this] {
                if (const int i = returnAction(false); i >= 0)
                    pressAction(i);
            });
            // Escape in a field cancels the card as well.
            field->installEventFilter(this);
        }
    }
    // An empty head would still take up its bottom margin of 14 and leave a gap above the first
    // button.
    if (headBox->count() == 0)
        head->setFixedHeight(0);
    box->addWidget(head);

    const QColor tint = l.tint;
    // The index is the place in m_Actions, not on the card, and the title, click and object name
    // all go by it. A sheet's Cancel added first is AlertButton0, though it is placed below the
    // others.
    auto makeButton = [this, tint, l](int index, QWidget* parent) {
        const Action& a = m_Actions[index];
        auto* b = new CardButton(l.line, parent);
        b->setTitle(a.title);
        QFont f = b->font();
        f.setPixelSize(17);
        f.setBold(a.style == ActionStyle::Cancel);
        b->setFont(f);
        b->setTintColor(tint);
        b->setTitleColor(a.style == ActionStyle::Destructive ? l.destructive : tint);
        b->setFixedHeight(m_Style == Style::ActionSheet ? 56 : 44);
        b->setObjectName(QStringLiteral("AlertButton%1").arg(index));
        connect(b, &QAbstractButton::clicked, this, [this, index] { pressAction(index); });
        return b;
    };
    QList<int> normal;
    int cancel = -1;
    for (int i = 0; i < m_Actions.size(); ++i) {
        // Only the first Cancel of a sheet gets a card of its own; a further one stays among the
        // normal buttons. In an alert, Cancel keeps its place in the order.
        if (sheet && m_Actions[i].style == ActionStyle::Cancel && cancel < 0)
            cancel = i;
        else
            normal << i;
    }
    // Two buttons of an alert share a row; any other number, and the buttons of a sheet, are
    // stacked at full width.
    if (!sheet && normal.size() == 2) {
        auto* row = new QWidget(m_Card);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(makeButton(normal[0], row));
        auto* second = makeButton(normal[1], row);
        second->setProperty("_splitLeft", true);
        h->addWidget(second);
        box->addWidget(row);
    } else {
        for (int i : normal)
            box->addWidget(makeButton(i, m_Card));
    }
    if (cancel >= 0) {
        m_CancelCard = new CardView(v, 13, l.card, l.edge);
        auto* cbox = new QVBoxLayout(m_CancelCard);
        cbox->setContentsMargins(0, 0, 0, 0);
        auto* b = makeButton(cancel, m_CancelCard);
        b->setProperty("_noLine", true);
        cbox->addWidget(b);
    }
}

void AlertController::viewWillLayoutSubviews()
{
    QWidget* v = view();
    const bool sheet = m_Style == Style::ActionSheet;
    // In a view 375 wide, a phone's sheet gets min(359, 560) = 359; in one 1024 wide, a pad's
    // sheet gets min(1008, 380) = 380. Alerts have a fixed width.
    const int width = sheet ? qMin(v->width() - 16, Device::isPad() ? 380 : 560) : (Device::isPad() ? 300 : 270);
    // The width is set before the height is asked for, because the title and message wrap and
    // their height depends on it.
    m_Card->setFixedWidth(width);
    const int h = cardHeight(m_Card, width);
    if (!sheet) {
        m_Card->setGeometry((v->width() - width) / 2, (v->height() - h) / 2, width, h);
        return;
    }
    // On a pad the sheet stands beside the view it was opened from.
    if (Device::isPad() && placeCardsBeside(v, m_SourceView, m_SourceRect, width, m_Card, m_CancelCard))
        return;
    // A pad's sheet also ends here when placeCardsBeside() returns false. m_CancelCard is null for
    // a sheet without a Cancel action.
    stackCardsAtBottom(v, width, m_Card, m_CancelCard);
}

void AlertController::viewDidAppear(bool)
{
    if (m_Unasked) {
        QWidget* typing = QApplication::focusWidget();
        // Focus stays put only if it is on a text input outside this alert. From any other widget
        // the alert takes it, even when unasked.
        if (typing && GuiApplication::takesTyping(typing) && !view()->isAncestorOf(typing))
            return;
    }
    const auto fields = textFields();
    if (!fields.isEmpty())
        fields.first()->setFocus();
    else
        view()->setFocus();
}

int AlertController::defaultAction() const
{
    return returnAction(m_Unasked);
}

int AlertController::returnAction(bool unasked) const
{
    // A preferred action overrides all the rules below, even when out of range: after
    // setPreferredAction(-1) Return presses nothing.
    if (m_HasPreferredAction)
        return m_PreferredAction >= 0 && m_PreferredAction < m_Actions.size() ? m_PreferredAction : -1;
    if (unasked) {
        if (m_EscapeAction >= 0 && m_EscapeAction < m_Actions.size())
            return m_EscapeAction;
        for (int i = 0; i < m_Actions.size(); ++i)
            if (m_Actions[i].style == ActionStyle::Cancel)
                return i;
        // A lone button only says that the alert was read.
        return m_Actions.size() == 1 && m_Actions[0].style == ActionStyle::Default ? 0 : -1;
    }
    // The last button that neither cancels nor destroys, else the last that
    // does not cancel.
    int fallback = -1;
    // With Delete (destructive), Save (default) and Cancel at 0, 1 and 2, the loop passes over 2
    // and returns 1. With only Delete and Cancel it returns the fallback 0, so here Return can
    // press a destructive button.
    for (int i = int(m_Actions.size()) - 1; i >= 0; --i) {
        if (m_Actions[i].style == ActionStyle::Default)
            return i;
        if (m_Actions[i].style != ActionStyle::Cancel && fallback < 0)
            fallback = i;
    }
    return fallback;
}

bool AlertController::goBackByKey()
{
    if (m_EscapeAction >= 0) {
        pressAction(m_EscapeAction);
        return true;
    }
    for (int i = 0; i < m_Actions.size(); ++i) {
        if (m_Actions[i].style == ActionStyle::Cancel) {
            pressAction(i);
            break;
        }
    }
    // The answer is true even when no button was pressed.
    return true;
}

bool AlertController::eventFilter(QObject* watched, QEvent* event)
{
    // Keys in a text field: only Escape is taken here, as Return already arrives through the
    // returnPressed connection made in buildCard().
    if (event->type() == QEvent::KeyPress && isViewLoaded() && watched != view()) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && qobject_cast<QLineEdit*>(watched)) {
            goBackByKey();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && isViewLoaded() && watched == view()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Escape) {
            goBackByKey();
            return true;
        } else if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // When Return has no action to press, the key goes on to the base class.
            if (const int i = defaultAction(); i >= 0) {
                pressAction(i);
                return true;
            }
        }
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace platform
