/*
 * Each box is logged first, then whileShown runs if set, and only after that is the answer queue
 * read, so the hook can still queue the answer to the box that is up. Each kind of box has its own
 * queue, used up from the front.
 */
#include "support/scripted_dialogs.h"

namespace morva {

MessageAnswer ScriptedDialogs::DefaultAnswer(const MessageBoxRequest& request) {
    // Enter presses the named button, or the first.
    if (request.defaultButton) {
        return *request.defaultButton;
    }
    return request.buttons == MessageButtons::YesNoCancel ? MessageAnswer::Yes : MessageAnswer::Ok;
}

MessageAnswer ScriptedDialogs::ShowMessage(const MessageBoxRequest& request) {
    messages.push_back(request);
    if (whileShown) {
        whileShown();
    }
    if (messageAnswers.empty()) {
        return DefaultAnswer(request);
    }
    // Copied before the pop, which destroys the queued element.
    const MessageAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::ShowInputBox(const QString& prompt, const QString& title) {
    inputs.push_back({prompt, title});
    if (whileShown) {
        whileShown();
    }
    if (inputAnswers.empty()) {
        return QString();
    }
    QString answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogs::ShowFileDialog(const FileDialogRequest& request) {
    fileDialogs.push_back({request});
    if (whileShown) {
        whileShown();
    }
    if (fileAnswers.empty()) {
        return std::nullopt;
    }
    // A queued nullopt means cancel, while a queued empty string comes back as an empty answer;
    // value_or blurs the two, so cancelled is read separately, before the pop.
    QString answer = fileAnswers.front().value_or(QString());
    const bool cancelled = !fileAnswers.front().has_value();
    fileAnswers.pop_front();
    if (cancelled) {
        return std::nullopt;
    }
    return answer;
}

} // namespace morva
