#pragma once

#include <QString>
#include <optional>

class QMimeData;

namespace morva {

// The file a drag brings when it brings exactly one local file; nothing else is offered.
std::optional<QString> DroppedFile(const QMimeData* data);

} // namespace morva
