#pragma once

#include <QString>

namespace skingen {

// Draws and writes every image of the skin into skinsDir. Returns false with a message on
// stderr when an image cannot be written.
bool writeImages(const QString& skinsDir);

}  // namespace skingen
