/*
 * Copies the component's fields into one request and stores the answer back only when a path was
 * chosen.
 */
#include "platform/common_dialog.h"

namespace morva {

bool CommonDialog::Show(Dialogs& dialogs, FileDialogMode mode) {
    FileDialogRequest request;
    request.mode = mode;
    request.title = DialogTitle;
    request.filter = Filter;
    // Only saving can ask: in Open mode the flag is ignored.
    request.confirmOverwrite = mode == FileDialogMode::Save && (Flags & kOverwritePrompt) != 0;
    request.fileName = FileName;
    const std::optional<QString> chosen = dialogs.FileDialog(request);
    if (!chosen) {
        return false;
    }
    FileName = *chosen;
    return true;
}

} // namespace morva
