/*
 * Shows a login form whose fields can be filled from a drop-down box of saved accounts. loadView
 * makes the widgets and wires the buttons; viewDidLoad then styles them, fills the sample list,
 * lays out the page and builds the box. The box is drawn from _currentAccounts: reloadAccountBox
 * gives each entry an avatar and a button whose tag carries the entry's index, and chooseAccount
 * turns that tag back into the entry. A change to the list therefore needs a reloadAccountBox
 * after it. The selected state of m_Drop records whether the box is open, and both dropDown and
 * layoutLogin rely on it.
 */
#include "themes/screens/QQViewController.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

// Added to an account's index to make its button's tag, so account 3 has tag 10003.
constexpr int kAvatarTagBase = 10000;
constexpr int kBoxKeepTag = 20000;
// One row of the box: 15.5 above the button, 49 for the button and 15.5 below it.
constexpr int kRowPitch = 80;

QString loginText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

QVariantMap sampleAccount(const QString& number, const QString& password, const QString& head)
{
    return {{QStringLiteral("userNumber"), number},
            {QStringLiteral("passWord"), password},
            {QStringLiteral("userHead"), head}};
}

} // namespace

QQViewController::QQViewController(const QString& nibName, QObject* parent) : CBaseViewController(nibName, parent) {}

QImage QQViewController::avatarImage(const QString& name)
{
    const QImage shipped = CImageManager::getOrCreatePubImage(name, false);
    if (!shipped.isNull())
        return shipped;
    // A round face in a colour of the name, with its first character.
    QImage image(90, 90, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this fill the corners outside the rounded square
    // would show them.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The remainder is taken before the cast to int, so the hue stays within 0 to 359 however
    // large the hash is.
    const QColor colour = QColor::fromHsv(int(qHash(name) % 360), 120, 200);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 90, 90), 12, 12);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    // "3.jpeg" gives the letter "3"; an empty name leaves the square blank.
    p.drawText(image.rect(), Qt::AlignCenter, name.left(1));
    return image;
}

void QQViewController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_LargeHead = new platform::ImageView(content);
    m_LargeHead->setObjectName(QStringLiteral("userLargeHead"));
    m_NumberLabel = new platform::Label(loginText("loginAccount"), content);
    m_PasswordLabel = new platform::Label(loginText("loginPassword"), content);
    m_UserNumber = new QLineEdit(content);
    m_UserNumber->setObjectName(QStringLiteral("userNumber"));
    m_UserPassword = new QLineEdit(content);
    m_UserPassword->setObjectName(QStringLiteral("userPassword"));
    m_UserPassword->setEchoMode(QLineEdit::Password);
    m_Drop = new platform::Button(content);
    m_Drop->setObjectName(QStringLiteral("dropButton"));
    m_Drop->setTitle(QStringLiteral("▾"));
    m_Line = new platform::Label(content);
    m_AccountBox = new QWidget(content);
    m_AccountBox->setObjectName(QStringLiteral("account_box"));
    m_AccountBox->setAutoFillBackground(true);
    m_AccountBox->hide();
    // This child carries the tag that reloadAccountBox spares when it empties the box.
    auto* keep = new QWidget(m_AccountBox);
    keep->setProperty("tag", kBoxKeepTag);
    // The three buttons share one parent, so opening the box shifts them together by moving a
    // single widget.
    m_MoveDownGroup = new QWidget(content);
    m_MoveDownGroup->setObjectName(QStringLiteral("moveDownGroup"));
    m_Login = new platform::Button(m_MoveDownGroup);
    m_FindPassWord = new platform::Button(m_MoveDownGroup);
    m_Register = new platform::Button(m_MoveDownGroup);
    connect(m_Drop, &QAbstractButton::clicked, this, [this] { dropDown(m_Drop); });
    connect(m_Login, &QAbstractButton::clicked, this, [this] { login(m_Login); });
    connect(m_FindPassWord, &QAbstractButton::clicked, this, [this] { findPassWord(m_FindPassWord); });
    connect(m_Register, &QAbstractButton::clicked, this, [this] { registerAccount(m_Register); });
    // Lets eventFilter see presses on the content, which end editing.
    content->installEventFilter(this);
}

void QQViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CSkinManager* skin = CSkinManager::getSkinManager();
    for (platform::Label* label : {m_NumberLabel, m_PasswordLabel})
        CSkinManager::changeNormalLabelText(label);
    for (QLineEdit* field : {m_UserNumber, m_UserPassword})
        CSkinManager::changeTExtFieldToNormal(field);
    CSkinManager::changeButtonToNormalBorderAndText(m_Login, loginText("loginButton"));
    CSkinManager::changeButtonToNoBorderAndText(m_FindPassWord, loginText("findPassWord"));
    CSkinManager::changeButtonToNoBorderAndText(m_Register, loginText("registerAccount"));
    CSkinManager::changeButtonToNoBorderAndText(m_Drop, QString());
    m_Line->setBackgroundColor(skin->borderColor());
    // The box has autoFillBackground set in loadView, so changing the Window colour of its palette
    // is enough to paint it.
    QPalette box = m_AccountBox->palette();
    box.setColor(QPalette::Window, skin->textNoMoreImportColor());
    m_AccountBox->setPalette(box);
    m_LargeHead->setImage(avatarImage(QStringLiteral("1.jpeg")));

    // Sample accounts of no service: the first differs, nine are alike.
    _currentAccounts.clear();
    _currentAccounts << sampleAccount(QStringLiteral("100001"), QStringLiteral("sample-one"), QStringLiteral("1.jpeg"));
    for (int i = 0; i < 9; ++i)
        _currentAccounts << sampleAccount(QStringLiteral("200002"), QStringLiteral("sample-two"),
                                          QStringLiteral("2.jpeg"));
    // The layout comes first because it gives the box its width; reloadAccountBox keeps that width
    // and sets the height for the ten accounts.
    layoutLogin();
    reloadAccountBox();
}

void QQViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    layoutLogin();
}

void QQViewController::layoutLogin()
{
    const int w = m_ContentViewForAllInterface()->width();
    const int fieldX = 100;
    // A content width of 320 gives a field of 160 and puts the drop button at x 265. Below 280 the
    // field stops shrinking at 120.
    const int fieldW = std::max(120, w - fieldX - 60);
    m_LargeHead->setGeometry((w - 90) / 2, 30, 90, 90);
    m_NumberLabel->setGeometry(20, 140, 75, 40);
    m_UserNumber->setGeometry(fieldX, 140, fieldW, 40);
    m_Drop->setGeometry(fieldX + fieldW + 5, 140, 40, 40);
    m_PasswordLabel->setGeometry(20, 190, 75, 40);
    m_UserPassword->setGeometry(fieldX, 190, fieldW, 40);
    m_Line->setGeometry(20, 240, w - 40, 1);
    // The height is carried over, since it depends on the number of accounts and is set in
    // reloadAccountBox.
    m_AccountBox->setGeometry(0, 245, w, m_AccountBox->height() > 0 ? m_AccountBox->height() : kRowPitch);
    // While the box is open the group stays below it.
    m_MoveDownGroup->setGeometry(0, 250 + (m_Drop->isSelected() ? m_AccountBox->height() : 0), w, 120);
    // These positions are relative to the group, so they hold wherever the group has been moved.
    m_Login->setGeometry(20, 10, w - 40, 44);
    m_FindPassWord->setGeometry(20, 64, (w - 40) / 2, 36);
    m_Register->setGeometry(20 + (w - 40) / 2, 64, (w - 40) / 2, 36);
}

void QQViewController::reloadAccountBox()
{
    // The search is limited to direct children: deleting a widget deletes its own children too,
    // and a deeper search would leave those in the list as dangling pointers.
    for (QWidget* child : m_AccountBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property("tag").toInt() != kBoxKeepTag)
            delete child;
    const int n = int(_currentAccounts.size());
    // Three accounts go in a row. Ten give (10 - 1) / 3 = 3 further rows, so the height is 3 * 80
    // + 80 = 320.
    if ((n - 1) / 3 != 0)
        m_AccountBox->resize(m_AccountBox->width(), ((n - 1) / 3) * kRowPitch + kRowPitch);
    // The gaps centre a row in a width of 320. For one account the button starts at 119.5 + 16 =
    // 135.5, and with its 49 the middle falls on 160.
    const qreal gap = n == 1 ? 119.5 : n == 2 ? 63.33 : 35.25;
    for (int i = 0; i < n; ++i) {
        // Index 4 is column 1 of row 1: x is 35.25 + 16 + 84.25 = 135.5 and y is 80 + 15.5 = 95.5.
        const QRectF button(gap + 16 + (i % 3) * (gap + 49), (i / 3) * kRowPitch + 15.5, 49, 49);
        const QString head = _currentAccounts[i].value(QStringLiteral("userHead")).toString();
        auto* avatar = new platform::ImageView(avatarImage(head), m_AccountBox);
        const QPointF c = button.center();
        // At 45 the avatar is 4 smaller than the button, which leaves room for the button's border
        // of 2 on each side.
        avatar->setGeometry(int(c.x() - 22.5), int(c.y() - 22.5), 45, 45);
        avatar->show();
        // Made after the avatar, the button lies above it and receives the tap. Both need show(),
        // because Qt doesn't show children added to a parent that is already visible.
        auto* pick = new platform::Button(m_AccountBox);
        pick->setProperty("tag", kAvatarTagBase + i);
        pick->setBorder(2, CSkinManager::getSkinManager()->borderColor(), 3);
        pick->setGeometry(button.toRect());
        connect(pick, &QAbstractButton::clicked, this, [this, pick] { chooseAccount(pick); });
        pick->show();
    }
}

void QQViewController::dropDown(platform::Button* sender)
{
    if (sender->isSelected())
        hideAccountBox();
    else
        showAccountBox();
}

void QQViewController::showAccountBox()
{
    // Set before the animations, so that a layout pass from now on places the group below the box.
    m_Drop->setSelected(true);
    const int h = m_AccountBox->height();
    const QPoint from = m_MoveDownGroup->pos();
    platform::Animation::animate(m_MoveDownGroup, 0.3, [this, from, h](qreal t) {
        m_MoveDownGroup->move(from.x(), from.y() + int(h * t));
    });
    m_AccountBox->show();
    // The group was created after the box and would otherwise be stacked above it.
    m_AccountBox->raise();
    for (QWidget* dimmed : std::initializer_list<QWidget*>{m_LargeHead, m_NumberLabel, m_PasswordLabel, m_UserNumber,
                                                           m_UserPassword})
        platform::setViewAlpha(dimmed, 0.5);
    const QRect to = m_AccountBox->geometry();
    // The box unfolds downwards: at height 320 and y 245 it starts with height 64 at y 85. The
    // closing callback sets the exact geometry, free of rounding.
    platform::Animation::animate(m_AccountBox, 0.3, [this, to](qreal t) {
        const int h = std::max(1, int(to.height() * (0.2 + 0.8 * t)));
        m_AccountBox->setGeometry(to.x(), to.y() - int(to.height() / 2 * (1 - t)), to.width(), h);
    }, [this, to](bool) { m_AccountBox->setGeometry(to); });
}

// Reverses showAccountBox. It expects an open box, since it moves the group up by the box's height
// without looking at the state.
void QQViewController::hideAccountBox()
{
    m_Drop->setSelected(false);
    const int h = m_AccountBox->height();
    const QPoint from = m_MoveDownGroup->pos();
    platform::Animation::animate(m_MoveDownGroup, 0.3, [this, from, h](qreal t) {
        m_MoveDownGroup->move(from.x(), from.y() - int(h * t));
    });
    for (QWidget* dimmed : std::initializer_list<QWidget*>{m_LargeHead, m_NumberLabel, m_PasswordLabel, m_UserNumber,
                                                           m_UserPassword})
        platform::setViewAlpha(dimmed, 1);
    const QRect from2 = m_AccountBox->geometry();
    platform::Animation::animate(m_AccountBox, 0.3, [this, from2](qreal t) {
        const int h = std::max(1, int(from2.height() * (1 - 0.8 * t)));
        m_AccountBox->setGeometry(from2.x(), from2.y() - int(from2.height() / 2 * t), from2.width(), h);
    }, [this, from2](bool) {
        // The full geometry is put back once the box is hidden. Otherwise it would keep a fifth of
        // its height, and the next opening would move the group by too little.
        m_AccountBox->hide();
        m_AccountBox->setGeometry(from2);
    });
}

void QQViewController::chooseAccount(platform::Button* sender)
{
    const int index = sender->property("tag").toInt() - kAvatarTagBase;
    // A button without a tag reads as 0 and gives -10000, which is turned away here.
    if (index < 0 || index >= _currentAccounts.size())
        return;
    const QVariantMap& account = _currentAccounts[index];
    m_UserNumber->setText(account.value(QStringLiteral("userNumber")).toString());
    m_UserPassword->setText(account.value(QStringLiteral("passWord")).toString());
    m_LargeHead->setImage(avatarImage(account.value(QStringLiteral("userHead")).toString()));
    hideAccountBox();
}

void QQViewController::login(platform::Button*)
{
    // The entry is added as typed, with no check for empty fields or for an account already in the
    // list.
    _currentAccounts << sampleAccount(m_UserNumber->text(), m_UserPassword->text(), QStringLiteral("3.jpeg"));
    reloadAccountBox();
}

bool QQViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A touch outside the fields ends editing.
    if (watched == m_ContentViewForAllInterface() && event->type() == QEvent::MouseButtonPress) {
        m_UserNumber->clearFocus();
        m_UserPassword->clearFocus();
    }
    // The press is passed on to the base class, so clearing the focus doesn't consume it.
    return CBaseViewController::eventFilter(watched, event);
}
