/*
 * Passes requests to the Show functions of a derived class, giving message and input boxes without
 * a title the application's own; file requests go through unchanged.
 */
#include "platform/dialogs.h"

namespace morva {

// The request is a copy, so filling in the title leaves the caller's untouched.
MessageAnswer Dialogs::Message(MessageBoxRequest request) {
    if (request.title.isEmpty()) {
        request.title = appTitle_;
    }
    return ShowMessage(request);
}

MessageAnswer Dialogs::Message(const QString& text, MessageIcon icon, MessageButtons buttons,
                               std::optional<MessageAnswer> defaultButton, const QString& title) {
    return Message(MessageBoxRequest{text, icon, buttons, defaultButton, title});
}

QString Dialogs::InputBox(const QString& prompt, const QString& title) {
    return ShowInputBox(prompt, title.isEmpty() ? appTitle_ : title);
}

std::optional<QString> Dialogs::FileDialog(const FileDialogRequest& request) {
    return ShowFileDialog(request);
}

} // namespace morva
