#include "skin/qt/skin_images.h"

#include <QDir>

namespace mdx::skin {

void SkinImages::setSkinsDir(const QString& skinsDir) {
    skinsDir_ = skinsDir;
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

}  // namespace mdx::skin
