// The "txtToPdf" worker function on its own: parameters, unwritable paths
// and the page size of what it writes.
#include "editor/text/CAttributedText.h"
#include "editor/text/OCPDFGenerator.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <optional>

namespace {

class Receiver : public QObject, public CThreadForDoThingsDelegate {
public:
    // Empty means the job has not finished. A failed job finishes with an invalid QVariant, so the
    // wait must test for a result having arrived, not for its validity.
    std::optional<QVariant> result;
    void finishDoThings(const DoThingsResult& r) override { result = r.data; }
};

// Runs the worker function as the editor does, on a "txtToPdf" job.
QVariant run(const QVariant& parameters)
{
    Receiver receiver;
    CThreadForDoThingsManager::createNewThreadForDoThings(
        parameters, QString::fromLatin1(CThreadForDoThingsManager::kTxtToPdf), &receiver, txtToPdfThreadFunc);
    EXPECT_TRUE(testsupport::waitFor([&] { return receiver.result.has_value(); }));
    // A timeout also returns an invalid QVariant, which the failure cases below would accept as
    // correct. The expectation on the wait is what makes such a test fail.
    return receiver.result.value_or(QVariant());
}

} // namespace

TEST(OCPDFGenerator, WorkerFunctionParametersAndFailures)
{
    testsupport::resetHome();
    CAttributedText text;
    text.text = QStringLiteral("print('hi')");
    const QVariant attributed = QVariant::fromValue(text);
    const QString ok = testsupport::home() + "/tmp/ok.pdf";
    // The job takes a list of the text, then the target path. These three calls break that in
    // turn: no list at all, a list without the path, and a first item of the wrong type.
    EXPECT_FALSE(run(QVariant()).isValid());
    EXPECT_FALSE(run(QVariantList{attributed}).isValid());
    EXPECT_FALSE(run(QVariantList{QStringLiteral("not a text"), ok}).isValid());
    // A path that cannot be written is a failure, not a path to open.
    EXPECT_FALSE(run(QVariantList{attributed, testsupport::home() + "/no/such/folder/x.pdf"}).isValid());
    EXPECT_EQ(run(QVariantList{attributed, ok}).toString(), ok);
    const QString info = QString::fromUtf8(testsupport::run("pdfinfo", {ok}).out);
    EXPECT_TRUE(info.contains("Pages:           1")) << info.toStdString();
    // A4 portrait in whole points: 210 mm is about 595 and 297 mm about 842, at 72 points to the
    // inch.
    EXPECT_TRUE(info.contains("595 x 842 pts")) << info.toStdString();

    // An empty text gives one blank page.
    const QString blank = testsupport::home() + "/tmp/blank.pdf";
    // Called directly, without the worker, so the returned path comes straight from the generator.
    EXPECT_EQ(OCPDFGenerator::generatePDFFromAttributedString(CAttributedText(), blank), blank);
    EXPECT_TRUE(QString::fromUtf8(testsupport::run("pdfinfo", {blank}).out).contains("Pages:           1"));
}

TEST(OCPDFGenerator, SnapshotKeepsTheFormatsOfTheDocument)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("one\ntwo"));
    QTextCursor c(&document);
    // "one" takes positions 0 to 2 and the paragraph break position 3, so 4 to 7 selects exactly
    // "two".
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    c.mergeCharFormat(red);
    const CAttributedText snapshot = CAttributedText::fromDocument(&document);
    EXPECT_EQ(snapshot.text, "one\ntwo");
    auto copy = snapshot.toDocument();
    EXPECT_EQ(copy->toPlainText(), "one\ntwo");
    EXPECT_EQ(copy->findBlockByNumber(1).begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
    // Guards against a copy that spreads the red over the whole text, which the check on the
    // second block alone would let through.
    EXPECT_NE(copy->firstBlock().begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
}
