#include "readers/screens/IMTWebView.h"

#include "appearance/CSkinManager.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/KeepsTouches.h"
#include "platform/widgets/SurfaceSwitchCover.h"
#include "platform/widgets/Window.h"
#include "readers/screens/CWebPage.h"
#include "readers/screens/WebGraphics.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>
#include <QWebEngineScript>

IMTWebView::IMTWebView(QWidget* parent) : IMTWebView(nullptr, parent) {}

IMTWebView::IMTWebView(CWebPage* page, QWidget* parent) : QWebEngineView(parent)
{
    // The first web view drawn through OpenGL makes the main window anew for
    // it: its last picture stays on screen meanwhile instead of black.
    if (!WebGraphics::drawsInSoftware())
        platform::SurfaceSwitchCover::coverDuringSwitch(platform::Window::keyWindow());
    m_Page = page ? page : new CWebPage(this);
    m_Page->setParent(this);
    setPage(m_Page);
    // A drag on a page selects its text: the page swipe never takes it.
    platform::setKeepsTouches(this);
    applyGround();
    // Asked as the page comes in, so that its text reads before it has
    // finished loading.
    connect(m_Page, &QWebEnginePage::loadProgress, this, [this] { checkPageGround(); });
    connect(m_Page, &QWebEnginePage::loadFinished, this, [this] { checkPageGround(); });
}

void IMTWebView::applyGround()
{
    using platform::ColorContrast;
    const QColor theme = CSkinManager::getSkinManager()->backColor();
    QColor ground = theme;
    if (m_PlainPageInk.isValid() && ColorContrast::ratio(m_PlainPageInk, theme) < ColorContrast::kText
        && ColorContrast::ratio(m_PlainPageInk, Qt::white) > ColorContrast::ratio(m_PlainPageInk, theme))
        ground = Qt::white;
    if (m_Page->backgroundColor() != ground)
        m_Page->setBackgroundColor(ground);
}

void IMTWebView::checkPageGround()
{
    // Transparent colours and no picture on both the root and the body:
    // what lies behind the page shows through.
    static const QString ask = QStringLiteral(
        "(function () {"
        "  var root = document.documentElement, body = document.body;"
        "  if (!root) return null;"
        "  function own(e) {"
        "    if (!e) return false;"
        "    var s = getComputedStyle(e);"
        "    if (s.backgroundImage && s.backgroundImage !== 'none') return true;"
        "    var m = /rgba?\\(([^)]*)\\)/.exec(s.backgroundColor);"
        "    if (!m) return s.backgroundColor !== 'transparent';"
        "    var p = m[1].split(',');"
        "    return p.length < 4 || parseFloat(p[3]) > 0;"
        "  }"
        "  return { own: own(root) || own(body), ink: getComputedStyle(body || root).color };"
        "})()");
    QPointer<IMTWebView> self(this);
    m_Page->runJavaScript(ask, QWebEngineScript::ApplicationWorld, [self](const QVariant& answer) {
        // A page that goes answers with nothing while the view is half
        // destroyed: self is not looked at then.
        if (answer.typeId() != QMetaType::QVariantMap || !self)
            return;
        const QVariantMap page = answer.toMap();
        static const QRegularExpression rgb(QStringLiteral("^rgba?\\((\\d+),\\s*(\\d+),\\s*(\\d+)"));
        const QRegularExpressionMatch ink = rgb.match(page.value(QStringLiteral("ink")).toString());
        self->m_PlainPageInk = page.value(QStringLiteral("own")).toBool() || !ink.hasMatch()
                                   ? QColor()
                                   : QColor(ink.captured(1).toInt(), ink.captured(2).toInt(), ink.captured(3).toInt());
        self->applyGround();
    });
}

void IMTWebView::getSelectedText(const std::function<void(const QString&)>& done)
{
    QPointer<IMTWebView> self(this);
    m_Page->runJavaScript(QStringLiteral("window.getSelection().toString()"), [self, done](const QVariant& v) {
        // Nothing comes from a page that goes, with the view half destroyed.
        if (!v.isValid() || !self)
            return;
        QString text = v.toString();
        text.replace(QChar(0x00A0), QLatin1Char(' '));
        done(text);
    });
}

void IMTWebView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_Page->hasSelection() && (m_Commands.run || m_Commands.save)) {
        QAction* first = menu->actions().value(0);
        if (m_Commands.run)
            menu->insertAction(first, menu->addAction(m_Commands.runTitle, this, m_Commands.run));
        if (m_Commands.save)
            menu->insertAction(first, menu->addAction(m_Commands.saveTitle, this, m_Commands.save));
        if (first)
            menu->insertSeparator(first);
    }
    menu->popup(event->globalPos());
}

void IMTWebView::childEvent(QChildEvent* event)
{
    QWebEngineView::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool IMTWebView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && platform::Window::forWidget(this)) {
            // Only the page knows where its focus is; it answers later.
            static const QString typing = QStringLiteral(
                "(function () {"
                "  var e = document.activeElement;"
                "  while (e && e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;"
                "  return !!e && (e.isContentEditable || /^(INPUT|TEXTAREA|SELECT|IFRAME)$/.test(e.tagName));"
                "})()");
            QPointer<IMTWebView> self(this);
            m_Page->runJavaScript(typing, QWebEngineScript::ApplicationWorld, [self](const QVariant& inField) {
                if (platform::Window* window = inField.isValid() && !inField.toBool() && self
                                                   ? platform::Window::forWidget(self)
                                                   : nullptr)
                    window->goBackByEscape();
            });
            event->accept();
            return true;
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}
