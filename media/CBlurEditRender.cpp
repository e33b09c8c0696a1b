#include "media/CBlurEditRender.h"

#include "appearance/ImageOps.h"
#include "foundation/CThreadForDoThings.h"

#include <QVariantList>

QVariant CBlurEditRender::parametersFor(const QImage& image, const QColor& tint, int strength)
{
    const float amount = float(qBound(0, strength, kMaxStrength)) / float(kMaxStrength);
    return QVariantList{image, tint, amount};
}

QImage CBlurEditRender::rendered(const QImage& image, const QColor& tint, double amount)
{
    if (image.isNull())
        return {};
    // The clear colour (the page's start) means no tint, not black.
    if (!tint.isValid() || tint.alpha() == 0)
        return ImageOps::drn_boxblurImageWithBlur(image, amount);
    QColor cover = tint;
    cover.setAlphaF(float(qBound(0.0, amount, 1.0)));
    return ImageOps::drn_boxblurImageWithBlur(image, amount, cover);
}

QImage CBlurEditRender::rendered(const QVariant& parameters)
{
    const QVariantList list = parameters.toList();
    if (list.size() < 3)
        return {};
    return rendered(list.at(0).value<QImage>(), list.at(1).value<QColor>(), list.at(2).toFloat());
}

QVariant CBlurEditRender::blurImage(CThreadForDoThings&, const QVariant& parameters, const QString&)
{
    const QImage out = rendered(parameters);
    return out.isNull() ? QVariant() : QVariant(out);
}
