/*
 * A pocket calculator with memory, second functions and time-value-of-money keys. A click or a
 * keyboard command ends in buttonClicked, which picks the handler by the key's tag; the handler
 * then picks the operation by its title. The display text is the input buffer and is parsed back
 * into a number when needed. Between keys, m_Sum holds the running result, m_Operator the
 * operation waiting for its second number, and m_Begin whether the next digit starts a new number.
 * loadView must precede viewDidLoad, which styles the keys and resets this state.
 */
#include "tools/CalculatorViewController.h"

#include "appearance/CReInterface.h"
#include "appearance/HSCButton.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "media/screens/CAudioPages.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"

#include <QLineEdit>

#include <cmath>

namespace {

const char* const kCalcSecondTitle = "2nd";
const char* const kCalcClearCashFlow = "CLR CF";

// The keys of the keyboard and the key titles they press.
struct CalcKeyboardKey {
    QKeySequence keys;
    const char* title;
};

} // namespace

CalculatorViewController::CalculatorViewController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
}

CalculatorViewController* CalculatorViewController::createCalculatorViewController()
{
    return new CalculatorViewController(CFunction::changeNibName(QStringLiteral("CalculatorViewController")));
}

QString CalculatorViewController::formatNumber(double value)
{
    return QString::asprintf("%g", value);
}

// ---- building --------------------------------------------------------------------

platform::Button* CalculatorViewController::makeKey(const QString& title, int tag, bool secondFunction)
{
    // Creates a key and enters it in m_Keys, where pressKey and the styling find it. The title is
    // not mere decoration: handlers compare it, so changing it means changing those comparisons
    // too.
    auto* key = new platform::Button(m_ContentViewForAllInterface());
    key->setObjectName(QStringLiteral("key:") + title);
    key->setProperty("tag", tag);
    key->setTitle(title);
    // A tag of 0 marks a key without a function: it is left unconnected and disabled, and pressKey
    // passes over it.
    if (tag > 0)
        connect(key, &QAbstractButton::clicked, this, [this, key] { buttonClicked(key); });
    else
        key->setEnabled(false);
    // Second functions start hidden and are listed in m_SecondKeys as well, which secKey uses to
    // switch them.
    if (secondFunction) {
        m_SecondKeys << key;
        key->hide();
    }
    m_Keys << key;
    return key;
}

void CalculatorViewController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_Indicator = new platform::Label(content);
    m_Indicator->setObjectName(QStringLiteral("showFoperator"));
    m_Special = new platform::Label(content);
    m_Special->setObjectName(QStringLiteral("showSpecial"));
    m_Process = new platform::Label(content);
    m_Process->setObjectName(QStringLiteral("showProcessLabel"));
    m_Display = new QLineEdit(content);
    m_Display->setObjectName(QStringLiteral("display"));
    m_Display->setReadOnly(true);
    // The display never takes the focus, so typed characters reach the page's key commands, and
    // with them the same handlers as the buttons.
    m_Display->setFocusPolicy(Qt::NoFocus);
    m_Display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The digits share one tag; inputNumber tells them apart by their title, which it puts in the
    // display as it is.
    const auto digit = [this](const char* d) { return makeKey(QString::fromLatin1(d), TagDigit); };
    // These seven keys are made ahead of the rows because the table of second functions below
    // needs their pointers.
    platform::Button* cpt = makeKey(QStringLiteral("CPT"), TagCpt);
    platform::Button* mr = makeKey(QStringLiteral("mr"), 32);
    platform::Button* square = makeKey(QStringLiteral("x²"), 12);
    platform::Button* root = makeKey(QStringLiteral("√x"), 13);
    platform::Button* ln = makeKey(QStringLiteral("ln"), 14);
    platform::Button* log = makeKey(QStringLiteral("log"), 15);
    platform::Button* percent = makeKey(QStringLiteral("%"), 18);
    m_ScienceRows = {
        {makeKey(QString::fromLatin1(kCalcSecondTitle), TagSecond), cpt, makeKey(QStringLiteral("N"), 21),
         makeKey(QStringLiteral("I/Y"), 22), makeKey(QStringLiteral("PV"), 23)},
        {makeKey(QStringLiteral("PMT"), 24), makeKey(QStringLiteral("FV"), 25), makeKey(QStringLiteral("mc"), 35), mr,
         makeKey(QStringLiteral("m+"), 33)},
        {makeKey(QStringLiteral("m-"), 34), square, root, ln, log},
    };
    // The tag decides which handler gets a key. One outside the ranges tested in buttonClicked
    // would be taken for a digit, and its title would land in the display.
    m_NumberRows = {
        {makeKey(QStringLiteral("C"), TagClear), makeKey(QStringLiteral("←"), TagBack), percent,
         makeKey(QStringLiteral("÷"), 6)},
        {digit("7"), digit("8"), digit("9"), makeKey(QStringLiteral("x"), 5)},
        {digit("4"), digit("5"), digit("6"), makeKey(QStringLiteral("-"), 4)},
        {digit("1"), digit("2"), digit("3"), makeKey(QStringLiteral("+"), 3)},
        {makeKey(QStringLiteral("+/-"), TagSign), digit("0"), makeKey(QStringLiteral("."), TagDot),
         makeKey(QStringLiteral("="), 9)},
    };
    // The second functions, each in the place of the key it hides.
    const struct {
        const char* title;
        int tag;
        platform::Button* over;
    } seconds[] = {{"xⁿ", 7, square},       {"ⁿ√x", 8, root},     {"eⁿ", 16, ln},
                   {"10ⁿ", 17, log},         {"1/x", 19, percent}, {"CLR TVM", TagClearTvm, cpt},
                   {kCalcClearCashFlow, 0, mr}};
    for (const auto& s : seconds) {
        platform::Button* key = makeKey(QString::fromUtf8(s.title), s.tag, true);
        // Remembers the covered key, so that the layout can give both the same rectangle. The
        // value is stored as QObject* and cast back there.
        key->setProperty("over", QVariant::fromValue<QObject*>(s.over));
    }
}

void CalculatorViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("counter")),
                                                 m_NavigationItem());
    CSkinManager::changeLabelTextEdgeColor(m_Indicator, 3);
    CSkinManager::changeLabelTextEdgeColor(m_Special, 3);
    CSkinManager::changeLabelTextNormalColor(m_Process, 3);
    m_Special->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_Process->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CSkinManager::changeTextField(m_Display, 1);
    QFont big = m_Display->font();
    big.setPixelSize(platform::Device::isPad() ? 44 : 36);
    m_Display->setFont(big);
    for (platform::Button* key : m_Keys) {
        CSkinManager::changeButtonToNormalBorderAndText(key, key->title());
        QFont f = key->font();
        f.setPixelSize(platform::Device::isPad() ? 24 : 20);
        key->setFont(f);
    }
    m_Indicator->setText(QString());
    m_Special->setText(QString());
    m_Process->setText(QString());
    m_Display->setText(QString());
    // "=" stands for nothing pending: the first number typed is then taken over as m_Sum without a
    // calculation.
    m_Operator = QStringLiteral("=");
    m_First = m_Sum = m_Tvm = m_Memory = 0;
    m_N = m_Iy = m_Pv = m_Pmt = m_Fv = 0;
    m_Begin = true;
    m_CptOpen = false;
    m_SecOpen = false;
}

void CalculatorViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    const int margin = 10;
    const int gap = 6;
    // The width is capped, so on a wide window the block of keys stays together and x0 centres it.
    const int w = qMin(content->width() - 2 * margin, platform::Device::isPad() ? 620 : 520);
    const int x0 = (content->width() - w) / 2;
    int y = margin;
    const int labelH = 24;
    m_Indicator->setGeometry(x0, y, w / 2, labelH);
    m_Special->setGeometry(x0 + w / 2, y, w - w / 2, labelH);
    y += labelH;
    const int displayH = platform::Device::isPad() ? 64 : 56;
    m_Display->setGeometry(x0, y, w, displayH);
    y += displayH + 2;
    m_Process->setGeometry(x0, y, w, labelH);
    y += labelH + gap;

    // Where the keys fill the width, the floating button gets a place of
    // its own under them instead of lying over a key or the title.
    const bool floating = m_IsShowButton && CGlobals::getGlobals()->getIsNeedTopButton();
    const int buttonRoom = HSCButton::kSide + HSCButton::kRestMargin;
    // Room is kept at the bottom just when the floating button is in use and the free strip beside
    // the keys is too narrow for it; otherwise the keys get the full height.
    const int under = floating && x0 < buttonRoom + HSCButton::kRestMargin ? buttonRoom : 0;
    const int rows = int(m_ScienceRows.size() + m_NumberRows.size());
    // Shares the height left among the rows, within 36 to 76. Off the pad, with a content height
    // of 600 and no floating button, y is 122 here; the eight rows get (600 - 122 - 10 - 42) / 8 =
    // 53.
    const int keyH = qBound(36, (content->height() - y - margin - under - gap * (rows - 1)) / rows, 76);
    // y is captured by reference and moves on with each row, so the second block continues below
    // the first. With w = 360, five columns give keys 67 wide and four give 85.
    const auto place = [&](const QList<QList<platform::Button*>>& block, int columns) {
        const int keyW = (w - gap * (columns - 1)) / columns;
        for (const QList<platform::Button*>& row : block) {
            for (int c = 0; c < row.size(); ++c)
                row[c]->setGeometry(x0 + c * (keyW + gap), y, keyW, keyH);
            y += keyH + gap;
        }
    };
    place(m_ScienceRows, 5);
    place(m_NumberRows, 4);
    // This comes last, since the covered keys have their new rectangles only after both blocks are
    // placed.
    for (platform::Button* key : m_SecondKeys) {
        if (auto* over = qobject_cast<platform::Button*>(key->property("over").value<QObject*>()))
            key->setGeometry(over->geometry());
    }
}

void CalculatorViewController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    // Gives the keyboard to the page itself, as the display refuses the focus.
    view()->setFocus(Qt::OtherFocusReason);
}

QList<platform::KeyCommand> CalculatorViewController::keyCommands()
{
    // The base class's commands stay in the list and the calculator's are added behind them.
    QList<platform::KeyCommand> commands = CBaseViewController::keyCommands();
    static const CalcKeyboardKey keyboard[] = {
        {QKeySequence(Qt::Key_0), "0"},         {QKeySequence(Qt::Key_1), "1"},
        {QKeySequence(Qt::Key_2), "2"},         {QKeySequence(Qt::Key_3), "3"},
        {QKeySequence(Qt::Key_4), "4"},         {QKeySequence(Qt::Key_5), "5"},
        {QKeySequence(Qt::Key_6), "6"},         {QKeySequence(Qt::Key_7), "7"},
        {QKeySequence(Qt::Key_8), "8"},         {QKeySequence(Qt::Key_9), "9"},
        {QKeySequence(Qt::Key_Period), "."},    {QKeySequence(Qt::Key_Comma), "."},
        {QKeySequence(Qt::Key_Plus), "+"},      {QKeySequence(Qt::Key_Minus), "-"},
        {QKeySequence(Qt::Key_Asterisk), "x"},  {QKeySequence(Qt::Key_X), "x"},
        {QKeySequence(Qt::Key_Slash), "÷"},     {QKeySequence(Qt::Key_AsciiCircum), "xⁿ"},
        {QKeySequence(Qt::Key_Percent), "%"},   {QKeySequence(Qt::Key_Equal), "="},
        {QKeySequence(Qt::Key_Return), "="},    {QKeySequence(Qt::Key_Enter), "="},
        {QKeySequence(Qt::Key_Backspace), "←"}, {QKeySequence(Qt::Key_Escape), "C"},
    };
    for (const CalcKeyboardKey& k : keyboard) {
        const QString title = QString::fromUtf8(k.title);
        // The title is captured by value, because the command runs long after this loop variable
        // is gone.
        commands << platform::KeyCommand{k.keys, [this, title] { pressKey(title); }, title};
    }
    return commands;
}

// Finds the key by its title and runs it as a click would. Titles therefore have to be unique, as
// the first match wins. The result is false when no enabled key has the title, for instance with
// "CLR CF".
bool CalculatorViewController::pressKey(const QString& title)
{
    // A second function is pressed through its own key, shown or not.
    for (platform::Button* key : m_Keys) {
        if (key->title() == title && key->isEnabled()) {
            buttonClicked(key);
            return true;
        }
    }
    return false;
}

// The tests run from top to bottom and the first match wins; whatever is left over counts as a
// digit. The title is copied before the handler runs.
void CalculatorViewController::buttonClicked(platform::Button* sender)
{
    if (!sender)
        return;
    const int tag = sender->property("tag").toInt();
    const QString title = sender->title();
    if (tag == TagClear)
        clearDisplay();
    else if (tag == TagBack)
        backSpace();
    else if (tag >= TagFirstDouble && tag <= TagLastDouble)
        inputDoubleOperator(title);
    else if (tag == TagDot)
        addDot();
    else if (tag == TagSign)
        addSign();
    else if (tag >= TagFirstSingle && tag <= TagLastSingle)
        inputSingleOperator(title);
    else if (tag == TagCpt)
        cptOperator();
    else if (tag >= TagFirstTvm && tag <= TagLastTvm)
        inputTimeValueOperator(title);
    else if (tag >= TagFirstMemory && tag <= TagLastMemory)
        numberMemory(title);
    else if (tag == TagSecond)
        secKey();
    else if (tag == TagClearTvm)
        clearTvm();
    else
        inputNumber(title);
    CAudioPages::playSysSound(CGlobals::getGlobals()->getUseVoiceName());
}

// ---- the keys --------------------------------------------------------------------

double CalculatorViewController::displayValue() const
{
    // The display's leading number, as strtod reads it ("nan", "inf" too).
    const QByteArray text = m_Display->text().toLatin1();
    // strtod stops at the first character that does not fit: "5." reads as 5, and an empty display
    // or a lone "-" as 0.
    return std::strtod(text.constData(), nullptr);
}

void CalculatorViewController::setDisplay(const QString& text)
{
    m_Display->setText(text);
}

void CalculatorViewController::setProcess(const QString& text)
{
    m_Process->setText(text);
}

// With m_Begin set the digit replaces the shown number, otherwise it is appended. Typing also
// allows the back key again and cancels a pending CPT, so CPT, 5, PMT stores 5 instead of
// computing a payment.
void CalculatorViewController::inputNumber(const QString& title)
{
    m_BackOpen = true;
    m_CptOpen = false;
    if (m_Begin) {
        m_Indicator->setText(QString());
        setDisplay(title);
    } else {
        setDisplay(m_Display->text() + title);
    }
    m_Begin = false;
}

// Drops the calculation in progress but keeps the memory, the five time-value entries and the line
// showing the last calculation.
void CalculatorViewController::clearDisplay()
{
    setDisplay(QString());
    m_Indicator->setText(QStringLiteral("C"));
    m_Operator = QStringLiteral("=");
    m_First = 0;
    m_Sum = 0;
    m_Begin = true;
    m_CptOpen = false;
}

void CalculatorViewController::backSpace()
{
    m_Indicator->setText(QStringLiteral("←"));
    // Operators clear m_BackOpen, so a calculated result cannot be shortened digit by digit;
    // typing a digit sets it again.
    if (!m_BackOpen)
        return;
    const QString text = m_Display->text();
    if (!text.isEmpty())
        setDisplay(text.left(text.size() - 1));
}

void CalculatorViewController::addDot()
{
    m_Indicator->setText(QStringLiteral("."));
    const QString text = m_Display->text();
    // A dot needs a digit before it, so .5 is typed as 0.5. A second dot in the same number is
    // ignored below.
    if (text.isEmpty() || text == QLatin1String("-"))
        return;
    if (!text.contains(QLatin1Char('.')))
        setDisplay(text + QLatin1Char('.'));
}

void CalculatorViewController::addSign()
{
    m_Indicator->setText(QStringLiteral("+/-"));
    const QString text = m_Display->text();
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("-"))
        return;
    const double negated = -displayValue();
    setDisplay(formatNumber(negated));
    // With m_Begin set the display shows a finished result, and the next operator will work from
    // m_Sum, so that has to change sign too. After 3 + 5 = the key turns 8 into -8, and x 2 = then
    // gives -16.
    if (m_Begin)
        m_Sum = negated;
}

// Finishes the waiting operation and makes the pressed one wait in its turn. Keys therefore work
// from left to right without precedence: in 2 + 3 x 4 =, the 2 goes to m_Sum at "+", "x" makes it
// 5, and "=" gives 20.
void CalculatorViewController::inputDoubleOperator(const QString& title)
{
    m_Indicator->setText(title);
    m_BackOpen = false;
    if (m_Display->text().isEmpty())
        return;
    m_First = displayValue();
    // Without a new number since the last operator there is nothing to calculate, so pressing +
    // and then x merely replaces the waiting operation.
    if (!m_Begin) {
        const double s = m_Sum;
        const double f = m_First;
        bool computed = true;
        if (m_Operator == QLatin1String("=")) {
            m_Sum = f;
            // The display already shows this number as typed, so it is not formatted again.
            computed = false;
        } else if (m_Operator == QLatin1String("+")) {
            m_Sum = s + f;
            setProcess(QString::asprintf("%g+%g=%g", s, f, m_Sum));
        } else if (m_Operator == QLatin1String("-")) {
            m_Sum = s - f;
            setProcess(QString::asprintf("%g-%g=%g", s, f, m_Sum));
        } else if (m_Operator == QLatin1String("x")) {
            m_Sum = s * f;
            setProcess(QString::asprintf("%g*%g=%g", s, f, m_Sum));
        } else if (m_Operator == QStringLiteral("÷")) {
            if (f == 0) {
                setProcess(QString::asprintf("%g/%g=nan", s, f));
                setDisplay(QStringLiteral("nan"));
                // Keeps the closing setDisplay from overwriting "nan" with the unchanged m_Sum.
                computed = false;
            } else {
                m_Sum = s / f;
                setProcess(QString::asprintf("%g/%g=%g", s, f, m_Sum));
            }
        } else if (m_Operator == QStringLiteral("xⁿ")) {
            m_Sum = std::pow(s, f);
            setProcess(QStringLiteral("n=%1,%2ⁿ=%3").arg(formatNumber(f), formatNumber(s), formatNumber(m_Sum)));
        } else if (m_Operator == QStringLiteral("ⁿ√x")) {
            // The base is typed first and n second: 8 ⁿ√x 3 = calculates 8 to the power 1/3 and
            // shows 2.
            m_Sum = std::pow(s, 1 / f);
            setProcess(QStringLiteral("n=%1,ⁿ√%2=%3").arg(formatNumber(f), formatNumber(s), formatNumber(m_Sum)));
        } else {
            computed = false;
        }
        if (computed)
            setDisplay(formatNumber(m_Sum));
        m_Begin = true;
    }
    m_Operator = title;
}

// Works on the shown number at once, without waiting for a second one. The result goes to m_Sum
// and m_Begin is set, so a following operator carries on from it: 9 √x + 1 = gives 3 and then 4.
void CalculatorViewController::inputSingleOperator(const QString& title)
{
    m_Indicator->setText(title);
    m_BackOpen = false;
    if (m_Display->text().isEmpty())
        return;
    m_Operator = title;
    const double f = displayValue();
    m_First = f;
    double r = 0;
    QString process;
    const QString fs = formatNumber(f);
    if (title == QStringLiteral("x²")) {
        r = f * f;
        process = QStringLiteral("%1² = %2");
    } else if (title == QStringLiteral("√x")) {
        r = std::sqrt(f);
        process = QStringLiteral("√%1 = %2");
    } else if (title == QLatin1String("ln")) {
        // Input outside a function's domain is passed to the math library, and its answer is shown
        // as text: ln of 0 gives "-inf".
        r = std::log(f);
        process = QStringLiteral("ln%1 = %2");
    } else if (title == QLatin1String("log")) {
        r = std::log10(f);
        process = QStringLiteral("log%1 = %2");
    } else if (title == QStringLiteral("eⁿ")) {
        r = std::exp(f);
        process = QStringLiteral("n=%1,eⁿ=%2");
    } else if (title == QStringLiteral("10ⁿ")) {
        r = std::pow(10.0, f);
        process = QStringLiteral("n=%1,10ⁿ=%2");
    } else if (title == QLatin1String("%")) {
        r = f / 100;
        // The second % is a plain character, as no digit follows it: 50 gives "50% = 0.5".
        process = QStringLiteral("%1% = %2");
    } else if (title == QLatin1String("1/x")) {
        // Handled ahead of the division, so that the display says "nan" as it does for ÷ by zero,
        // and not "inf". The return leaves m_Sum as it was.
        if (f == 0) {
            setProcess(QStringLiteral("1/%1 = nan").arg(fs));
            setDisplay(QStringLiteral("nan"));
            m_Begin = true;
            return;
        }
        r = 1 / f;
        process = QStringLiteral("1/%1 = %2");
    } else {
        m_Begin = true;
        return;
    }
    m_Sum = r;
    setProcess(process.arg(fs, formatNumber(r)));
    setDisplay(formatNumber(r));
    m_Begin = true;
}

// Arms the next time-value key to compute its value instead of storing the display. That key, a
// digit or C disarms it again.
void CalculatorViewController::cptOperator()
{
    m_Indicator->setText(QStringLiteral("CPT"));
    m_CptOpen = true;
}

// Stores the display under the pressed key or, after CPT, solves for that key from the other
// entries. A computed value goes to the display and m_Tvm, not into the entry itself; pressing the
// key once more stores it as displayed.
void CalculatorViewController::inputTimeValueOperator(const QString& title)
{
    m_Indicator->setText(title + QLatin1Char('='));
    m_Operator = title;
    m_BackOpen = false;
    if (m_CptOpen) {
        // I/Y is a percentage per period: 10 gives i = 0.1, and with N = 2 the growth factor d is
        // 1.21. The formulas rest on PV + PMT * (1 - 1/d) / i + FV / d = 0, so money received and
        // money paid have opposite signs. For PV = 100 and FV = 0 the payment comes out as
        // -57.619.
        const double i = m_Iy / 100;
        const double d = std::pow(1 + i, m_N);
        if (title == QLatin1String("PMT"))
            m_Tvm = (-m_Pv - m_Fv / d) / ((1 - 1 / d) / i);
        else if (title == QLatin1String("PV"))
            m_Tvm = -m_Pmt * (1 - 1 / d) / i - m_Fv / d;
        else if (title == QLatin1String("FV"))
            m_Tvm = d * (-(1 - 1 / d) / i * m_Pmt - m_Pv);
        else if (title == QLatin1String("N"))
            m_Tvm = std::log((m_Fv * i - m_Pmt) / (-m_Pv * i - m_Pmt)) / std::log(1 + i);
        setDisplay(formatNumber(m_Tvm));
        m_CptOpen = false;
    } else if (!m_Display->text().isEmpty()) {
        const double value = displayValue();
        if (title == QLatin1String("N")) {
            // A negative number of periods is refused: the display says "nan" and the earlier N
            // stays.
            if (value < 0)
                setDisplay(QStringLiteral("nan"));
            else
                m_N = value;
        } else if (title == QLatin1String("I/Y")) {
            m_Iy = value;
        } else if (title == QLatin1String("PV")) {
            m_Pv = value;
        } else if (title == QLatin1String("PMT")) {
            m_Pmt = value;
        } else if (title == QLatin1String("FV")) {
            m_Fv = value;
        }
    }
    // The next digit starts the next entry, so 2 N 10 I/Y stores 2 and 10 without a clear in
    // between.
    m_Begin = true;
}

void CalculatorViewController::numberMemory(const QString& title)
{
    m_Indicator->setText(title);
    m_Operator = title;
    if (title == QLatin1String("mr"))
        setDisplay(formatNumber(m_Memory));
    else if (title == QLatin1String("m+") || title == QLatin1String("m-")) {
        // An empty display counts as 0 here, so the memory keeps its value.
        m_Memory += title == QLatin1String("m+") ? displayValue() : -displayValue();
        // The next digit starts a new number: 5 m+ 3 m+ keeps 8.
        m_Begin = true;
    }
    else if (title == QLatin1String("mc"))
        m_Memory = 0;
}

// A second function lies exactly over the key it replaces, so the two groups have to change over
// together: one is shown as the other is hidden.
void CalculatorViewController::secKey()
{
    m_SecOpen = !m_SecOpen;
    m_Special->setText(m_SecOpen ? QString::fromLatin1(kCalcSecondTitle) : QString());
    for (platform::Button* key : m_SecondKeys)
        key->setVisible(m_SecOpen);
    changeOtherButtonByTag(m_SecOpen);
}

void CalculatorViewController::changeOtherButtonByTag(bool secondOn)
{
    // Tags of the covered keys, such as 32 for mr and 18 for %. The list has to agree with the
    // table of second functions in loadView; a covered key left out would stay visible in the same
    // place as its second function.
    static const int hidden[] = {32, 18, 13, 12, 14, 15, 20};
    for (platform::Button* key : m_Keys) {
        // secKey has already set these keys' visibility, so they are left alone.
        if (m_SecondKeys.contains(key))
            continue;
        const int tag = key->property("tag").toInt();
        if (std::find(std::begin(hidden), std::end(hidden), tag) != std::end(hidden))
            key->setVisible(!secondOn);
    }
}

// Zeroes the five entries and leaves the display, the memory and the running calculation
// untouched.
void CalculatorViewController::clearTvm()
{
    m_Indicator->setText(QStringLiteral("CLR TVM"));
    m_N = m_Iy = m_Pv = m_Pmt = m_Fv = 0;
}
