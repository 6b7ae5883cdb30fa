/*
 * Reads skin images from one folder and keeps the decoded results in a hash, under the plain file
 * name for ratio 1 and under name and ratio for scaled copies. A scaled request loads the plain
 * image first, whose size decides whether the double-size file fits and how large the result
 * becomes.
 */
#include "app/skin/skin_images.h"

#include <QDir>

#include "skin/double_size_name.h"

namespace mdx::skin {

QSize deviceSize(QSize logicalSize, qreal ratio) {
    return {qRound(logicalSize.width() * ratio), qRound(logicalSize.height() * ratio)};
}

void SkinImages::setSkinsDir(const QString& skinsDir) {
    skinsDir_ = skinsDir;
    // The keys hold no folder, so old entries would otherwise answer for files of the new one.
    cache_.clear();
}

QImage SkinImages::loadSkinImage(const QString& name) {
    if (const auto found = cache_.constFind(name); found != cache_.constEnd()) {
        return *found;
    }
    QImage image(QDir(skinsDir_).filePath(name));
    if (image.isNull()) {
        return image;
    }
    // The painter's native format: copies between the images of a set need no conversion.
    image.convertTo(QImage::Format_RGB32);
    cache_.insert(name, image);
    return image;
}

QImage SkinImages::loadSkinImage(const QString& name, qreal ratio) {
    if (ratio <= 1) {
        return loadSkinImage(name);
    }
    // The key cannot be a file name: the skins folder holds no files with a '|'.
    const QString key = name + QLatin1Char('|') + QString::number(ratio);
    if (const auto found = cache_.constFind(key); found != cache_.constEnd()) {
        return *found;
    }
    const QImage original = loadSkinImage(name);
    if (original.isNull()) {
        return original;
    }
    QImage image(
        QDir(skinsDir_).filePath(QString::fromStdString(doubleSizeName(name.toStdString()))));
    // A missing double-size file gives a null image, which fails this size test too.
    if (image.size() != original.size() * 2) {
        image = original;
    }
    // At ratio 1.5 an original of 101 by 40 becomes 152 by 60, since 151.5 rounds up.
    const QSize size = deviceSize(original.size(), ratio);
    if (image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.convertTo(QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    cache_.insert(key, image);
    return image;
}

}  // namespace mdx::skin
