/*
 * Answers dialogs from queues filled by a test: each call logs its request, runs whileShown if
 * set, then takes the front answer. The hook runs before the queue is looked at, so it can still
 * supply the answer to the dialog being shown. With nothing queued, a message box gets its default
 * button's answer, an input box an empty string and a file dialog no choice.
 */
#include "support/scripted_dialogs.h"

namespace morva {

MessageAnswer ScriptedDialogs::DefaultAnswer(const MessageBoxRequest& request) {
    static constexpr MessageAnswer okCancel[] = {MessageAnswer::Ok, MessageAnswer::Cancel};
    static constexpr MessageAnswer yesNoCancel[] = {MessageAnswer::Yes, MessageAnswer::No,
                                                    MessageAnswer::Cancel};
    // Buttons count from 1: defaultButton 2 on a YesNoCancel box gives index 1, No. A number
    // outside the box's range falls back to its first button.
    const int i = request.defaultButton - 1;
    switch (request.buttons) {
    case MessageButtons::OkCancel:
        return i >= 0 && i < 2 ? okCancel[i] : MessageAnswer::Ok;
    case MessageButtons::YesNoCancel:
        return i >= 0 && i < 3 ? yesNoCancel[i] : MessageAnswer::Yes;
    case MessageButtons::Ok:
        break;
    }
    return MessageAnswer::Ok;
}

MessageAnswer ScriptedDialogs::ShowMessage(const MessageBoxRequest& request) {
    messages.push_back(request);
    if (whileShown) {
        whileShown();
    }
    if (messageAnswers.empty()) {
        return DefaultAnswer(request);
    }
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
    QString answer = fileAnswers.front().value_or(QString());
    const bool cancelled = !fileAnswers.front().has_value();
    fileAnswers.pop_front();
    if (cancelled) {
        return std::nullopt;
    }
    return answer;
}

} // namespace morva
