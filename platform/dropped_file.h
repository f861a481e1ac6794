#pragma once

#include <QString>
#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;

namespace morva {

// The file a drag brings when it brings exactly one local file; nothing else is offered.
std::optional<QString> DroppedFile(const QMimeData* data);
// Accepts a drag that brings one local file, so the window shows it can take it.
void AcceptFileDrag(QDragEnterEvent* event);
// The file a drop brings, the drop accepted; nullopt for anything else.
std::optional<QString> TakeDroppedFile(QDropEvent* event);

} // namespace morva
