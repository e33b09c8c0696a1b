// In every built-in theme, every text of the main screens reads against what
// lies behind it: the colour each text paints with, against the background
// as it appears in a picture of the window.
#include "appearance/CControlPlaces.h"
#include "platform/core/PlatformPaths.h"
#include "foundation/ui/CFunction.h"
#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CSkinManager.h"
#include "appearance/HSCButton.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CLineNumTextViewForTheme.h"
#include "editor/text/CUITextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/text/CYRTextStorage.h"
#include "editor/text/CYRTextView.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CSetController.h"
#include "tests/themes/LaunchedEditor.h"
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
#include "themes/screens/CSystemThemeController.h"
#include "themes/screens/CUsedThemeController.h"
#include "themes/screens/CThemePageSupport.h"
#include "editor/text/KOSwipeButtonForCursor.h"
#include "foundation/ui/CNotify.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/FocusRing.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/Switch.h"
#include "transfer/screens/CSelectNearFriend.h"

#include <QApplication>
#include <QListView>
#include <QPdfWriter>
#include <QTest>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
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

// The colour of an area that stands out most from `back`: the ink of what
// is drawn there.
QColor strongestIn(const QImage& shot, const QRect& area, const QColor& back)
{
    QColor most = back;
    const QRect r = area & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (ColorContrast::ratio(shot.pixelColor(x, y), back) > ColorContrast::ratio(most, back))
                most = shot.pixelColor(x, y);
    return most;
}

QString ratioText(const QColor& a, const QColor& b)
{
    return QStringLiteral("%1 on %2 is %3:1").arg(a.name(), b.name()).arg(ColorContrast::ratio(a, b), 0, 'f', 2);
}

QRect inWindow(QWidget* w, const QRect& local)
{
    return QRect(w->mapTo(w->window(), local.topLeft()), local.size());
}

class TextContrast {
public:
    explicit TextContrast(QString where) : m_Where(std::move(where)) {}

    // Every shown text of the window (or of one part of it, `root`).
    void checkWindow(QWidget* window, QWidget* root = nullptr)
    {
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QWidget* w : (root ? root : window)->findChildren<QWidget*>()) {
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

    // Every visible control of the window stands out from what lies around
    // it: a field by its fill or its frame, a floating button by its fill,
    // and the floating button covers no control.
    void checkControls(QWidget* window)
    {
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->visibleRegion().isEmpty())
                continue;
            const QRect area(w->mapTo(window, QPoint()), w->size());
            if (!window->rect().contains(area))
                continue;
            const bool field = qobject_cast<QLineEdit*>(w)
                || ((qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
                    && static_cast<QFrame*>(w)->frameWidth() > 0);
            if (field && !edgeStandsOut(shot, area))
                fail(w, QStringLiteral("a field that does not stand out from %1").arg(around(shot, area).name()));
            // A switch that is on shows the theme's accent, not a system colour.
            if (auto* onOff = qobject_cast<platform::Switch*>(w); onOff && onOff->isChecked()) {
                const QColor track = shot.pixelColor(area.left() + area.height() / 3, area.center().y());
                const QColor accent = CSkinManager::getSkinManager()->textEdgeColor();
                if (qAbs(track.red() - accent.red()) + qAbs(track.green() - accent.green())
                        + qAbs(track.blue() - accent.blue())
                    > 24)
                    fail(w, QStringLiteral("a switch on in %1, not the theme's %2").arg(track.name(), accent.name()));
            }
            if (qobject_cast<HSCButton*>(w) || w->objectName() == QLatin1String("btUp")
                || w->objectName() == QLatin1String("btDown")) {
                // Its fill (between its edge and the mark in its middle), or
                // the floating button's edge.
                const QColor fill = shot.pixelColor(area.center().x(), area.top() + area.height() / 10);
                const QColor edge = shot.pixelColor(area.center().x(), area.top() + 1);
                const QColor back = around(shot, area);
                const double ratio = qobject_cast<HSCButton*>(w)
                    ? qMax(ColorContrast::ratio(fill, back), ColorContrast::ratio(edge, back))
                    : ColorContrast::ratio(fill, back);
                if (ratio < 3)
                    fail(w, QStringLiteral("a floating button %1 on %2 at %3:1")
                                .arg(fill.name(), back.name())
                                .arg(ratio, 0, 'f', 2));
            }
            if (auto* hsc = qobject_cast<HSCButton*>(w); hsc && hsc->isResting() && hsc->parentWidget()) {
                const QList<QRect> controls =
                    CControlPlaces::controlRects(hsc->parentWidget(), CControlPlaces::Lists::RowControls, hsc)
                    + CControlPlaces::markedControlsOver(hsc->parentWidget());
                if (CControlPlaces::coveredArea(hsc->geometry(), controls) > 0)
                    fail(w, QStringLiteral("the resting floating button at %1,%2 covers a control")
                                .arg(hsc->x())
                                .arg(hsc->y()));
            }
        }
    }

    QStringList failures;

private:
    void fail(QWidget* w, const QString& what)
    {
        failures << QStringLiteral("%1: %2 %3: %4")
                        .arg(m_Where, QString::fromLatin1(w->metaObject()->className()), w->objectName(), what);
    }

    // The colour just outside an area: a band of 4 points around it.
    static QColor around(const QImage& shot, const QRect& area)
    {
        QHash<QRgb, int> counts;
        const QRect outer = area.adjusted(-4, -4, 4, 4) & shot.rect();
        for (int y = outer.top(); y <= outer.bottom(); ++y)
            for (int x = outer.left(); x <= outer.right(); ++x)
                if (!area.contains(x, y))
                    ++counts[shot.pixel(x, y)];
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most)
                most = it.value(), best = it.key();
        return QColor::fromRgb(best);
    }

    // A box is seen as one when its fill, or its frame on each side, stands
    // 3:1 from what lies around it (corners left out: they may be round).
    static bool edgeStandsOut(const QImage& shot, const QRect& area)
    {
        const QColor outside = around(shot, area);
        const QColor fill = backgroundIn(shot, area.adjusted(3, 3, -3, -3));
        if (ColorContrast::ratio(fill, outside) >= 3)
            return true;
        auto lineStandsOut = [&](QPoint from, QPoint step, int n) {
            int strong = 0;
            for (int i = 0; i < n; ++i, from += step)
                if (ColorContrast::ratio(shot.pixelColor(from), outside) >= 3)
                    ++strong;
            return n > 0 && strong * 10 >= n * 8;
        };
        const int w = area.width(), h = area.height();
        auto side = [&](QPoint start, QPoint step, QPoint inward, int n) {
            for (int depth = 0; depth < 2; ++depth)
                if (lineStandsOut(start + inward * depth, step, n))
                    return true;
            return false;
        };
        const int nx = w * 6 / 10, ny = h * 6 / 10;
        const int x0 = area.left() + w / 5, y0 = area.top() + h / 5;
        return side(QPoint(x0, area.top()), QPoint(1, 0), QPoint(0, 1), nx)
            && side(QPoint(x0, area.bottom()), QPoint(1, 0), QPoint(0, -1), nx)
            && side(QPoint(area.left(), y0), QPoint(0, 1), QPoint(1, 0), ny)
            && side(QPoint(area.right(), y0), QPoint(0, 1), QPoint(-1, 0), ny);
    }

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

// Shows a main tab; a tab whose page comes behind a busy sign (the
// browser's, the first time) is there once the sign has gone.
bool showTab(CMainController* main, int tab, QWidget* window)
{
    main->setSelectedIndex(tab);
    QApplication::processEvents();
    return testsupport::waitFor([&] {
        for (const CMBProgressHUD* busy : window->findChildren<CMBProgressHUD*>())
            if (busy->isVisible())
                return false;
        return true;
    }, 30000);
}

TEST(ThemeContrast, EveryThemeKeepsTheTextsOfTheMainScreensReadable)
{
    std::unique_ptr<TarnvelAppDelegate> app;
    CTextEditController* editor = themetest::launchToEditor(app);
    ASSERT_TRUE(editor);
    CMainController* main = CControllerManager::getMainController();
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
        // A completion hint after the caret, as typing "pri" shows it.
        CUITextView* code = editor->tabs().first()->lineNumTextView()->getTextView();
        code->setSelectedRange(code->toPlainText().size(), 0);
        code->setAutocompleteString(QStringLiteral("nt"));
        code->showAutocompleteString();
        for (int tab = 0; tab < main->viewControllers().size(); ++tab) {
            ASSERT_TRUE(showTab(main, tab, window));
            TextContrast contrast(QStringLiteral("%1, tab %2").arg(theme->name).arg(tab));
            contrast.checkWindow(window);
            contrast.checkControls(window);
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

// With a background picture, dark or light, the main screens' texts read on
// the picture in every built-in theme.
TEST(ThemeContrast, TheTextsOfTheMainScreensReadOnABackgroundPicture)
{
    std::unique_ptr<TarnvelAppDelegate> app;
    CTextEditController* editor = themetest::launchToEditor(app);
    ASSERT_TRUE(editor);
    CMainController* main = CControllerManager::getMainController();
    platform::Window* window = app->m_Window();
    const QString pictures = platform::PlatformPaths::documents() + QStringLiteral("/PathResources/images");
    ASSERT_TRUE(QDir().mkpath(pictures));
    QStringList failures;
    for (const QColor& tone : {QColor(30, 60, 45), QColor(225, 235, 240)}) {
        QImage picture(1024, 1024, QImage::Format_RGB32);
        picture.fill(tone);
        ASSERT_TRUE(picture.save(pictures + QLatin1Char('/') + CFunction::changeBackImage()));
        for (const QString& record : COneColorData::builtInThemeRecords()) {
            const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(record);
            ASSERT_TRUE(theme);
            ASSERT_TRUE(CThemePageSupport::applyTheme(theme->oneThemeData.get()));
            CSkinManager::getSkinManager()->setBackGroundUseImage(true, false);
            CThemePageSupport::broadcastNewTheme();
            for (int tab = 0; tab < main->viewControllers().size(); ++tab) {
                ASSERT_TRUE(showTab(main, tab, window));
                TextContrast contrast(
                    QStringLiteral("%1 on a picture of %2, tab %3").arg(theme->name, tone.name()).arg(tab));
                contrast.checkWindow(window);
                failures << contrast.failures;
            }
            main->setSelectedIndex(0);
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " faint texts:\n"
                                    << failures.mid(0, 40).join(QLatin1Char('\n')).toStdString();
    testsupport::quitLaunchedApp(app);
}

// A completion hint standing while the theme changes takes the new theme's
// colour at once: it looks as a hint shown afresh in that theme.
TEST(ThemeContrast, AShownCompletionHintTakesTheNewThemesColourAtOnce)
{
    std::unique_ptr<TarnvelAppDelegate> app;
    CTextEditController* editor = themetest::launchToEditor(app);
    ASSERT_TRUE(editor);
    editor->tabs().first()->lineNumTextView()->setText("pri");
    CUITextView* code = editor->tabs().first()->lineNumTextView()->getTextView();
    auto* hint = code->findChild<QLabel*>(QStringLiteral("autocompleteHint"));
    ASSERT_TRUE(hint);
    auto showHint = [&] {
        code->setSelectedRange(code->toPlainText().size(), 0);
        code->setAutocompleteString(QStringLiteral("nt"));
        code->showAutocompleteString();
        QApplication::processEvents();
    };
    // The hint's letters: the colour standing out most from the code's background.
    auto letters = [&] {
        QApplication::processEvents();
        const QImage shot = code->viewport()->grab(hint->geometry()).toImage();
        const QColor back = code->palette().color(QPalette::Base);
        QColor most = back;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (ColorContrast::ratio(shot.pixelColor(x, y), back) > ColorContrast::ratio(most, back))
                    most = shot.pixelColor(x, y);
        return most;
    };
    const QStringList records = COneColorData::builtInThemeRecords();
    ASSERT_GE(records.size(), 2);
    for (int i = 0; i < records.size(); ++i) {
        const std::unique_ptr<COneColorData> from = COneColorData::generalOneColorData(records.at(i));
        const std::unique_ptr<COneColorData> to = COneColorData::generalOneColorData(records.at((i + 1) % records.size()));
        ASSERT_TRUE(from && to);
        ASSERT_TRUE(CThemePageSupport::applyTheme(from->oneThemeData.get()));
        CThemePageSupport::broadcastNewTheme();
        showHint();
        ASSERT_TRUE(hint->isVisible());
        ASSERT_TRUE(CThemePageSupport::applyTheme(to->oneThemeData.get()));
        CThemePageSupport::broadcastNewTheme();
        // The code takes the theme's colours, as the editor does when it shows.
        editor->tabs().first()->lineNumTextView()->refreshAllTextColorAndFont();
        ASSERT_EQ(code->palette().color(QPalette::Base), CSkinManager::getSkinManager()->specialBackColor2());
        const std::string change = (from->name + QStringLiteral(" to ") + to->name).toStdString();
        ASSERT_TRUE(hint->isVisible()) << change;
        const QColor kept = letters();
        showHint();
        const QColor fresh = letters();
        EXPECT_EQ(kept.name().toStdString(), fresh.name().toStdString()) << change;
        EXPECT_GE(ColorContrast::ratio(kept, code->palette().color(QPalette::Base)), ColorContrast::kText) << change;
    }
    testsupport::quitLaunchedApp(app);
}

// A dark picture, which the picture page shows under its bars.
QImage darkPicture()
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(24, 26, 34));
    QPainter p(&image);
    p.fillRect(QRect(200, 150, 240, 180), QColor(60, 40, 30));
    return image;
}

// Every page a user opens from the menus, in every built-in theme: its
// texts read (4.5:1), its fields and floating buttons stand out (3:1), and
// the floating button, where it rests, covers no control.
TEST(ThemeContrast, EveryPageInEveryThemeKeepsTextsAndControlsReadable)
{
    testsupport::prepareLaunch(platform::Device::Idiom::Pad);
    auto app = std::make_unique<TarnvelAppDelegate>();
    app->didFinishLaunching({});
    CMainController* main = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        main = CControllerManager::getMainController();
        return main && main->isOnScreen();
    }));
    platform::Window* window = app->m_Window();
    const QString picture = testsupport::home() + QStringLiteral("/Documents/KeepData/otherfiles/dark.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(picture).absolutePath()));
    ASSERT_TRUE(darkPicture().save(picture));

    CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    // Each opener presents its page over the main screen.
    using Open = std::function<void(platform::ViewController* over)>;
    auto made = [](std::function<platform::ViewController*()> make) -> Open {
        return [make](platform::ViewController* over) {
            if (platform::ViewController* page = make())
                over->presentViewController(page, false);
        };
    };
    const QList<std::pair<QString, Open>> openers = {
        {QStringLiteral("md5"), made(pages.md5Page)},
        {QStringLiteral("qr code"), made([&] { return pages.qrCodePage(QStringLiteral("https://tarnvel.org")); })},
        {QStringLiteral("calculator"), made(pages.counterPage)},
        {QStringLiteral("themes"), made(pages.themePage)},
        {QStringLiteral("used themes"), made([] { return CUsedThemeController::createUsedThemeController(nullptr); })},
        {QStringLiteral("word colours"), made(pages.wordColorPage)},
        {QStringLiteral("code keys"), made(pages.koKeyEditPage)},
        {QStringLiteral("tab order"), made(pages.interfaceSetPage)},
        {QStringLiteral("transitions"), made(pages.effectEditPage)},
        {QStringLiteral("search settings"), made(pages.searchSettings)},
        {QStringLiteral("what's new"), made(pages.newFuncsPage)},
        {QStringLiteral("share"), made([&] { return pages.sharePage(QStringLiteral("text"), QImage()); })},
        {QStringLiteral("picture"), [&](platform::ViewController* over) { pages.editImage(darkPicture(), over, picture); }},
        {QStringLiteral("files"),
         [&](platform::ViewController* over) {
             pages.fileSystem(QFileInfo(picture).absolutePath(), true, true, over, QString(), [] {});
         }},
    };

    QStringList failures;
    for (const QString& record : COneColorData::builtInThemeRecords()) {
        const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(record);
        ASSERT_TRUE(theme);
        ASSERT_TRUE(CThemePageSupport::applyTheme(theme->oneThemeData.get()));
        CThemePageSupport::broadcastNewTheme();
        for (const auto& [name, open] : openers) {
            open(main);
            platform::ViewController* page = nullptr;
            ASSERT_TRUE(testsupport::waitFor([&] {
                page = main->presentedViewController();
                return page && page->isOnScreen();
            })) << name.toStdString();
            QApplication::processEvents();
            TextContrast looks(QStringLiteral("%1, %2").arg(theme->name, name));
            looks.checkWindow(window);
            looks.checkControls(window);
            failures << looks.failures;
            main->dismissViewControllerAnimated(false);
            ASSERT_TRUE(testsupport::waitFor([&] { return !main->presentedViewController(); })) << name.toStdString();
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " faults:\n"
                                    << failures.mid(0, 400).join(QLatin1Char('\n')).toStdString();
    testsupport::quitLaunchedApp(app);
}


// Types text as the keyboard does: into the window, which hands it to the
// widget with the focus.
void typeIntoWindow(QWidget* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// The code-key row's caret key, the caret line's number in the gutter and
// the completion chips read in every theme, right after the theme changes
// under them (marks 3:1, texts 4.5:1); the completion preview is set apart
// from typed code by its slant.
TEST(ThemeContrast, TheCodeKeysTheGutterAndTheChipsReadInEveryTheme)
{
    std::unique_ptr<TarnvelAppDelegate> app;
    CTextEditController* editor = themetest::launchToEditor(app);
    ASSERT_TRUE(editor);
    platform::Window* window = app->m_Window();
    CLineNumTextView* view = editor->tabs().first()->lineNumTextView();
    view->setText("import os\nx = 1\n");
    CUITextView* code = view->getTextView();
    // A click on the code's last line gives it the keyboard: the key row comes.
    const QRect last = code->cursorRect(QTextCursor(code->document()->lastBlock()));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      code->viewport()->mapTo(window, QPoint(last.x() + 40, last.center().y())));
    ASSERT_TRUE(testsupport::waitFor([&] { return code->hasFocus(); }));
    typeIntoWindow(window, QStringLiteral("pri"));
    auto* chips = view->findChild<QWidget*>(QStringLiteral("autocompleteBar"));
    ASSERT_TRUE(chips);
    auto* list = chips->findChild<QListView*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(testsupport::waitFor([&] {
        return chips->isVisible() && list->model()->rowCount() > 0
            && list->model()->index(0, 0).data().toString().startsWith(QLatin1String("pri"))
            && code->isAutocompleteHintShown();
    }));
    auto* hint = code->findChild<QLabel*>(QStringLiteral("autocompleteHint"));
    ASSERT_TRUE(hint);
    KOSwipeButtonForCursor* key = nullptr;
    for (auto* k : window->findChildren<KOSwipeButtonForCursor*>())
        if (k->isVisible() && !k->visibleRegion().isEmpty())
            key = k;
    ASSERT_TRUE(key);
    auto* gutter = code->findChild<QWidget*>(QStringLiteral("lineNumberGutter"));
    ASSERT_TRUE(gutter);

    QStringList failures;
    for (const QString& record : COneColorData::builtInThemeRecords()) {
        const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(record);
        ASSERT_TRUE(theme);
        ASSERT_TRUE(CThemePageSupport::applyTheme(theme->oneThemeData.get()));
        CThemePageSupport::broadcastNewTheme();
        // The code takes the theme's colours, as the editor does when it shows.
        view->refreshAllTextColorAndFont();
        QApplication::processEvents();
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        auto expect = [&](const QString& what, const QColor& ink, const QColor& back, double minimum) {
            if (ColorContrast::ratio(ink, back) < minimum)
                failures << QStringLiteral("%1, %2: %3").arg(theme->name, what, ratioText(ink, back));
        };
        // The caret key's cross on the key.
        const QRect keyArea = inWindow(key, key->rect().adjusted(3, 3, -3, -3));
        const QColor keyFill = backgroundIn(shot, keyArea);
        expect(QStringLiteral("caret key"), strongestIn(shot, keyArea, keyFill), keyFill, 3);
        // The caret line's number on its band.
        const QRect caret = code->cursorRect();
        const QRect numberArea = inWindow(gutter, QRect(0, caret.top(), gutter->width() - 2, caret.height()));
        const QColor band = backgroundIn(shot, numberArea);
        expect(QStringLiteral("caret line number"), strongestIn(shot, numberArea, band), band, ColorContrast::kText);
        // Each chip's word on the chip.
        auto checkChips = [&](const QImage& picture) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QRect r = list->visualRect(list->model()->index(row, 0)) & list->viewport()->rect();
                if (r.width() < 20)
                    continue;
                const QRect chip = inWindow(list->viewport(), r.adjusted(8, 4, -8, -4));
                const QColor fill = backgroundIn(picture, chip);
                expect(QStringLiteral("chip %1").arg(list->model()->index(row, 0).data().toString()),
                       strongestIn(picture, chip, fill), fill, ColorContrast::kText);
            }
        };
        checkChips(shot);
        // The preview: slanted, while typed code is not.
        if (!hint->isVisible() || !hint->font().italic() || code->font().italic())
            failures << QStringLiteral("%1: the completion preview looks typed").arg(theme->name);
        // The other kinds of words: the object words and the names of the
        // code that begin with "x", then the keywords again.
        QString typed = QStringLiteral("pri");
        for (const QString& word : {QStringLiteral("x"), QStringLiteral("pri")}) {
            for (qsizetype i = 0; i < typed.size(); ++i)
                QTest::keyClick(window->windowHandle(), Qt::Key_Backspace);
            typeIntoWindow(window, word);
            typed = word;
            ASSERT_TRUE(testsupport::waitFor([&] {
                return list->model()->rowCount() > 0 && list->model()->index(0, 0).data().toString().startsWith(word)
                    && code->isAutocompleteHintShown();
            })) << word.toStdString();
            if (word == QLatin1String("x"))
                checkChips(window->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    testsupport::quitLaunchedApp(app);
}

// A small PDF for the reader's pages.
QString writePdf(const QString& path, int pages)
{
    QPdfWriter pdf(path);
    QPainter p(&pdf);
    for (int i = 0; i < pages; ++i) {
        if (i)
            pdf.newPage();
        p.drawText(QRect(0, 0, pdf.width(), pdf.height()), Qt::AlignCenter, QStringLiteral("Page %1").arg(i + 1));
    }
    return path;
}

// The pages behind the menus that the other tests do not reach: an alert
// (in the theme's colours, not a light card on a dark theme), the chooser
// of nearby devices with nobody around, the PDF reader's thumbnails, the
// file manager's tool pictures (3:1), and the theme list right after a
// theme was picked on it.
TEST(ThemeContrast, AlertsChoosersReadersAndAJustPickedThemeStayReadable)
{
    testsupport::prepareLaunch(platform::Device::Idiom::Pad);
    auto app = std::make_unique<TarnvelAppDelegate>();
    app->didFinishLaunching({});
    CMainController* main = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        main = CControllerManager::getMainController();
        return main && main->isOnScreen();
    }));
    platform::Window* window = app->m_Window();
    const QString folder = testsupport::home() + QStringLiteral("/Documents/KeepData/otherfiles");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = writePdf(folder + QStringLiteral("/pages.pdf"), 3);
    CScreenRegistry::Pages& pages = CScreenRegistry::pages();

    auto onScreen = [&](platform::ViewController* over) {
        platform::ViewController* page = nullptr;
        const bool shown = testsupport::waitFor([&] {
            page = over->presentedViewController();
            return page && page->isOnScreen();
        });
        QApplication::processEvents();
        return shown ? page : nullptr;
    };
    auto close = [&](platform::ViewController* over) {
        over->dismissViewControllerAnimated(false);
        return testsupport::waitFor([&] { return !over->presentedViewController(); });
    };

    QStringList failures;
    const QStringList records = COneColorData::builtInThemeRecords();
    for (int t = 0; t < records.size(); ++t) {
        const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(records.at(t));
        ASSERT_TRUE(theme);
        ASSERT_TRUE(CThemePageSupport::applyTheme(theme->oneThemeData.get()));
        CThemePageSupport::broadcastNewTheme();
        const QColor themeBack = CSkinManager::getSkinManager()->backColor();

        // An alert with a question, its buttons and a field.
        platform::AlertController* alert =
            CNotify::notifyWithSureOrCancelWithText(QStringLiteral("A name"), QStringLiteral("Type here"), nullptr);
        ASSERT_TRUE(alert);
        ASSERT_TRUE(testsupport::waitFor([&] { return alert->isOnScreen(); }));
        QApplication::processEvents();
        {
            TextContrast looks(QStringLiteral("%1, alert").arg(theme->name));
            looks.checkWindow(window, alert->view());
            failures << looks.failures;
            const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            auto* title = alert->view()->findChild<QWidget*>(QStringLiteral("AlertTitle"));
            ASSERT_TRUE(title);
            const QColor card = backgroundIn(shot, inWindow(title, title->rect()));
            if (ColorContrast::ratio(card, themeBack) > 1.5)
                failures << QStringLiteral("%1, alert: a card of %2 on a theme of %3")
                                .arg(theme->name, card.name(), themeBack.name());
        }
        alert->pressAction(alert->actionCount() - 1);
        ASSERT_TRUE(testsupport::waitFor([&] { return platform::AlertController::visibleAlerts().isEmpty(); }));

        // Nearby devices, with none connected.
        main->presentViewController(CSelectNearFriend::createSelectNearFriendForFiles({pdf}, folder, QString()), false);
        ASSERT_TRUE(onScreen(main));
        {
            TextContrast looks(QStringLiteral("%1, nearby devices").arg(theme->name));
            looks.checkWindow(window);
            looks.checkControls(window);
            failures << looks.failures;
        }
        ASSERT_TRUE(close(main));

        // The PDF reader and its thumbnails, opened from its bar.
        platform::ViewController* reader = pages.pdfReader ? pages.pdfReader(pdf) : nullptr;
        ASSERT_TRUE(reader);
        main->presentViewController(reader, false);
        ASSERT_TRUE(onScreen(main));
        // The document opens on a worker; its bar's buttons come with it.
        QWidget* thumbsButton = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            thumbsButton = reader->view()->findChild<QWidget*>(QStringLiteral("readerThumbs"));
            return thumbsButton && thumbsButton->isVisible() && thumbsButton->isEnabled();
        }));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          thumbsButton->mapTo(window, thumbsButton->rect().center()));
        platform::ViewController* thumbs = onScreen(reader);
        ASSERT_TRUE(thumbs);
        {
            TextContrast looks(QStringLiteral("%1, thumbnails").arg(theme->name));
            looks.checkWindow(window);
            looks.checkControls(window);
            failures << looks.failures;
            // The page numbers under the first row of pictures (256 points high on a pad).
            const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            auto* grid = thumbs->view()->findChild<QWidget*>(QStringLiteral("readerThumbsGrid"));
            ASSERT_TRUE(grid);
            const QRect strip = inWindow(grid, QRect(0, 256 - 17, grid->width(), 16));
            const QColor back = backgroundIn(shot, strip);
            const QColor ink = strongestIn(shot, strip, back);
            if (ColorContrast::ratio(ink, back) < ColorContrast::kText)
                failures << QStringLiteral("%1, thumbnails: page numbers %2").arg(theme->name, ratioText(ink, back));
        }
        ASSERT_TRUE(close(reader));
        ASSERT_TRUE(close(main));

        // The file manager's tool pictures.
        pages.fileSystem(folder, true, true, main, QString(), [] {});
        platform::ViewController* files = onScreen(main);
        ASSERT_TRUE(files);
        {
            const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            auto* bar = files->view()->findChild<QWidget*>(QStringLiteral("m_DownMenuView"));
            ASSERT_TRUE(bar);
            int seen = 0;
            for (platform::Button* b : bar->findChildren<platform::Button*>()) {
                if (!b->isVisible() || b->visibleRegion().isEmpty() || b->image().isNull())
                    continue;
                const QRect r = inWindow(b, b->visibleRegion().boundingRect().adjusted(4, 4, -4, -4));
                const QColor fill = backgroundIn(shot, r);
                const QColor ink = strongestIn(shot, r, fill);
                ++seen;
                if (ColorContrast::ratio(ink, fill) < 3)
                    failures << QStringLiteral("%1, file tools %2: %3").arg(theme->name, b->objectName(), ratioText(ink, fill));
            }
            EXPECT_GT(seen, 3) << theme->name.toStdString();
        }
        ASSERT_TRUE(close(main));

        // The shared theme list: a theme picked there, and the page at once.
        auto* list = CSystemThemeController::createSystemThemeController(nullptr);
        main->presentViewController(list, false);
        ASSERT_TRUE(onScreen(main));
        const std::unique_ptr<COneColorData> next =
            COneColorData::generalOneColorData(records.at((t + 1) % records.size()));
        int row = -1;
        for (int i = 0; i < list->m_TableValues().size(); ++i)
            if (list->m_TableValues().at(i)->allDatas == next->allDatas)
                row = i;
        ASSERT_GE(row, 0) << next->name.toStdString();
        platform::TableView* table = list->m_TableView();
        table->scrollToRowAtIndexPath({0, row});
        QApplication::processEvents();
        const QRect rowRect = table->rectForRowAtIndexPath({0, row});
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          table->viewport()->mapTo(window, rowRect.center()));
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return CSkinManager::getSkinManager()->backColor() == next->oneThemeData->interfaceBackColor; }))
            << next->name.toStdString();
        QApplication::processEvents();
        {
            TextContrast looks(QStringLiteral("%1 picked on the theme list").arg(next->name));
            looks.checkWindow(window);
            looks.checkControls(window);
            failures << looks.failures;
        }
        ASSERT_TRUE(close(main));
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " faults:\n"
                                    << failures.mid(0, 200).join(QLatin1Char('\n')).toStdString();
    testsupport::quitLaunchedApp(app);
}


// Whether a ring of `ring`, two points wide, runs down the left side of
// `area` and along its top (its outermost points) and stands 3:1 from the
// colour around it. (The right side may lie under the floating button.)
QString ringFault(const QImage& shot, const QRect& area, const QColor& ring)
{
    auto near = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) + qAbs(c.blue() - ring.blue()) < 40;
    };
    const int y = area.center().y(), x = area.center().x();
    if (!near(area.left(), y) || !near(area.left() + 1, y))
        return QStringLiteral("no ring on the left side");
    if (!near(x, area.top()) || !near(x, area.top() + 1))
        return QStringLiteral("no ring along the top");
    const QColor outside = shot.pixelColor(qMax(0, area.left() - 2), y);
    if (ColorContrast::ratio(ring, outside) < 3)
        return QStringLiteral("the ring %1").arg(ratioText(ring, outside));
    return {};
}

// Tab moves the keyboard's focus and a ring shows where it is, on a switch,
// a button and a list row, in every theme; a click puts the ring away.
TEST(ThemeContrast, TheKeyboardFocusShowsAsARingInEveryTheme)
{
    testsupport::prepareLaunch(platform::Device::Idiom::Pad);
    std::unique_ptr<TarnvelAppDelegate> app;
    CSetController* settings = testsupport::launchToSettings(app, platform::Device::Idiom::Pad);
    ASSERT_TRUE(settings);
    platform::Window* window = app->m_Window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(testsupport::waitFor([&] { return window->isActiveWindow(); }));

    // Tabs until a shown widget of the kind has the focus.
    auto tabTo = [&](const std::function<bool(QWidget*)>& wanted) -> QWidget* {
        for (int i = 0; i < 400; ++i) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            if (w && w->isVisible() && !w->visibleRegion().isEmpty() && wanted(w))
                return w;
        }
        return nullptr;
    };
    QStringList failures;
    for (const QString& record : COneColorData::builtInThemeRecords()) {
        const std::unique_ptr<COneColorData> theme = COneColorData::generalOneColorData(record);
        ASSERT_TRUE(theme);
        ASSERT_TRUE(CThemePageSupport::applyTheme(theme->oneThemeData.get()));
        CThemePageSupport::broadcastNewTheme();
        QApplication::processEvents();
        const QColor ring = platform::FocusRing::color();
        auto check = [&](const QString& what, QWidget* w, const QRect& local) {
            if (!w) {
                failures << QStringLiteral("%1: Tab never reached a %2").arg(theme->name, what);
                return;
            }
            QApplication::processEvents();
            const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString fault = ringFault(shot, inWindow(w, local), ring);
            if (!fault.isEmpty())
                failures << QStringLiteral("%1, %2: %3").arg(theme->name, what, fault);
        };
        QWidget* toggle = tabTo([](QWidget* w) { return qobject_cast<platform::Switch*>(w) != nullptr; });
        check(QStringLiteral("switch"), toggle, toggle ? toggle->rect() : QRect());
        QWidget* button = tabTo([](QWidget* w) { return qobject_cast<platform::Button*>(w) != nullptr; });
        check(QStringLiteral("button"), button, button ? button->rect() : QRect());
        QWidget* rows = tabTo([](QWidget* w) { return qobject_cast<platform::TableView*>(w) != nullptr; });
        auto* table = qobject_cast<platform::TableView*>(rows);
        if (table) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Down);
            const QRect row = table->visualRect(table->currentIndex());
            check(QStringLiteral("list row"), table->viewport(), row.adjusted(2, 1, -2, -1));
        } else {
            check(QStringLiteral("list row"), nullptr, {});
        }
        // A click elsewhere: the ring goes.
        if (toggle) {
            QWidget* focused = tabTo([&](QWidget* w) { return w == toggle; });
            ASSERT_TRUE(focused);
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(window->width() / 2, 5));
            QApplication::processEvents();
            const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            if (ringFault(shot, inWindow(toggle, toggle->rect()), ring).isEmpty())
                failures << QStringLiteral("%1: the ring stays after a click").arg(theme->name);
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    testsupport::quitLaunchedApp(app);
}

} // namespace

