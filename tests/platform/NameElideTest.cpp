// Names cut to fit a row keep the end that tells copies apart.
#include "platform/widgets/NameElide.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Checks platform::elideName against real font metrics: a shortened name must fit its width, and
// names that differ only near the end must stay distinguishable. rowFont gives both tests the same
// 17-pixel font, so their widths are comparable. The first test sweeps widths over families of
// similar names. The second checks one name at chosen widths, then looks for broken characters in
// a string of emoji.
QFontMetricsF rowFont()
{
    QFont font;
    font.setPixelSize(17);
    return QFontMetricsF(font);
}

TEST(NameElide, CopiesStayApartAtEveryWidth)
{
    const QFontMetricsF fm = rowFont();
    const QString ellipsis(QChar(0x2026));
    const QStringList families[] = {
        {"help (1).chm", "help (2).chm", "help (3).chm", "help (4).chm", "help (5).chm"},
        {"Quarterly report draft 1.txt", "Quarterly report draft 2.txt", "Quarterly report draft 3.txt"},
        {QString::fromUtf8("数据分析笔记一.py"), QString::fromUtf8("数据分析笔记二.py")},
        {"untitled_copy_1", "untitled_copy_2"},
    };
    for (const QStringList& names : families) {
        for (int width = 40; width <= 220; width += 10) {
            QSet<QString> shown;
            for (const QString& name : names) {
                const QString s = platform::elideName(name, fm, width);
                SCOPED_TRACE(QStringLiteral("%1 at %2: %3").arg(name).arg(width).arg(s).toStdString());
                // The half unit allows for fractional advances: at width 40 a string measuring
                // 40.4 passes and one measuring 40.6 fails.
                EXPECT_LE(fm.horizontalAdvance(s), width + 0.5);
                if (s != name) {
                    EXPECT_TRUE(s.contains(ellipsis));
                }
                shown.insert(s);
            }
            // The set merges equal strings, so a size below the number of names means two of them
            // were cut to the same text.
            EXPECT_EQ(shown.size(), names.size()) << names.first().toStdString() << " at " << width;
        }
    }
}

TEST(NameElide, KeepsTheExtensionWhileThereIsRoomAndNeverSplitsACharacter)
{
    const QFontMetricsF fm = rowFont();
    const QString name = "help (1).chm";
    EXPECT_EQ(platform::elideName(name, fm, 1000), name);
    // One unit short of the full advance, so the name has to be cut although nearly all of it
    // still fits.
    const QString roomy = platform::elideName(name, fm, fm.horizontalAdvance(name) - 1);
    EXPECT_TRUE(roomy.endsWith("(1).chm")) << roomy.toStdString();
    EXPECT_TRUE(roomy.startsWith("h")) << roomy.toStdString();
    const QString tight = platform::elideName(name, fm, 50);
    EXPECT_TRUE(tight.contains("1")) << tight.toStdString();

    // A face and a flag are one character each: never cut in two.
    const QString emoji = QString::fromUtf8("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽 🇨🇳🇨🇳🇨🇳 note.txt");
    for (int width = 20; width < 200; width += 7) {
        const QString s = platform::elideName(emoji, fm, width);
        for (qsizetype i = 0; i < s.size(); ++i) {
            ASSERT_FALSE(s.at(i).isHighSurrogate() && (i + 1 == s.size() || !s.at(i + 1).isLowSurrogate()))
                << width;
            ASSERT_FALSE(s.at(i).isLowSurrogate() && (i == 0 || !s.at(i - 1).isHighSurrogate())) << width;
        }
        // Whole surrogate pairs are not enough: a skin tone right after the ellipsis means the cut
        // fell between a thumb and its tone.
        EXPECT_FALSE(s.contains(QString(QChar(0x2026)) + QString::fromUtf8("🏽"))) << width;
    }
}

} // namespace
