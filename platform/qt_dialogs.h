#pragma once

#include "dialogs.h"

class QMessageBox;

namespace morva {

// The real boxes, modal over whichever window of the program is active.
class QtDialogs final : public Dialogs {
public:
    using Dialogs::Dialogs;

    // Builds the box without showing it; tests look at what reaches the screen.
    static QMessageBox* BuildMessageBox(const MessageBoxRequest& request);

protected:
    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    QString ShowInputBox(const QString& prompt, const QString& title) override;
    std::optional<QString> ShowFileDialog(const FileDialogRequest& request) override;
};

// "description|pattern" as Qt writes a name filter: "description (pattern)".
QString QtNameFilter(const QString& filter);

} // namespace morva
