#pragma once

// The images of the skins folder, decoded once and kept until the skin changes.

#include <QHash>
#include <QImage>
#include <QString>

namespace mdx::skin {

class SkinImages {
  public:
    explicit SkinImages(QString skinsDir = {}) : skinsDir_(std::move(skinsDir)) {}

    // Another skins folder: every cached image is dropped.
    void setSkinsDir(const QString& skinsDir);
    const QString& skinsDir() const { return skinsDir_; }

    // The decoded image of a file of the skins folder ("main_over.jpg"); a missing or
    // undecodable file gives a null image (and is tried again next time).
    QImage loadSkinImage(const QString& name);

  private:
    QString skinsDir_;
    QHash<QString, QImage> cache_;
};

}  // namespace mdx::skin
