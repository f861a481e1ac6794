#pragma once

#include "platform/dialogs.h"

namespace morva {

// The real boxes, modal over whichever window of the program is active.
class QtDialogs final : public Dialogs {
public:
    using Dialogs::Dialogs;

protected:
    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    QString ShowInputBox(const QString& prompt, const QString& title) override;
    std::optional<QString> ShowFileDialog(const FileDialogRequest& request) override;
};

} // namespace morva
