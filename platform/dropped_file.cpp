/*
 * Reduces the data of a drag to one local path, with the same test at enter and at drop.
 */
#include "platform/dropped_file.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace morva {

std::optional<QString> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    // Two files dropped together are refused whole, not cut down to the first.
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

// Qt sends the drop only to a widget that accepted the drag when it entered.
void AcceptFileDrag(QDragEnterEvent* event) {
    if (DroppedFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

std::optional<QString> TakeDroppedFile(QDropEvent* event) {
    std::optional<QString> path = DroppedFile(event->mimeData());
    if (path) {
        event->acceptProposedAction();
    }
    return path;
}

} // namespace morva
