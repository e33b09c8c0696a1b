// The code-key row and the two-row key bar: what each key types through the
// text view's edit path, swipe thresholds, bracket pairing, commands, the
// cursor key, the key-group file, geometry, and docking.
#include "appearance/CNotifyController.h"
#include "editor/text/CInputAccessoryDock.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/DLIDEKeyboardView.h"
#include "editor/engine/CCodeSkin.h"
#include "editor/screens/CKOKeyEditController.h"
#include "editor/text/KOKeyboardRow.h"
#include "editor/text/KOSwipeButtonForCursor.h"
#include "editor/text/KOSwipeButtonForImages.h"
#include "editor/text/KOSwipeButtonForLabels.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Keyboard.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/TabBarController.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// A screen's answers to the row, counting what the row told it.
struct RecordingDelegate : KOKeyboardRawConDelegate {
    bool answersHistory = true;
    std::optional<bool> insertAllowed;
    int last = 0, next = 0, changes = 0;
    bool changeToKOKeyboardLastValue() override { return answersHistory && ++last; }
    bool changeToKOKeyboardNextValue() override { return answersHistory && ++next; }
    std::optional<bool> isInseartChar() const override { return insertAllowed; }
    void doChangeText() override { ++changes; }
};

// Presses a key at `from`, drags to `to` (when it differs) and releases,
// with the mouse standing for the finger.
void touch(QWidget* key, QPointF from, QPointF to)
{
    auto send = [key](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, key->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(key, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    if (to != from)
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QPointF centre(QWidget* w)
{
    return QPointF(w->width() / 2.0, w->height() / 2.0);
}

// A drag of `distance` points from the key's centre in `direction` (x, y).
void swipe(QWidget* key, QPointF direction, double distance)
{
    const double len = std::hypot(direction.x(), direction.y());
    const QPointF c = centre(key);
    touch(key, c, len > 0 ? c + direction * (distance / len) : c);
}

QString keysFile()
{
    return platform::PlatformPaths::documents() + QStringLiteral("/ko_keyboard_keys.plist");
}

class KeyRow : public ::testing::Test {
protected:
    void SetUp() override { open(platform::Device::Idiom::Phone); }
    void TearDown() override
    {
        view.reset();
        screen.reset();
        KOKeyboardRow::clearTheNormalKeys();
    }
    void open(platform::Device::Idiom idiom)
    {
        view.reset();
        screen.reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        KOKeyboardRow::clearTheNormalKeys();
        CGlobals::getGlobals()->setIsUseSignAutoComplete(false);
        screen = std::make_unique<testsupport::ScreenWindow>(idiom);
        view = std::make_unique<CLineNumTextView>(screen->view());
        view->setGeometry(screen->view()->rect());
        view->show();
        row = KOKeyboardRow::applyToTextViewForEditCode(tv(), &delegate);
        view->setAutoCompleteViewToInputView();
        tv()->setFocus();
        ASSERT_TRUE(testsupport::waitFor([this] { return tv()->hasFocus() && row->isVisible(); }));
    }
    CUITextViewHighlighting* tv() const { return view->getTextView(); }
    QList<KOSwipeButtonForLabels*> labelKeys() const
    {
        QList<KOSwipeButtonForLabels*> out;
        for (QWidget* k : row->keys())
            if (auto* l = qobject_cast<KOSwipeButtonForLabels*>(k))
                out.append(l);
        return out;
    }
    template <class T>
    T* keyOf() const
    {
        for (QWidget* k : row->keys())
            if (auto* t = qobject_cast<T*>(k))
                return t;
        return nullptr;
    }
    void setText(const QString& text, int caret)
    {
        view->setText(text);
        tv()->document()->clearUndoRedoStacks();
        tv()->setSelectedRange(caret, 0);
    }

    std::unique_ptr<testsupport::ScreenWindow> screen;
    std::unique_ptr<CLineNumTextView> view;
    RecordingDelegate delegate;
    KOKeyboardRow* row = nullptr;
};

// The vectors of the five items: 0 up-left, 1 up-right, 2 tap, 3
// down-left, 4 down-right.
const QPointF kItemDirection[5] = {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}};

// How much of a colour's way from `back` to `ink` a pixel has gone (0 to 1).
double inkShare(const QColor& pixel, const QColor& back, const QColor& ink)
{
    double best = 0;
    for (auto part : {&QColor::red, &QColor::green, &QColor::blue}) {
        const int span = (ink.*part)() - (back.*part)();
        if (std::abs(span) >= 16)
            best = std::max(best, double((pixel.*part)() - (back.*part)()) / span);
    }
    return best;
}

// The ink pixels of `text` drawn with `font` in `ink` on `back` where
// nothing cuts it.
int freeInk(const QFont& font, const QString& text, const QColor& back, const QColor& ink)
{
    QImage canvas(200, 200, QImage::Format_RGB32);
    canvas.fill(back);
    QPainter p(&canvas);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QPointF(80, 100), text);
    p.end();
    int n = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            n += inkShare(canvas.pixelColor(x, y), back, ink) >= 0.25;
    return n;
}

TEST_F(KeyRow, EverySymbolShowsWholeInsideItsKey)
{
    // The narrow phone keys: full-width punctuation and "_" must not be cut.
    const QColor ink = CCodeSkin::current().textColor;
    for (KOSwipeButtonForLabels* key : labelKeys()) {
        for (int i = 0; i < 5; ++i) {
            const QString text = key->itemText(i);
            if (text.trimmed().isEmpty())
                continue;
            SCOPED_TRACE(text.toStdString());
            QStringList only(5, QString());
            only[i] = text;
            std::unique_ptr<KOSwipeButtonForLabels> alone(KOSwipeButtonForLabels::createKOSwipeButtonForLabels(
                key->geometry(), std::make_shared<QStringList>(only), nullptr, false));
            std::unique_ptr<KOSwipeButtonForLabels> blank(KOSwipeButtonForLabels::createKOSwipeButtonForLabels(
                key->geometry(), std::make_shared<QStringList>(QStringList(5, QString())), nullptr, false));
            const QImage shot = alone->grab().toImage();
            const QImage back = blank->grab().toImage();
            ASSERT_EQ(shot.size(), back.size());
            int seen = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    seen += inkShare(shot.pixelColor(x, y), back.pixelColor(x, y), ink) >= 0.25;
            const QPoint middle = alone->fiveItems()[i]->geometry().center();
            const int whole = freeInk(alone->fiveItems()[i]->font(), text, back.pixelColor(middle), ink);
            ASSERT_GT(whole, 0);
            EXPECT_GE(seen, whole * 8 / 10) << seen << " of " << whole << " ink pixels show";
        }
    }
}

// Side by side keys in a narrow pane: each key's symbols keep off its
// sides, so that those of neighbouring keys do not run together.
TEST_F(KeyRow, SymbolsKeepOffTheSidesOfTheirKeyInANarrowPane)
{
    constexpr int kSide = 3;
    for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        open(idiom);
        // As wide as the window, and as a narrow pane of a pad is.
        for (const int width : {row->width(), 300}) {
            row->resize(width, row->height());
            QApplication::processEvents();
            ASSERT_EQ(row->width(), width);
            const QColor ink = CCodeSkin::current().textColor;
            for (KOSwipeButtonForLabels* key : labelKeys()) {
                QStringList texts;
                for (int i = 0; i < 5; ++i)
                    texts << key->itemText(i);
                SCOPED_TRACE(texts.join(' ').toStdString() + " in " + std::to_string(width));
                std::unique_ptr<KOSwipeButtonForLabels> blank(KOSwipeButtonForLabels::createKOSwipeButtonForLabels(
                    key->geometry(), std::make_shared<QStringList>(QStringList(5, QString())), nullptr, false));
                const QImage shot = key->grab().toImage();
                const QImage back = blank->grab().toImage();
                ASSERT_EQ(shot.size(), back.size());
                int onSides = 0;
                for (int y = 0; y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        if (x < kSide || x >= shot.width() - kSide)
                            onSides += inkShare(shot.pixelColor(x, y), back.pixelColor(x, y), ink) >= 0.25;
                EXPECT_EQ(onSides, 0) << "key " << key->width() << " wide";
            }
        }
    }
}

TEST_F(KeyRow, EveryCharacterKeyTypesItsFiveItemsThroughTheEditPath)
{
    const QList<QStringList> groups = KOKeyboardRow::builtInKeys();
    const QList<KOSwipeButtonForLabels*> keys = labelKeys();
    ASSERT_EQ(keys.size(), 9);
    int typed = 0;
    for (int g = 0; g < 9; ++g) {
        for (int item = 0; item < 5; ++item) {
            setText(QStringLiteral("x"), 1);
            swipe(keys[g], kItemDirection[item], 30);
            EXPECT_EQ(tv()->text(), QStringLiteral("x") + groups[g][item]) << "group " << g << " item " << item;
            ++typed;
            // The key joined the undo history as a typed key does.
            tv()->undo();
            EXPECT_EQ(tv()->text(), QStringLiteral("x")) << "group " << g << " item " << item;
        }
    }
    EXPECT_EQ(delegate.changes, typed);
}

TEST_F(KeyRow, SwipeThresholdsPickTheItem)
{
    // Group 0: ( ) : [ ]
    KOSwipeButtonForLabels* key = labelKeys().first();
    struct Case {
        QPointF direction;
        double distance;
        const char* typed;
    } cases[] = {
        {{1, 0}, 20, ":"},       // exactly 20 points is still a tap
        {{-1, -1}, 20.5, "("},   // just past it, up and left
        {{0, -1}, 30, "("},      // straight up: angle 0
        {{1, 0}, 30, "]"},       // straight right: angle -pi/2
        {{-1, 0}, 30, "["},      // straight left: angle pi/2
        {{0, 1}, 30, "["},       // straight down: angle pi
        {{1, -1}, 250, ")"},     // 250 points still counts
        {{1, -1}, 250.5, ""},    // farther: nothing
    };
    for (const Case& c : cases) {
        setText(QString(), 0);
        swipe(key, c.direction, c.distance);
        EXPECT_EQ(tv()->text(), QString::fromUtf8(c.typed))
            << "direction " << c.direction.x() << "," << c.direction.y() << " distance " << c.distance;
        // The enlarged copy is gone and nothing stays highlighted.
        EXPECT_FALSE(key->copySelf()->isVisible());
        EXPECT_EQ(key->selectedIndex(), -1);
    }
}

TEST_F(KeyRow, EnlargedCopyShowsOverTheTopScreenWhilePressed)
{
    KOSwipeButtonForLabels* key = labelKeys().at(3);
    QMouseEvent press(QEvent::MouseButtonPress, centre(key), key->mapToGlobal(centre(key)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(key, &press);
    KOSwipeButtonForHaveFiveItem* copy = key->copySelf();
    ASSERT_TRUE(copy->isVisible());
    // Phone 390 x 844: a 70-point square centred, a seventh down.
    const QPoint inWindow = copy->mapTo(screen->window.get(), QPoint(0, 0));
    EXPECT_EQ(QRect(inWindow, copy->size()), QRect(160, 110, 70, 70));
    EXPECT_EQ(copy->selectedIndex(), 2);
    QMouseEvent release(QEvent::MouseButtonRelease, centre(key), key->mapToGlobal(centre(key)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(key, &release);
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(tv()->text(), QStringLiteral(";"));
}

TEST_F(KeyRow, BracketsAndQuotesPairOrStepOver)
{
    CGlobals::getGlobals()->setIsUseSignAutoComplete(true);
    struct Case {
        const char* before;
        int caret;
        const char* key;
        const char* after;
        int caretAfter;
    } cases[] = {
        {"", 0, "(", "()", 1},
        {"a", 1, "[", "a[]", 2},
        {"", 0, "{", "{}", 1},
        {"a)", 1, ")", "a)", 2},     // steps over the closing bracket
        {")", 0, ")", "))", 1},      // not at the very start
        {"a]", 1, "}", "a}]", 2},    // another bracket is inserted
        {"a\"", 1, "\"", "a\"", 2},  // steps over the quote
        {"a", 1, "\"", "a\"\"", 2},  // elsewhere a pair
        {"\"", 0, "\"", "\"\"\"", 1},
        {"x", 1, "'", "x'", 2},      // single quotes are not paired
    };
    for (const Case& c : cases) {
        setText(QString::fromUtf8(c.before), c.caret);
        row->insertText(QString::fromUtf8(c.key));
        EXPECT_EQ(tv()->text(), QString::fromUtf8(c.after)) << c.before << " + " << c.key;
        EXPECT_EQ(tv()->selectedLocation(), c.caretAfter) << c.before << " + " << c.key;
    }
    // With the setting off the key is inserted as it is.
    CGlobals::getGlobals()->setIsUseSignAutoComplete(false);
    setText(QStringLiteral("a)"), 1);
    row->insertText(QStringLiteral(")"));
    EXPECT_EQ(tv()->text(), QStringLiteral("a))"));
    row->insertText(QStringLiteral("("));
    EXPECT_EQ(tv()->text(), QStringLiteral("a)()"));
}

TEST_F(KeyRow, CommandKeysUndoRedoTabMoveAndHide)
{
    // The command key: Ⓑ Ⓤ Ⓣ Ⓓ Ⓡ, the tap giving the tab.
    auto* command = keyOf<KOSwipeButtonForImages>();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->saveKeys(), (QStringList{KOKeyboardRow::kKeyEdit, KOKeyboardRow::kUndo, KOKeyboardRow::kTab,
                                                KOKeyboardRow::kHide, KOKeyboardRow::kRedo}));

    // Nothing to undo: nothing changes and the screen hears nothing.
    setText(QStringLiteral("ab"), 2);
    ASSERT_FALSE(tv()->document()->isUndoAvailable());
    swipe(command, kItemDirection[1], 30);
    EXPECT_EQ(delegate.changes, 0);
    EXPECT_EQ(tv()->text(), QStringLiteral("ab"));

    swipe(command, {0, 0}, 0);
    EXPECT_EQ(tv()->text(), QStringLiteral("ab    "));
    EXPECT_EQ(delegate.changes, 1);
    swipe(command, kItemDirection[1], 30);
    EXPECT_EQ(tv()->text(), QStringLiteral("ab"));
    EXPECT_EQ(delegate.changes, 2);
    swipe(command, kItemDirection[4], 30);
    EXPECT_EQ(tv()->text(), QStringLiteral("ab    "));
    EXPECT_EQ(delegate.changes, 3);

    // Arrows move the caret one step, from the start of the selection.
    setText(QStringLiteral("abc\ndef"), 5);
    row->insertText(KOKeyboardRow::kLeft);
    EXPECT_EQ(tv()->selectedLocation(), 4);
    row->insertText(KOKeyboardRow::kUp);
    EXPECT_EQ(tv()->selectedLocation(), 0);
    row->insertText(KOKeyboardRow::kUp); // no line above: stays
    EXPECT_EQ(tv()->selectedLocation(), 0);
    row->insertText(KOKeyboardRow::kLeft); // no character before: stays
    EXPECT_EQ(tv()->selectedLocation(), 0);
    row->insertText(KOKeyboardRow::kDown);
    EXPECT_EQ(tv()->selectedLocation(), 4);
    tv()->setSelectedRange(1, 2);
    row->insertText(KOKeyboardRow::kRight);
    EXPECT_EQ(tv()->selectedLocation(), 2);
    EXPECT_EQ(tv()->selectedLength(), 0);
    row->insertText(KOKeyboardRow::kNothing);
    EXPECT_EQ(tv()->text(), QStringLiteral("abc\ndef"));

    // Ⓓ ends editing: the row goes with the keyboard.
    swipe(command, kItemDirection[3], 30);
    EXPECT_FALSE(tv()->hasFocus());
    EXPECT_FALSE(row->isVisible());
}

TEST_F(KeyRow, HistoryKeysAndTheInsertGuardAskTheScreen)
{
    // A screen that answers the history keys gets them.
    setText(QString(), 0);
    row->insertText(KOKeyboardRow::kLastValue);
    row->insertText(KOKeyboardRow::kNextValue);
    EXPECT_EQ(delegate.last, 1);
    EXPECT_EQ(delegate.next, 1);
    EXPECT_EQ(delegate.changes, 2);
    EXPECT_EQ(tv()->text(), QString());

    // One that does not: Ⓛ does nothing, Ⓝ is a character.
    delegate.answersHistory = false;
    row->insertText(KOKeyboardRow::kLastValue);
    EXPECT_EQ(tv()->text(), QString());
    row->insertText(KOKeyboardRow::kNextValue);
    EXPECT_EQ(tv()->text(), KOKeyboardRow::kNextValue);

    // Without any delegate the same.
    KOKeyboardRow* bare = KOKeyboardRow::applyToTextViewForEditCode(tv());
    setText(QString(), 0);
    bare->insertText(KOKeyboardRow::kLastValue);
    bare->insertText(KOKeyboardRow::kNextValue);
    EXPECT_EQ(tv()->text(), KOKeyboardRow::kNextValue);

    // A screen that forbids characters keeps its text.
    delegate.insertAllowed = false;
    const int changes = delegate.changes;
    setText(QStringLiteral("abc"), 1);
    swipe(labelKeys().first(), {0, 0}, 0);
    EXPECT_EQ(tv()->text(), QStringLiteral("abc"));
    EXPECT_EQ(delegate.changes, changes);
}

TEST_F(KeyRow, CursorKeyDragsTheCaretAndADoublePressSelects)
{
    auto* cursor = keyOf<KOSwipeButtonForCursor>();
    ASSERT_TRUE(cursor);
    qint64 now = 1'000'000;
    cursor->setClock([&now] { return now; });
    setText(QStringLiteral("hello world and more"), 0);
    const QFontMetricsF fm(tv()->font());
    // Half a character past the third: the caret lands after it.
    const double three = fm.horizontalAdvance(QStringLiteral("hel")) + fm.horizontalAdvance(QLatin1Char('l')) / 2 - 1;
    const QPointF c = centre(cursor);
    touch(cursor, c, c + QPointF(three, 0));
    EXPECT_FALSE(cursor->isSelecting());
    EXPECT_EQ(tv()->selectedLocation(), 3);
    EXPECT_EQ(tv()->selectedLength(), 0);

    // A second press within 0.4 s selects from where the caret was.
    now += 399;
    const double six = fm.horizontalAdvance(QStringLiteral("hello ")) - fm.horizontalAdvance(QStringLiteral("hel"))
        + fm.horizontalAdvance(QLatin1Char('w')) / 2 - 1;
    touch(cursor, c, c + QPointF(six, 0));
    EXPECT_TRUE(cursor->isSelecting());
    EXPECT_EQ(tv()->selectedLocation(), 3);
    EXPECT_EQ(tv()->selectedLength(), 3);

    // 0.4 s later it moves the caret only.
    now += 400;
    touch(cursor, c, c + QPointF(-three, 0));
    EXPECT_FALSE(cursor->isSelecting());
    EXPECT_EQ(tv()->selectedLength(), 0);
    EXPECT_EQ(tv()->selectedLocation(), 0);
}

TEST_F(KeyRow, KeyGroupFileFeedsTheRowOnlyWhenItHoldsNineGroupsOfStrings)
{
    auto shownGroups = [this] {
        QList<QStringList> out;
        for (KOSwipeButtonForLabels* k : labelKeys())
            out.append(k->saveKeys());
        return out;
    };
    auto rebuild = [this] {
        KOKeyboardRow::clearTheNormalKeys();
        row = KOKeyboardRow::reCreateKoKeyboardRow(row);
    };
    // Missing: the built-in groups.
    ASSERT_FALSE(QFile::exists(keysFile()));
    EXPECT_EQ(shownGroups(), KOKeyboardRow::builtInKeys());

    // Written as the key editor does (binary, nine groups of five): used.
    const auto good = testsupport::python(
        "import plistlib,sys\n"
        "g=[[chr(97+i)]*5 for i in range(9)]\n"
        "open(sys.argv[1],'wb').write(plistlib.dumps(g, fmt=plistlib.FMT_BINARY))\n",
        {keysFile()});
    ASSERT_EQ(good.exitCode, 0) << good.err.constData();
    rebuild();
    QList<QStringList> custom;
    for (int i = 0; i < 9; ++i)
        custom.append(QStringList(5, QString(QChar(97 + i))));
    EXPECT_EQ(shownGroups(), custom);
    // Text-field rows keep the built-in groups whatever the file holds.
    QLineEdit field(screen->view());
    KOKeyboardRow* fieldRow = KOKeyboardRow::applyToTextFieldForEditCode(&field);
    ASSERT_EQ(fieldRow->keys().size(), 9);
    EXPECT_EQ(static_cast<KOSwipeButtonForLabels*>(fieldRow->keys().first())->saveKeys(),
              KOKeyboardRow::builtInKeys().first());

    // Malformed files fall back to the built-in groups and stay untouched.
    const char* malformed[] = {
        "g=[['a']*5 for i in range(8)]",                    // eight groups
        "g=[['a']*5 for i in range(9)]; g[4][2]=7",         // a number
        "g=[['a']*5 for i in range(9)]; g[8]=['b']*6",      // six strings
        "g=[['a']*5 for i in range(9)]; g[0]={'k':'v'}",    // a dictionary as group
    };
    for (const char* content : malformed) {
        const auto r = testsupport::python(
            QStringLiteral("import plistlib,sys\n%1\nopen(sys.argv[1],'wb').write(plistlib.dumps(g, fmt=plistlib.FMT_BINARY))\n")
                .arg(QString::fromUtf8(content)),
            {keysFile()});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QByteArray bytes = testsupport::readFile(keysFile());
        rebuild();
        EXPECT_EQ(shownGroups(), KOKeyboardRow::builtInKeys()) << content;
        // Typing, refreshing and rebuilding never write the file.
        swipe(labelKeys().first(), {0, 0}, 0);
        row->refreshKeysForLabels();
        KOKeyboardRow::getTheNormalKeys();
        EXPECT_EQ(testsupport::readFile(keysFile()), bytes) << content;
    }
    // A file that holds no array, or no property list at all, is kept aside
    // byte for byte under a dated name; the row shows the built-in groups.
    const auto r = testsupport::python(
        "import plistlib,sys\nopen(sys.argv[1],'wb').write(plistlib.dumps({'groups':[['a']*5]*9}, fmt=plistlib.FMT_BINARY))\n",
        {keysFile()});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    for (const QByteArray& bytes : {testsupport::readFile(keysFile()), QByteArray("bplist00 not really")}) {
        ASSERT_TRUE(testsupport::writeFile(keysFile(), bytes));
        rebuild();
        EXPECT_EQ(shownGroups(), KOKeyboardRow::builtInKeys());
        const QFileInfo info(keysFile());
        const QStringList aside = info.dir().entryList({info.fileName() + ".unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(testsupport::readFile(info.dir().filePath(aside[0])), bytes);
        ASSERT_TRUE(QFile::remove(info.dir().filePath(aside[0])));
    }
}

TEST_F(KeyRow, InPlaceGroupChangesShowAfterARefresh)
{
    KOKeyboardRow::getTheNormalKeys()[0]->replace(2, QStringLiteral("#"));
    KOSwipeButtonForLabels* key = labelKeys().first();
    EXPECT_EQ(key->saveKeys().at(2), QStringLiteral(":"));
    row->refreshKeysForLabels();
    EXPECT_EQ(key->saveKeys().at(2), QStringLiteral("#"));
    setText(QString(), 0);
    swipe(key, {0, 0}, 0);
    EXPECT_EQ(tv()->text(), QStringLiteral("#"));
}

// Geometry follows the main screen's width: keys are cut to whole points.
TEST_F(KeyRow, KeysFillAPhoneAndSpreadOnAPad)
{
    // Phone, 390 wide: 11 keys of 35 x 52, no gaps; tall enough for a
    // finger, with symbols large enough to read.
    ASSERT_EQ(row->keys().size(), 11);
    EXPECT_EQ(row->height(), 52);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(row->keys()[i]->geometry(), QRect(35 * i, 0, 35, 52)) << i;
    for (KOSwipeButtonForLabels* key : labelKeys()) {
        for (QWidget* symbol : key->fiveItems()) {
            EXPECT_GE(symbol->font().pixelSize(), 14);
            EXPECT_GE(QFontMetrics(symbol->font()).tightBoundingRect(QStringLiteral("8")).height(), 10);
        }
    }
    EXPECT_LE(row->contentView()->width(), 390);
    // The order: command, four groups, cursor, five groups.
    EXPECT_TRUE(qobject_cast<KOSwipeButtonForImages*>(row->keys()[0]));
    EXPECT_TRUE(qobject_cast<KOSwipeButtonForCursor*>(row->keys()[5]));

    // Pad, 1024 wide: 65 x 65 with gaps of 25.75, each position cut.
    open(platform::Device::Idiom::Pad);
    ASSERT_EQ(row->width(), 1024);
    EXPECT_EQ(row->height(), 65);
    int x = 25;
    for (QWidget* key : row->keys()) {
        EXPECT_EQ(key->geometry(), QRect(x, 0, 65, 65));
        x = int(std::floor(x + 65 + 25.75));
    }
    // A narrower view lays the keys out again for its own width.
    view->resize(500, view->height());
    ASSERT_TRUE(testsupport::waitFor([this] { return row->width() == 500; }));
    EXPECT_EQ(row->viewWidth(), 500);
    EXPECT_EQ(row->keys()[10]->geometry(), QRect(450, 0, 45, 65));
}

TEST_F(KeyRow, FieldRowTypesIntoTheFieldAndDocksAtTheWindowBottomWhileFocused)
{
    QLineEdit field(screen->view());
    field.setGeometry(10, 10, 200, 30);
    field.show();
    KOKeyboardRow* fieldRow = KOKeyboardRow::applyToTextFieldForEditCode(&field);
    QList<QVariantMap> notes;
    QObject context;
    for (const QString& name : {platform::Keyboard::kWillShowNotification, platform::Keyboard::kWillHideNotification})
        platform::NotificationCenter::defaultCenter().addObserver(&context, name, [&notes, name](const QVariantMap& info) {
            QVariantMap m = info;
            m.insert(QStringLiteral("name"), name);
            notes.append(m);
        });
    field.setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return fieldRow->isVisible(); }));
    // Where a keyboard's top edge would be: the bottom of the window.
    const QRect expected(0, 844 - 52, 390, 52);
    EXPECT_EQ(QRect(fieldRow->mapTo(screen->window.get(), QPoint(0, 0)), fieldRow->size()), expected);
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.last().value("name").toString(), platform::Keyboard::kWillShowNotification);
    EXPECT_EQ(notes.last().value(platform::Keyboard::kFrameEndKey).toRect(), expected);
    ASSERT_EQ(fieldRow->keys().size(), 9);
    swipe(fieldRow->keys()[0], {0, 0}, 0);
    swipe(fieldRow->keys()[8], kItemDirection[1], 30);
    EXPECT_EQ(field.text(), QStringLiteral(":\uFF0C"));
    EXPECT_TRUE(field.hasFocus());

    tv()->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return !fieldRow->isVisible(); }));
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const QVariantMap& m) {
        return m.value("name").toString() == platform::Keyboard::kWillHideNotification;
    }));
}

// A notice ("Saved automatically") shown while the keys are up keeps off
// them: they are painted, not buttons, yet count as controls.
TEST_F(KeyRow, ANoticeKeepsOffTheKeys)
{
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        open(idiom);
        QWidget* window = screen->window.get();
        CNotifyController::notify(QStringLiteral("Saved automatically"));
        CNotifyController* notice = CNotifyController::getNotifyController();
        ASSERT_TRUE(testsupport::waitFor([&] { return notice->isShowing(); }));
        QWidget* box = notice->notifyWindow();
        ASSERT_EQ(box->parentWidget(), window);
        const QRect keys(row->mapTo(window, QPoint(0, 0)), row->size());
        EXPECT_FALSE(box->geometry().intersects(keys))
            << "notice " << box->geometry().y() << "+" << box->height() << ", keys " << keys.y();
        notice->endTimer();
    }
}

TEST_F(KeyRow, PhoneKeyBarShowsTenDigits)
{
    QLineEdit field(screen->view());
    DLIDEKeyboardView* bar = DLIDEKeyboardView::attachToTextView(&field);
    EXPECT_EQ(CInputAccessoryDock::inputAccessoryView(&field), bar);
    EXPECT_EQ(bar->size(), QSize(320, 34));
    ASSERT_EQ(bar->buttons().size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(bar->buttons()[i]->geometry(), QRect(6 + 31 * i, 4, 29, 29)) << i;
        EXPECT_EQ(bar->buttons()[i]->title(), QString::number((i + 1) % 10));
        EXPECT_EQ(bar->buttons()[i]->property("tag").toInt(), 100 + i);
    }
    field.show();
    field.setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->isVisible(); }));
    QTest::mouseClick(bar->buttons()[9], Qt::LeftButton);
    QTest::mouseClick(bar->buttons()[0], Qt::LeftButton);
    // A click between the keys too keeps the keyboard in the field.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(field.text(), QStringLiteral("01"));
    EXPECT_TRUE(field.hasFocus());
}

TEST_F(KeyRow, PadKeyBarTypesSymbolsAndTwoSpacesForTheArrow)
{
    open(platform::Device::Idiom::Pad);
    QLineEdit field(screen->view());
    DLIDEKeyboardView bar;
    bar.setTextView(&field);
    EXPECT_EQ(bar.size(), QSize(768, 104));
    ASSERT_EQ(bar.buttons().size(), 28);
    EXPECT_EQ(bar.buttons()[0]->geometry().size(), QSize(49, 49));
    EXPECT_EQ(bar.buttons()[14]->geometry().y(), 53);
    bar.handleTap(bar.buttons()[0]);
    for (int i : {10, 11, 12, 13})
        bar.handleTap(bar.buttons()[14 + i]);
    EXPECT_EQ(field.text(), QStringLiteral("  -/+*"));
}

// With a tab bar at the window's foot, a field's bar or row stands on it:
// the tab bar stays in sight, and the covered area is the bar's own. Over a
// page shown above the tabs it docks at the foot.
TEST(FieldKeyBarDock, StandsOnTheTabBarOnEachDevice)
{
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        SCOPED_TRACE(idiom == platform::Device::Idiom::Pad ? "pad" : "phone");
        auto* tabs = new platform::TabBarController;
        testsupport::ScreenWindow screen(idiom, tabs);
        auto* page = new platform::ViewController;
        tabs->setViewControllers({page});
        ASSERT_TRUE(testsupport::waitFor([&] { return page->isOnScreen(); }));
        QWidget* window = screen.window.get();
        const QRect barArea(tabs->tabBar()->mapTo(window, QPoint(0, 0)), tabs->tabBar()->size());
        ASSERT_EQ(barArea.bottom(), window->height() - 1);
        const std::function<QWidget*(QLineEdit*)> attach[] = {
            [](QLineEdit* f) -> QWidget* { return DLIDEKeyboardView::attachToTextView(f); },
            [](QLineEdit* f) -> QWidget* { return KOKeyboardRow::applyToTextFieldForEditCode(f); },
        };
        for (const auto& attachTo : attach) {
            QLineEdit field(page->view());
            field.setGeometry(10, 10, 200, 30);
            field.show();
            QWidget* keys = attachTo(&field);
            std::optional<QRect> covered;
            QObject context;
            platform::NotificationCenter::defaultCenter().addObserver(
                &context, platform::Keyboard::kWillShowNotification,
                [&covered](const QVariantMap& info) { covered = info.value(platform::Keyboard::kFrameEndKey).toRect(); });
            field.setFocus();
            ASSERT_TRUE(testsupport::waitFor([&] { return keys->isVisible(); }));
            const QRect keysArea(keys->mapTo(window, QPoint(0, 0)), keys->size());
            EXPECT_EQ(keysArea, QRect(0, barArea.top() - keys->height(), window->width(), keys->height()));
            EXPECT_FALSE(keysArea.intersects(barArea));
            ASSERT_TRUE(covered);
            EXPECT_EQ(*covered, keysArea);
        }
        // A page shown over the tabs hides their bar: its field's bar docks
        // at the window's foot.
        auto* over = new platform::ViewController;
        tabs->presentViewController(over, false);
        ASSERT_TRUE(testsupport::waitFor([&] { return over->isOnScreen(); }));
        QLineEdit field(over->view());
        field.show();
        QWidget* keys = DLIDEKeyboardView::attachToTextView(&field);
        field.setFocus();
        ASSERT_TRUE(testsupport::waitFor([&] { return keys->isVisible(); }));
        EXPECT_EQ(keys->mapTo(window, QPoint(0, keys->height())).y(), window->height());
        over->dismissViewControllerAnimated(false);
        ASSERT_TRUE(testsupport::waitFor([&] { return page->isOnScreen(); }));

        // A page raised over the tabs while their view stays shown (a page
        // presented from inside the app's screens) covers the bar as well.
        QWidget cover(window);
        cover.setGeometry(window->rect());
        cover.show();
        cover.raise();
        QLineEdit coveredField(&cover);
        coveredField.show();
        QWidget* coverKeys = KOKeyboardRow::applyToTextFieldForEditCode(&coveredField);
        coveredField.setFocus();
        ASSERT_TRUE(testsupport::waitFor([&] { return coverKeys->isVisible(); }));
        ASSERT_TRUE(tabs->tabBar()->isVisibleTo(window));
        EXPECT_EQ(coverKeys->mapTo(window, QPoint(0, coverKeys->height())).y(), window->height());
    }
}

} // namespace

// ---- in the editor -----------------------------------------------------------

#include "appearance/CNotifyController.h"
#include "appearance/CSkinManager.h"
#include "editor/text/CTextSearchBar.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/Label.h"
#include "tests/editor/EditorScreenFixture.h"

namespace {

class EditorKeyRow : public OnEachDevice<EditorScreenFixture> {};

// Each tab's code view gets a row with the editor as its screen, docked
// directly under the text view while it has the keyboard; a key marks the
// tab changed; the setting hides it; a rebuild keeps one row; the search
// fields have text-field rows.
TEST_P(EditorKeyRow, TabsCarryARowUnderTheTextViewThatFollowsTheSetting)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(tab);
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    QList<KOKeyboardRow*> rows = KOKeyboardRow::rowsOf(tv);
    ASSERT_EQ(rows.size(), 1);
    KOKeyboardRow* row = rows.first();
    EXPECT_EQ(row->koKeybardRawConDelegate(), static_cast<KOKeyboardRawConDelegate*>(editor));
    tv->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return row->isVisible(); }));
    QWidget* area = tv->inputAccessoryView();
    EXPECT_EQ(area->mapTo(m_App->m_Window(), QPoint(0, 0)).y(),
              tv->mapTo(m_App->m_Window(), QPoint(0, tv->height())).y());
    EXPECT_EQ(row->width(), tv->width());

    tab->lineNumTextView()->setText(QStringLiteral("print(1)\n"));
    tab->lineNumTextView()->setIsChangeText(false);
    tv->setSelectedRange(8, 0);
    auto* key = static_cast<KOSwipeButtonForLabels*>(row->keys()[1]);
    swipe(key, {1, 1}, 30);
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("print(1)]\n"));
    EXPECT_TRUE(tab->lineNumTextView()->getIsChangeText());
    // A click as the window system delivers it keeps the keyboard where it is.
    QTest::mouseClick(row->keys()[2], Qt::LeftButton);
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("print(1)]%\n"));
    EXPECT_TRUE(tv->hasFocus());
    EXPECT_TRUE(row->isVisible());
    shoot("editor-keyrow");
    CGlobals::getGlobals()->setLanguageType(1, true);
    CUserOpToFlush::flushLanguage();
    shoot("editor-keyrow-zh");
    CGlobals::getGlobals()->setLanguageType(2, true);
    CUserOpToFlush::flushLanguage();

    CGlobals::getGlobals()->setIsUseKOKeyboard(false);
    editor->refreshKOKeyBoardIsShow();
    EXPECT_TRUE(tv->hasFocus());
    EXPECT_FALSE(row->isVisible());
    CGlobals::getGlobals()->setIsUseKOKeyboard(true);
    editor->refreshKOKeyBoardIsShow();
    EXPECT_TRUE(row->isVisible());

    const int areaHeight = area->height();
    QPointer<KOKeyboardRow> old = row;
    editor->recreateKOKeyBoardRow();
    ASSERT_TRUE(testsupport::waitFor([&] { return !old; }));
    rows = KOKeyboardRow::rowsOf(tv);
    ASSERT_EQ(rows.size(), 1);
    row = rows.first();
    EXPECT_EQ(area->height(), areaHeight);
    EXPECT_EQ(rows.first()->koKeybardRawConDelegate(), static_cast<KOKeyboardRawConDelegate*>(editor));

    for (QLineEdit* field : {editor->searchBar()->searchField(), editor->searchBarEdit()->searchField(),
                             editor->searchBarEdit()->replaceField()}) {
        ASSERT_TRUE(field);
        ASSERT_EQ(KOKeyboardRow::rowsOf(field).size(), 1);
        EXPECT_EQ(KOKeyboardRow::rowsOf(field).first()->iType(), 2);
    }

    // The key-editor key ends editing and opens the key editor.
    swipe(rows.first()->keys().first(), {-1, -1}, 30);
    EXPECT_FALSE(tv->hasFocus());
    CKOKeyEditController* keyEditor = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        for (platform::ViewController* c : platform::ViewController::presentationChain(m_App->m_Window()))
            if ((keyEditor = dynamic_cast<CKOKeyEditController*>(c)) && keyEditor->isOnScreen())
                return true;
        return false;
    }));
    keyEditor->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return editor->isOnScreen(); }));
    tv->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return row->isVisible(); }));

    // A search field's row docks at the bottom of the window, on the tab
    // bar; the code view makes room for it, and takes the room back when
    // the field lets go.
    const int fullHeight = tab->lineNumTextView()->height();
    editor->startSearch();
    QLineEdit* search = editor->currentSearchBar()->searchField();
    ASSERT_TRUE(testsupport::waitFor([&] { return search->hasFocus(); }));
    KOKeyboardRow* searchRow = KOKeyboardRow::rowsOf(search).first();
    ASSERT_TRUE(testsupport::waitFor([&] { return searchRow->isVisible(); }));
    QWidget* window = m_App->m_Window();
    auto* tabBar = window->findChild<platform::TabBar*>();
    ASSERT_TRUE(tabBar && tabBar->isVisible());
    ASSERT_EQ(tabBar->mapTo(window, QPoint(0, tabBar->height())).y(), window->height());
    EXPECT_EQ(searchRow->mapTo(window, QPoint(0, searchRow->height())).y(), tabBar->mapTo(window, QPoint(0, 0)).y());
    EXPECT_LE(tab->lineNumTextView()->mapTo(window, QPoint(0, tab->lineNumTextView()->height())).y(),
              searchRow->mapTo(window, QPoint(0, 0)).y());
    tv->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return !searchRow->isVisible() && row->isVisible(); }));
    EXPECT_EQ(tab->lineNumTextView()->height(), fullHeight);

    // A skin change re-colours the keys of the tabs' rows and of the
    // search fields' rows.
    auto showsRed = [](QWidget* key) {
        key->resize(key->size()); // the field rows are laid out when docked
        const QImage image = key->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    };
    QWidget* tabKey = rows.first()->keys()[1];
    QWidget* fieldKey = KOKeyboardRow::rowsOf(editor->searchBar()->searchField()).first()->keys()[0];
    ASSERT_FALSE(showsRed(tabKey));
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QColor text = skin->textColor();
    skin->changeTextColor(QColor(255, 0, 0), false);
    editor->changeTextColor();
    EXPECT_TRUE(showsRed(tabKey));
    EXPECT_TRUE(showsRed(fieldKey));
    skin->changeTextColor(text, false);
    editor->changeTextColor();
    EXPECT_FALSE(showsRed(tabKey));
}

TARNVEL_ON_EACH_DEVICE(EditorKeyRow);

} // namespace
