#pragma once

#include <QString>

namespace skingen {

// Writes the four layout files of both languages under skinsDir (INI_EN/, INI_CN/).
// Returns false with a message on stderr when a file cannot be written.
bool writeLayoutFiles(const QString& skinsDir);

}  // namespace skingen
