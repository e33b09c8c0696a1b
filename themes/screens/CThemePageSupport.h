#pragma once
#include "editor/text/CLineNumTextViewForTheme.h"
#include "platform/widgets/TableView.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class COneColorData;
class COneThemeData;
namespace platform {
class Switch;
}

// What the theme pages share: applying a theme with a notice for files that
// could not be written, and the preview row of the theme lists.
class CThemePageSupport {
public:
    // Applies the theme (null: false). When a settings file could not be
    // written the user is told which; the theme still shows.
    static bool applyTheme(const COneThemeData* theme);
    // Puts back the built-in theme the same way (settings reset).
    static void applyBeginTheme();
    // The notice for files that could not be written; empty for none.
    static QString failedFilesNotice(const QStringList& failedFiles);
    // Sends what every screen needs after a new theme: the background, then
    // the colours and fonts (the code views re-colour on their next showing).
    static void broadcastNewTheme();

    static constexpr int kPreviewRowHeight = 200;
    // The code the previews show.
    static QString sampleCode();
    // The code look of a theme.
    static CLineNumTextViewForTheme::Theme codeLook(const COneThemeData& theme);
    // The bar colour of a theme's background (each channel 10 darker).
    static QColor themeBarColor(const QColor& back);
    // A code preview on the theme's background, without scroll bars.
    static void styleCodePreview(CLineNumTextViewForTheme* view, const QColor& back);
    // The code preview of a theme drawn at a size.
    static QImage renderCodePreview(const COneThemeData& theme, const QSize& size);
    // A record's name as the lists show it: the built-in default theme's
    // stored name in the interface's language, every other name as stored.
    static QString shownThemeName(const QString& name);
    // A preview row of a record: box, bar with name and time, code preview.
    // Pictures are kept in `cache` by record and size.
    static void fillPreviewCell(platform::TableViewCell& cell, const std::shared_ptr<COneColorData>& record,
                                QHash<QString, QImage>* cache, bool checked = false);
    // A colour swatch at the end of a row (1-point border in the skin's
    // border colour).
    static void addSwatch(platform::TableViewCell& cell, const QColor& color);
    // The width a swatch takes at the end of a row of that height, margin included.
    static int swatchWidth(int rowHeight);
};

// Widgets over table rows, found by row key: switches and buttons at the
// right end of their row, or a view filling its row.
class CThemeRowWidgets {
public:
    platform::Switch* addSwitch(const QString& key, QWidget* parent);
    // besideSwatch places the widget left of the row's colour swatch.
    void add(const QString& key, QWidget* widget, bool fillsRow = false, bool besideSwatch = false);
    QWidget* forKey(const QString& key) const;
    platform::Switch* switchForKey(const QString& key) const;
    // Places each widget over its row, hiding those scrolled out.
    void place(platform::TableView* table, const QList<QStringList>& rowKeys) const;
    void setSwitchTint(const QColor& color) const;

private:
    struct Placed {
        QString key;
        QWidget* widget = nullptr;
        bool fillsRow = false;
        bool isSwitch = false;
        bool besideSwatch = false;
    };
    QList<Placed> m_Widgets;
};
