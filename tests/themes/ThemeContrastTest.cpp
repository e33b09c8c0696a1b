// In every built-in theme, every text of the main screens reads against what
// lies behind it: the colour each text paints with, against the background
// as it appears in a picture of the window.
#include "appearance/CSkinManager.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CLineNumTextViewForTheme.h"
#include "editor/screens/CProgramTab.h"
#include "editor/text/CYRTextStorage.h"
#include "editor/text/CYRTextView.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Button.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Window.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TestSupport.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"
#include "themes/screens/CThemePageSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using platform::ColorContrast;

// The colour most of the area shows: the background of a text there.
QColor backgroundIn(const QImage& shot, const QRect& area)
{
    return testsupport::commonestColour(shot, area);
}

class TextContrast {
public:
    explicit TextContrast(QString where) : m_Where(std::move(where)) {}

    // Every shown text of the window.
    void checkWindow(QWidget* window)
    {
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled() || w->visibleRegion().isEmpty())
                continue;
            const QRect area(w->mapTo(window, w->visibleRegion().boundingRect().topLeft()),
                             w->visibleRegion().boundingRect().size());
            if (auto* l = qobject_cast<platform::Label*>(w)) {
                if (!l->text().trimmed().isEmpty())
                    check(shot, area, l->textColor(), w, l->text());
            } else if (auto* b = qobject_cast<platform::Button*>(w)) {
                if (!b->title().trimmed().isEmpty())
                    check(shot, area, b->titleColor().isValid() ? b->titleColor() : b->tintColor(), w, b->title());
            } else if (auto* q = qobject_cast<QLabel*>(w)) {
                if (!q->text().trimmed().isEmpty())
                    check(shot, area, q->palette().color(QPalette::WindowText), w, q->text());
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                if (!e->text().isEmpty())
                    check(shot, area, e->palette().color(QPalette::Text), w, e->text());
                else if (!e->placeholderText().isEmpty())
                    check(shot, area, e->palette().color(QPalette::PlaceholderText), w, e->placeholderText());
            } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
                checkTextArea(shot, window, t, t->viewport(), t->toPlainText());
            } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
                checkTextArea(shot, window, t, t->viewport(), t->toPlainText());
            } else if (auto* table = qobject_cast<platform::TableView*>(w)) {
                checkTable(shot, window, table);
            }
        }
    }

    QStringList failures;

private:
    void check(const QImage& shot, const QRect& area, const QColor& colour, QWidget* w, const QString& text)
    {
        if (!colour.isValid() || colour.alpha() == 0 || area.isEmpty())
            return;
        const QColor back = backgroundIn(shot, area);
        const double ratio = ColorContrast::ratio(colour, back);
        if (ratio < ColorContrast::kText)
            failures << QStringLiteral("%1: %2 %3 \"%4\": %5 on %6 is %7:1")
                            .arg(m_Where, QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                 text.left(30).simplified(), colour.name(QColor::HexArgb), back.name())
                            .arg(ratio, 0, 'f', 2);
    }

    void checkTextArea(const QImage& shot, QWidget* window, QWidget* area, QWidget* viewport, const QString& text)
    {
        if (text.trimmed().isEmpty())
            return;
        const QRect r(viewport->mapTo(window, QPoint()), viewport->size());
        check(shot, r, area->palette().color(QPalette::Text), area, text);
        // The colours of the code too.
        if (auto* code = qobject_cast<CYRTextView*>(area)) {
            for (const QTextCharFormat& f : code->syntaxTextStorage()->tokens())
                check(shot, r, f.foreground().color(), area, QStringLiteral("token"));
        }
    }

    void checkTable(const QImage& shot, QWidget* window, platform::TableView* table)
    {
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int row = 0; row < table->numberOfRowsInSection(s); ++row) {
                const QRect r = table->rectForRowAtIndexPath({s, row});
                if (!r.isValid() || !table->viewport()->rect().intersects(r))
                    continue;
                const platform::TableViewCell cell = table->cellForRowAtIndexPath({s, row});
                const QRect area(table->viewport()->mapTo(window, r.topLeft()),
                                 (r & table->viewport()->rect()).size());
                if (!cell.text.trimmed().isEmpty())
                    check(shot, area, cell.textColor.isValid() ? cell.textColor : table->defaultTextColor(), table,
                          cell.text);
                if (!cell.detailText.trimmed().isEmpty())
                    check(shot, area,
                          cell.detailTextColor.isValid() ? cell.detailTextColor
                                                         : platform::TableView::defaultDetailTextColor(),
                          table, cell.detailText);
            }
    }

    QString m_Where;
};

// The theme lists' previews show each built-in theme's code as the editor
// will, every colour readable on the theme's background, under a name in
// the interface's language (the stored name stays as it is).
TEST(ThemeContrast, PreviewsShowEveryBuiltInThemeReadablyUnderANameInTheInterfacesLanguage)
{
    testsupport::resetHome();
    QStringList failures;
    for (const QString& record : COneColorData::builtInThemeRecords()) {
        const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(record);
        ASSERT_TRUE(theme);
        const COneThemeData& t = *theme->oneThemeData;
        CLineNumTextViewForTheme view(CThemePageSupport::codeLook(t));
        view.resize(600, 160);
        CThemePageSupport::styleCodePreview(&view, t.interfaceBackColor);
        view.setText(CThemePageSupport::sampleCode());
        view.getTextView()->changeAttributedString(true, nullptr);
        const QList<QTextCharFormat> tokens = view.getTextView()->syntaxTextStorage()->tokens().values();
        ASSERT_FALSE(tokens.isEmpty()) << theme->name.toStdString();
        for (const QTextCharFormat& f : tokens) {
            const double ratio = ColorContrast::ratio(f.foreground().color(), t.interfaceBackColor);
            if (ratio < ColorContrast::kText)
                failures << QStringLiteral("%1: %2 on %3 is %4:1")
                                .arg(theme->name, f.foreground().color().name(), t.interfaceBackColor.name())
                                .arg(ratio, 0, 'f', 2);
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();

    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int language : {1, 2}) {
        CLanguageManager::setGlobalLanguageType(language);
        for (const QString& record : COneColorData::builtInThemeRecords()) {
            const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(record);
            const QString shown = CThemePageSupport::shownThemeName(theme->name);
            EXPECT_FALSE(shown.isEmpty());
            if (language == 1)
                EXPECT_FALSE(shown.contains(latin)) << shown.toStdString();
            else
                EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << shown.toStdString();
        }
    }
    CLanguageManager::setGlobalLanguageType(2);
    EXPECT_EQ(CThemePageSupport::shownThemeName(QStringLiteral("My own")), QStringLiteral("My own"));
    EXPECT_EQ(COneColorData::generalOneColorData(COneColorData::builtInThemeRecords().at(2))->name,
              QStringLiteral("Midnight"));
}

TEST(ThemeContrast, EveryThemeKeepsTheTextsOfTheMainScreensReadable)
{
    testsupport::prepareLaunch(platform::Device::Idiom::Pad);
    auto app = std::make_unique<TarnvelAppDelegate>();
    app->didFinishLaunching({});
    CMainController* main = nullptr;
    CTextEditController* editor = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        main = CControllerManager::getMainController();
        editor = CControllerManager::getTextEditController();
        return main && main->isOnScreen() && editor && editor->isOnScreen() && !editor->tabs().isEmpty()
               && editor->tabs().first()->isLoaded();
    }));
    // Code with every kind of token, and a bracket pair at the caret.
    editor->tabs().first()->lineNumTextView()->setText(
        "import os\n# a comment\nclass A(object):\n    def f(self):\n        return 'text' + str(42)\n");
    platform::Window* window = app->m_Window();

    QStringList failures;
    for (const QString& record : COneColorData::builtInThemeRecords()) {
        const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(record);
        ASSERT_TRUE(theme);
        ASSERT_TRUE(CThemePageSupport::applyTheme(theme->oneThemeData.get()));
        CThemePageSupport::broadcastNewTheme();
        for (int tab = 0; tab < main->viewControllers().size(); ++tab) {
            main->setSelectedIndex(tab);
            QApplication::processEvents();
            TextContrast contrast(QStringLiteral("%1, tab %2").arg(theme->name).arg(tab));
            contrast.checkWindow(window);
            failures << contrast.failures;
        }
        main->setSelectedIndex(0);
        QApplication::processEvents();
        CUseOpForPubFuncs::showAboutController(main);
        platform::ViewController* about = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            about = main->presentedViewController();
            return about && about->isOnScreen();
        }));
        TextContrast contrast(QStringLiteral("%1, about").arg(theme->name));
        contrast.checkWindow(window);
        failures << contrast.failures;
        main->dismissViewControllerAnimated(false);
        ASSERT_TRUE(testsupport::waitFor([&] { return !main->presentedViewController(); }));
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " faint texts:\n"
                                    << failures.mid(0, 40).join(QLatin1Char('\n')).toStdString();
    testsupport::quitLaunchedApp(app);
}

} // namespace
