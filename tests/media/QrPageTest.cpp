// The QR maker: the code of the text in the skin's text colour at the image
// view's size, the error picture for a text no symbol holds, and what a tap
// and the menu hand on.
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CQrCodeTestViewController.h"
#include "media/engine/Decoder.h"
#include "media/engine/QRCodeGenerator.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/ShareSheet.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens the QR page through the shell call in four rounds, phone and pad in languages 2 and 1, and
// compares the picture in its image view with what the decoder reads back and with the skin's
// colours. Each round repaints the code under a dark theme and puts the skin back. Only the phone
// round in language 2 goes on to the tap, the empty and oversized texts and the share sheet. The
// page registry, the language and the skin are shared by the whole process, so they are restored
// along the way or at the end.
TEST(QrPage, MakesTheCodeOfTheTextAndHandsItOn)
{
    QList<QImage> edited;
    CScreenRegistry::pages().qrCodePage = [](const QString& text) -> platform::ViewController* {
        return CQrCodeTestViewController::createQRCodeTestViewController(text);
    };
    // Records the picture instead of opening an editor, so the tap below can be checked by what it
    // hands over.
    CScreenRegistry::pages().editImage = [&](const QImage& image, platform::ViewController*, const QString&) {
        edited << image;
    };
    for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (const int language : {2, 1}) {
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow screen(idiom);
            const QString text = QStringLiteral("print('二维码 QR')");
            CUseOpForPubFuncs::showGeneralQrCodeController(text, screen.root);
            CQrCodeTestViewController* page = nullptr;
            // The page makes its code on appearing, so being presented is not enough: the image is
            // read only once the page is on screen.
            ASSERT_TRUE(testsupport::waitFor([&] {
                page = qobject_cast<CQrCodeTestViewController*>(screen.root->presentedViewController());
                return page && page->isOnScreen();
            }));
            // Made on appearing, at the smaller side of the image view.
            CShowBarCodeImageView* view = page->m_ImgView();
            const QImage made = view->image();
            const int side = qMin(view->width(), view->height());
            ASSERT_EQ(made.size(), QSize(side, side));
            // A failed read becomes an empty string, which differs from the text and so fails the
            // comparison.
            EXPECT_EQ(Decoder::decodeImage(made, Decoder::Readers::QRCode).value_or(QString()), text);
            const QColor ink = CSkinManager::getSkinManager()->textColor();
            // The finder's corner module, 3.5 modules in from the top left.
            const double module = double(side) / (QRCodeGenerator::encode(text).width + 6);
            // The 6 in the module size is the three-module margin on both sides. With a 21-module
            // symbol at 270 pixels a module is 10 pixels, and 3.5 modules give pixel 35, the
            // middle of the finder's first module (30 to 39), away from its edges.
            const QColor corner = made.pixelColor(int(3.5 * module), int(3.5 * module));
            // rgb() leaves the alpha out, so only the colour itself is compared.
            EXPECT_EQ(corner.rgb(), ink.rgb());
            EXPECT_EQ(view->noteString(), text);
            {
                // On a dark theme the code stays dark on light, quiet zone included.
                CSkinManager* skin = CSkinManager::getSkinManager();
                const QColor back = skin->backColor();
                const QColor words = skin->themeTextColor();
                skin->changeBackColor(QColor(20, 20, 20), false);
                skin->changeTextColor(QColor(180, 185, 185), false);
                page->viewImg();
                const QImage dark = view->image();
                // Both colours go back before the code is made again. The tap and the empty text
                // below compare the view with the first picture, which matches only if it is
                // redrawn in the first colours.
                skin->changeBackColor(back, false);
                skin->changeTextColor(words, false);
                page->viewImg();
                EXPECT_EQ(dark.pixelColor(1, 1), QColor(Qt::white));
                // The theme's text colour (180, 185, 185) used as it is would reach only about 2
                // to 1 on white by the WCAG formula, so the code must be drawn darker than that.
                EXPECT_GE(platform::ColorContrast::ratio(dark.pixelColor(int(3.5 * module), int(3.5 * module)),
                                                         QColor(Qt::white)),
                          7.0);
                EXPECT_EQ(Decoder::decodeImage(dark, Decoder::Readers::QRCode).value_or(QString()), text);
            }
            const QString tag = QStringLiteral("qr-maker-%1%2")
                                    .arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone",
                                         language == 1 ? "-zh" : "");
            screen.shot(tag);
            if (idiom == platform::Device::Idiom::Pad || language == 1)
                continue;

            // A tap hands the picture to the image page.
            QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
            // One picture in all, since the other rounds never get as far as the tap.
            ASSERT_EQ(edited.size(), 1);
            EXPECT_EQ(edited.first(), made);
            // An empty text keeps the code; one no symbol holds shows the
            // error picture.
            page->m_TextView()->setPlainText(QString());
            page->m_Button()->click();
            EXPECT_EQ(view->image(), made);
            // 3000 one-byte characters exceed the 2953 bytes the largest symbol holds.
            page->m_TextView()->setPlainText(QString(3000, QLatin1Char('x')));
            page->m_Button()->click();
            EXPECT_EQ(view->image(), CImageManager::getOrCreatePubImage(QStringLiteral("node/qrcodeerr.png"), true));
            // Two null images compare equal, so without this line an error picture that failed to
            // load would go unnoticed.
            EXPECT_FALSE(view->image().isNull());
            // The menu's share entry: the picture and the text.
            page->m_TextView()->setPlainText(QStringLiteral("shared"));
            // Replaces the error picture with a real code before the share entry takes the view's
            // image.
            page->viewImg();
            page->downButtonClick();
            ASSERT_TRUE(page->m_PopupPanelRightView());
            page->buttonClickIndex(1, nullptr);
            EXPECT_FALSE(page->m_PopupPanelRightView());
            ASSERT_TRUE(testsupport::waitFor([] { return platform::ShareSheet::visibleSheet() != nullptr; }));
            platform::ShareSheet* sheet = platform::ShareSheet::visibleSheet();
            EXPECT_TRUE(sheet->content().text.startsWith(QStringLiteral("shared")));
            EXPECT_EQ(sheet->content().image, view->image());
            sheet->cancel();
            ASSERT_TRUE(testsupport::waitFor([] { return !platform::ShareSheet::visibleSheet(); }));
        }
    }
    CGlobals::getGlobals()->setLanguageType(2, false);
    // The editImage hook refers to the local list of pictures, so it must not outlive this test.
    CScreenRegistry::pages() = CScreenRegistry::Pages();
}

} // namespace
