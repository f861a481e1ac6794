#pragma once

#include "platform/dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace morva {

// A test double: records every box as it was asked for and gives the answers queued by the
// test. A box with no answer queued takes its default button; an input box gives an empty
// text and a file dialog is cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    using Dialogs::Dialogs;

    struct FileDialogCall {
        FileDialogRequest request;
    };
    struct InputBoxCall {
        QString prompt;
        QString title;
    };

    std::vector<MessageBoxRequest> messages;
    std::vector<InputBoxCall> inputs;
    std::vector<FileDialogCall> fileDialogs;

    std::deque<MessageAnswer> messageAnswers;
    std::deque<QString> inputAnswers;
    std::deque<std::optional<QString>> fileAnswers;

    // Runs while a box is up, as a user acting in between would (optional).
    std::function<void()> whileShown;

    QStringList MessageTexts() const {
        QStringList texts;
        for (const MessageBoxRequest& m : messages) {
            texts << m.text;
        }
        return texts;
    }

    static MessageAnswer DefaultAnswer(const MessageBoxRequest& request);

protected:
    MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
    QString ShowInputBox(const QString& prompt, const QString& title) override;
    std::optional<QString> ShowFileDialog(const FileDialogRequest& request) override;
};

} // namespace morva
