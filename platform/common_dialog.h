#pragma once

#include "platform/dialogs.h"

#include <QString>

namespace morva {

// The open/save dialog component a window owns. It keeps the last full path chosen and
// offers it again as the next starting name; a cancelled dialog keeps it unchanged.
class CommonDialog {
public:
    // Dialog flag values as the file commands name them.
    static constexpr int kOverwritePrompt = 2;
    static constexpr int kHideReadOnly = 4;
    static constexpr int kFileMustExist = 4096;

    QString FileName;
    QString DialogTitle;
    QString Filter;
    int Flags = 0;

    // True with FileName set to the chosen path; false on cancel.
    bool ShowOpen(Dialogs& dialogs) { return Show(dialogs, FileDialogMode::Open); }
    bool ShowSave(Dialogs& dialogs) { return Show(dialogs, FileDialogMode::Save); }

private:
    bool Show(Dialogs& dialogs, FileDialogMode mode);
};

} // namespace morva
