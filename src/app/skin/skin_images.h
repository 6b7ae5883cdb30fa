#pragma once

// The images of the skins folder, decoded once and kept until the skin changes.

#include <QHash>
#include <QImage>
#include <QString>

namespace mdx::skin {

// The pixel size of an image of logicalSize window pixels shown at a device pixel ratio.
QSize deviceSize(QSize logicalSize, qreal ratio);

class SkinImages {
  public:
    explicit SkinImages(QString skinsDir = {}) : skinsDir_(std::move(skinsDir)) {}

    // Another skins folder: every cached image is dropped.
    void setSkinsDir(const QString& skinsDir);
    const QString& skinsDir() const { return skinsDir_; }

    // The decoded image of a file of the skins folder ("main_over.jpg"); a missing or
    // undecodable file gives a null image (and is tried again next time). Its size is the
    // size in window pixels.
    QImage loadSkinImage(const QString& name);

    // The same image for a screen of the given device pixel ratio: at 1 (or below) the file
    // itself; above, an image of deviceSize(size, ratio) pixels with that device pixel ratio,
    // drawn from the double-size file beside it ("main_over@2x.jpg", scaled down for ratios
    // below 2) or, where the skin has none (or one of another size), from the file scaled up.
    // Null when the file itself is missing.
    QImage loadSkinImage(const QString& name, qreal ratio);

  private:
    QString skinsDir_;
    QHash<QString, QImage> cache_;
};

}  // namespace mdx::skin
