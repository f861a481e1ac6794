#pragma once

#include <QString>
#include <optional>

namespace morva {

enum class MessageIcon { None, Information, Exclamation, Warning, Question };
enum class MessageButtons { Ok, OkCancel, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // The button Enter presses; none named: the first of the buttons.
    std::optional<MessageAnswer> defaultButton;
    QString title; // empty: the application title
};

enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QString title;
    QString filter; // "description|pattern", e.g. "Data|*.csv"
    bool confirmOverwrite = false;
    QString fileName; // offered in the name box
};

// The modal boxes of the desktop, behind one seam so that tests can script the answers.
// Both programs use it: the application title fills in every box that names no title.
class Dialogs {
public:
    explicit Dialogs(QString applicationTitle) : appTitle_(std::move(applicationTitle)) {}
    virtual ~Dialogs() = default;
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    const QString& ApplicationTitle() const { return appTitle_; }

    MessageAnswer Message(MessageBoxRequest request);
    MessageAnswer Message(const QString& text, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok,
                          std::optional<MessageAnswer> defaultButton = std::nullopt,
                          const QString& title = {});
    // Cancel gives an empty text.
    QString InputBox(const QString& prompt, const QString& title = {});
    // The full path chosen, or nullopt when the user cancels or closes the dialog.
    std::optional<QString> FileDialog(const FileDialogRequest& request);

protected:
    virtual MessageAnswer ShowMessage(const MessageBoxRequest& request) = 0;
    virtual QString ShowInputBox(const QString& prompt, const QString& title) = 0;
    virtual std::optional<QString> ShowFileDialog(const FileDialogRequest& request) = 0;

private:
    QString appTitle_;
};

} // namespace morva
