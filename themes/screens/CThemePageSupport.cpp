/*
 * Applies themes, paints the preview cards of the theme lists and lays real widgets over table
 * rows. Applying a theme collects the files that could not be written and shows them in one
 * notice. A preview card is a paint closure stored in the cell; it draws the box, name and time
 * itself and takes the code part from an off-screen text view, kept in a picture cache. The row
 * widgets are a list searched by row key, and their geometry has to be set again whenever rows
 * move or change height.
 */
#include "themes/screens/CThemePageSupport.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CSkinManager.h"
#include "appearance/HSCButton.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/Switch.h"
#include "themes/screens/CDoChangeTheme.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// The smallest size a card's time shrinks to before it is cut.
constexpr int kSmallestTimePoints = 9;

// Both ways of applying a theme report through here; with no failures the notice is empty and
// nothing pops up.
void showFailedFilesNotice(const QStringList& failed)
{
    const QString notice = CThemePageSupport::failedFilesNotice(failed);
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText3s(notice);
}
} // namespace

bool CThemePageSupport::applyTheme(const COneThemeData* theme)
{
    QStringList failed;
    // A false result returns before the notice, so the caller has to handle that case. Files that
    // could not be written still count as success.
    if (!CDoChangeTheme::changeThemeWithCOneThemeData(theme, &failed))
        return false;
    showFailedFilesNotice(failed);
    return true;
}

void CThemePageSupport::applyBeginTheme()
{
    QStringList failed;
    CDoChangeTheme::changeToBeginTheme(&failed);
    showFailedFilesNotice(failed);
}

QString CThemePageSupport::failedFilesNotice(const QStringList& failedFiles)
{
    if (failedFiles.isEmpty())
        return QString();
    // The translated text carries %@ where the names go; two failed files a and b are put in as
    // "a, b".
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("themeSaveFailed"))
        .replace(QLatin1String("%@"), failedFiles.join(QStringLiteral(", ")));
}

void CThemePageSupport::broadcastNewTheme()
{
    CUserOpToFlush::flushBackView();
    CUserOpToFlush::flushTextColor();
    HSCButton::changeHscButtonColor();
}

QString CThemePageSupport::sampleCode()
{
    return QStringLiteral("import os;\naaa = input(\"bbb:\");\nprint(453758935);#test command");
}

CLineNumTextViewForTheme::Theme CThemePageSupport::codeLook(const COneThemeData& theme)
{
    CLineNumTextViewForTheme::Theme look = theme;
    // The code background is replaced by the interface background, the same colour the card and
    // its bar are derived from.
    look.codeBackColor = theme.interfaceBackColor;
    return look;
}

QColor CThemePageSupport::themeBarColor(const QColor& back)
{
    // Raising to 10 before subtracting keeps a channel from going below 0: 200 becomes 190, and 4
    // becomes 0.
    auto darker = [](int c) { return std::max(c, 10) - 10; };
    return QColor(darker(back.red()), darker(back.green()), darker(back.blue()));
}

void CThemePageSupport::styleCodePreview(CLineNumTextViewForTheme* view, const QColor& back)
{
    CUITextViewHighlighting* text = view->getTextView();
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame, the text widget and its viewport each have their own palette, so both background
    // roles are set on all three.
    for (QWidget* w : {static_cast<QWidget*>(view), static_cast<QWidget*>(text), text->viewport()}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, back);
        p.setColor(QPalette::Window, back);
        w->setPalette(p);
    }
}

QImage CThemePageSupport::renderCodePreview(const COneThemeData& theme, const QSize& size)
{
    // At least 1 by 1, because a painter cannot open on an empty image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    CLineNumTextViewForTheme view(codeLook(theme));
    // Has to be set before show(), which then lays the widget out without a window appearing.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.setEditable(false);
    styleCodePreview(&view, theme.interfaceBackColor);
    view.setText(sampleCode());
    QFont face(theme.interfaceFontName);
    // Qt rejects point sizes of 0 or less, so a theme with such a size is drawn at 1.
    face.setPointSize(std::max(1, theme.interfaceFontSize));
    view.getTextView()->changeAttributedString(true, &face);
    view.getTextView()->checkAndChangeGutterWidth(true);
    view.show();
    QPainter painter(&image);
    // DrawChildren alone leaves out the view's own background; parts the children don't cover stay
    // transparent and show the card's fill.
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString CThemePageSupport::shownThemeName(const QString& name)
{
    // Records keep the name they were made with; other apps read it. The
    // built-in themes' names show in the interface's language.
    static const QHash<QString, QString> builtInKeys = {
        {QStringLiteral("默认主题(default)"), QStringLiteral("defaultThemeName")},
        {QStringLiteral("Sky"), QStringLiteral("themeNameSky")},
        {QStringLiteral("Deep Sea"), QStringLiteral("themeNameDeepSea")},
        {QStringLiteral("Midnight"), QStringLiteral("themeNameMidnight")},
        {QStringLiteral("Pale Grey"), QStringLiteral("themeNamePaleGrey")},
    };
    // The match is exact, case included: "Sky" is translated, while "sky" gives an empty key and
    // is shown as stored.
    const QString key = builtInKeys.value(name);
    return key.isEmpty() ? name : CLanguageManager::getGlobalValueByKey(key);
}

// The closure runs at paint time, after this method has returned. It shares ownership of the
// record, but holds the cache as a bare pointer, so the cache must outlive the cell. The edge
// colour and the check state are fixed here; a change of either needs the cell filled again.
void CThemePageSupport::fillPreviewCell(platform::TableViewCell& cell, const std::shared_ptr<COneColorData>& record,
                                        QHash<QString, QImage>* cache, bool checked)
{
    cell.selectedBackgroundColor = Qt::transparent;
    cell.backgroundColor = QColor();
    cell.accessory = platform::TableViewCell::Accessory::None;
    cell.replaceContent = true;
    const QColor edge = CSkinManager::getSkinManager()->textEdgeColor();
    cell.paint = [record, cache, checked, edge](QPainter& p, const QRect& rect, bool) {
        if (!record || !record->oneThemeData)
            return;
        const COneThemeData& t = *record->oneThemeData;
        const QRect box = rect.adjusted(10, 1, -10, -1);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The half-pixel inset puts the 1-wide outline drawn later on pixel centres, and the clip
        // follows the same shape.
        clip.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setClipPath(clip);
        p.fillRect(box, t.interfaceBackColor);
        p.fillRect(QRect(box.left(), box.top(), box.width(), 40), themeBarColor(t.interfaceBackColor));

        QFont face(t.interfaceFontName);
        face.setPointSize(std::max(1, t.interfaceFontSize));
        p.setFont(face);
        // Name and time get equal columns, with 45 left for three gaps of 15. A box 355 wide gives
        // w = 155: the name starts at 15, the time at 185 and ends at 340.
        const int w = int(std::trunc((box.width() - 45) * 0.5));
        // Names come from outside: drawn as plain text, one line, elided. A time
        // shrinks to its width first, so that a narrow card shows it whole.
        auto label = [&](const QString& text, int x, bool shrink) {
            const QRect r(box.left() + x, box.top(), w, 40);
            // Line breaks and runs of spaces become single spaces, so a name cannot spread over
            // several lines.
            const QString plain = text.simplified();
            QFont font = face;
            // Goes down one point at a time from the theme's size until the text fits or 9 is
            // reached; what is still too wide is elided below. A font already at 9 or less is left
            // alone.
            while (shrink && font.pointSize() > kSmallestTimePoints
                   && QFontMetrics(font).horizontalAdvance(plain) > w)
                font.setPointSize(font.pointSize() - 1);
            p.setFont(font);
            const QString shown = p.fontMetrics().elidedText(plain, Qt::ElideRight, w);
            // The shadow is the same text in the edge colour, one unit to the right, and must be
            // drawn first to lie underneath.
            if (t.interfaceShadow) {
                p.setPen(t.interfaceTExtEdgeColor);
                p.drawText(r.translated(1, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
            }
            p.setPen(t.interfaceTextColor);
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        };
        label(shownThemeName(record->name), 15, false);
        label(record->time, w + 30, true);

        const QSize codeSize(std::max(1, box.width() - 30), std::max(1, box.height() - 40));
        // Theme data and size together identify a picture, so an edited theme or a resized row
        // gets a new one. A row of 350 by 200 gives a box of 330 by 198 and a key ending in
        // "@300x158".
        const QString key = record->allDatas + QLatin1Char('@') + QString::number(codeSize.width()) + QLatin1Char('x')
                            + QString::number(codeSize.height());
        QImage code = cache ? cache->value(key) : QImage();
        // A null image means either no cache or no entry yet; both lead to rendering here.
        if (code.isNull()) {
            code = renderCodePreview(t, codeSize);
            if (cache)
                cache->insert(key, code);
        }
        p.drawImage(box.left() + 15, box.top() + 40, code);
        // Clipping goes off before the outline, which would otherwise lose its outer edge to the
        // clip path.
        p.setClipping(false);
        p.setPen(QPen(edge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (checked) {
            // The check mark of a chosen row in editing mode.
            const QPointF c(box.right() - 22, box.top() + 20);
            p.setBrush(edge);
            p.setPen(Qt::NoPen);
            p.drawEllipse(c, 11, 11);
            p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF{c + QPointF(-5, 0), c + QPointF(-1.5, 4), c + QPointF(5.5, -4.5)});
        }
        p.restore();
    };
}

void CThemePageSupport::addSwatch(platform::TableViewCell& cell, const QColor& color)
{
    const QColor border = CSkinManager::getSkinManager()->borderColor();
    // The current paint function is copied before it is replaced, so the swatch is drawn on top of
    // what the row had. Calling this before the row sets its own paint would lose the swatch.
    auto previous = cell.paint;
    cell.accessory = platform::TableViewCell::Accessory::None;
    cell.paint = [previous, color, border](QPainter& p, const QRect& rect, bool highlighted) {
        if (previous)
            previous(p, rect, highlighted);
        // Leaves 8 above and below, up to a side of 36: a row 62 high gives 36, a row 40 high
        // gives 24. The swatch is twice as wide as high.
        const int side = std::min(36, rect.height() - 16);
        const QRect swatch(rect.right() - swatchWidth(rect.height()), rect.center().y() - side / 2, 2 * side, side);
        p.save();
        p.fillRect(swatch, color);
        p.setPen(QPen(border, 1));
        p.drawRect(QRectF(swatch).adjusted(0.5, 0.5, -0.5, -0.5));
        p.restore();
    };
}

int CThemePageSupport::swatchWidth(int rowHeight)
{
    // Shared by the painting above and by place(), so that a widget beside the swatch does not
    // cover it. A row 62 high gives 15 + 72 = 87.
    return 15 + 2 * std::min(36, rowHeight - 16);
}

platform::Switch* CThemeRowWidgets::addSwitch(const QString& key, QWidget* parent)
{
    auto* s = new platform::Switch(parent);
    s->setObjectName(key);
    s->setOnTintColor(CSkinManager::getSkinManager()->textEdgeColor());
    // The values follow the field order of Placed: fillsRow false, isSwitch true. A field inserted
    // in the middle would shift them. The list holds bare pointers and does not delete the
    // widgets.
    m_Widgets.append({key, s, false, true});
    return s;
}

void CThemeRowWidgets::add(const QString& key, QWidget* widget, bool fillsRow, bool besideSwatch)
{
    m_Widgets.append({key, widget, fillsRow, false, besideSwatch});
}

QWidget* CThemeRowWidgets::forKey(const QString& key) const
{
    // With duplicate keys the first one added wins.
    for (const Placed& w : m_Widgets)
        if (w.key == key)
            return w.widget;
    return nullptr;
}

platform::Switch* CThemeRowWidgets::switchForKey(const QString& key) const
{
    // The isSwitch flag is what makes the cast below valid; the key of another kind of widget
    // gives null.
    for (const Placed& w : m_Widgets)
        if (w.key == key && w.isSwitch)
            return static_cast<platform::Switch*>(w.widget);
    return nullptr;
}

void CThemeRowWidgets::place(platform::TableView* table, const QList<QStringList>& rowKeys) const
{
    if (!table)
        return;
    const QRect visible = table->viewport()->rect();
    for (const Placed& w : m_Widgets) {
        QRect row;
        // Stops at the first section that yields a valid rectangle, so a key used in two sections
        // still gets one position.
        for (int sec = 0; sec < rowKeys.size() && !row.isValid(); ++sec) {
            const int r = int(rowKeys[sec].indexOf(w.key));
            if (r >= 0)
                row = table->rectForRowAtIndexPath({sec, r});
        }
        // A key without a row on this page ends here too, so its widget stays hidden.
        if (!row.isValid() || !row.intersects(visible)) {
            w.widget->hide();
            continue;
        }
        if (w.fillsRow) {
            w.widget->setGeometry(row.adjusted(15, 4, -15, -4));
        } else {
            // Equal minimum and maximum sizes mean setFixedSize was used, as for the colour
            // wheels; that size then wins over the size hint.
            const bool fixed = w.widget->minimumSize() == w.widget->maximumSize();
            const QSize size = fixed ? w.widget->minimumSize() : w.widget->sizeHint();
            // Beside a swatch the widget ends 10 left of it: in a row 62 high that is 87 + 10 = 97
            // from the row's right edge, otherwise 15.
            const int right = w.besideSwatch ? row.right() - CThemePageSupport::swatchWidth(row.height()) - 10
                                             : row.right() - 15;
            w.widget->setGeometry(right - size.width(), row.center().y() - size.height() / 2,
                                  size.width(), size.height());
        }
        w.widget->show();
        w.widget->raise();
    }
}

void CThemeRowWidgets::setSwitchTint(const QColor& color) const
{
    for (const Placed& w : m_Widgets)
        if (w.isSwitch)
            static_cast<platform::Switch*>(w.widget)->setOnTintColor(color);
}
